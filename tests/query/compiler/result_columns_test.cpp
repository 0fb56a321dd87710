// The result column descriptors, the display width of types, the description records, and the
// translator's face as a table over its select items.
#include "query/compiler/result_columns.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/type_ids.h"
#include "query/compiler/query_description.h"
#include "query/compiler/query_translator.h"
#include "query/field_fixtures.h"

namespace korvane::query {
namespace {

using fixtures::Tables;

// Checks what column descriptors answer once they have been filled through assign: a simple
// column, a reference column and a set of columns are asked for names, types, ids and converted
// values. A reference column takes table numbers from a translator and leaves value conversion to
// a target object, for which a counting target stands in. The translator is then searched as a
// table whose columns hang on its select items. The closing tests cover the life of the
// description records, from clearing and refilling to reference counts. The widths of type
// patterns come first.
TEST(TypeDisplayWidth, TheWidestTypeCounts) {
    // The patterns grow in steps: with_date is boolean_and_string plus a date, so the two cases
    // differ by that one type.
    core::TypeDomainPattern boolean_and_string = fixtures::string_type(10);
    boolean_and_string.add(core::type_id_boolean);
    core::TypeDomainPattern with_date = boolean_and_string;
    with_date.add(core::type_id_date);
    core::TypeDomainPattern date_only(core::type_id_date);
    date_only.setDateQualifiers(core::DateQualifiers(core::DateQualifiers::date));
    core::TypeDomainPattern numeric(core::type_id_number);
    numeric.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
    struct Case {
        core::TypeDomainPattern pattern;
        int32_t width;
    };
    // The width of a mixed pattern is the largest among its types: boolean 2 and string 10 give
    // 10, and an unqualified date of 19 raises that to 19. Limited to its date part, a date needs
    // 10. A number takes its 15 digits, with nothing added for the 2 decimals, while a number
    // without qualifiers and a string of length 0 both fall back to 32. An empty pattern still
    // gets 1.
    const Case cases[] = {
        {{}, 1},
        {core::TypeDomainPattern(core::type_id_boolean), 2},
        {boolean_and_string, 10},
        {with_date, 19},
        {date_only, 10},
        {fixtures::string_type(0), 32},
        {core::TypeDomainPattern(core::type_id_number), 32},
        {numeric, 15},
        {core::TypeDomainPattern(fixtures::a_type), 25},
        {core::TypeDomainPattern(core::type_id_null), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(type_display_width(c.pattern), c.width) << c.pattern.count();
}

TEST(ResultColumns, ASimpleColumnAnswersItsNameInOneLanguage) {
    auto column = ResultColumnSimple::create();
    DataColumnIds traits;
    traits.flag = 0x10;
    // A null owner is accepted and is what owner() returns later, so a descriptor can be filled
    // without a translator.
    column->assign(nullptr, fixtures::string_type(5), u"Name", core::CompositeID(3), u"Q_000_F_002", traits);
    EXPECT_EQ(column->name(0), u"Name");
    EXPECT_EQ(column->name(1), u"");
    core::wstring text;
    // Unlike name(1), which is empty, presentation gives the one name for language 1 as well.
    column->presentation(text, 1);
    EXPECT_EQ(text, u"Name");
    EXPECT_EQ(column->owner(), nullptr);
    EXPECT_EQ(column->id(), core::CompositeID(3));
    column->physicalName(text, nullptr);
    EXPECT_EQ(text, u"Q_000_F_002");
    // The flag in the traits stays apart from the column's own flag(): 0x10 is found in idRecord()
    // and in the traits copied out below, while flag() stays 0.
    EXPECT_EQ(column->flag(), 0);
    EXPECT_EQ(column->idRecord().flag, 0x10);
    EXPECT_EQ(column->secondId(), core::CompositeID());
    auto face = core::query_interface<IFieldTraitsSource>(static_cast<IDataColumn*>(column.get()));
    ASSERT_TRUE(face);
    DataColumnIds copy;
    face->traits(copy);
    EXPECT_EQ(copy.flag, 0x10);
}

// A reference column target: presents the values it is given by their count and splits into two.
class CountingTarget final : public core::Implements<IPresentationTarget> {
public:
    // The result encodes how many values arrived, and base marks that this target did the
    // conversion: two values with base 100 give 102.
    void presentationValue(core::Value& out, const std::vector<core::Value>& values) override {
        out = core::Value(static_cast<int32_t>(values.size()) + base);
    }
    // Doubling the value makes a split done by the target differ from a split that yields nothing.
    void splitValue(std::vector<core::Value>& out, const core::Value& value) override { out = {value, value}; }
    int32_t base = 0;
};

TEST(ResultColumns, AReferenceColumnConvertsByItsTypePart) {
    Tables tables;
    auto query = tables.translator();
    core::InterfacePtr<CountingTarget> target(new CountingTarget());
    target->base = 100;
    // The two tables differ on purpose: this one has reference parts and a target to convert with,
    // the second has neither.
    auto first = korvane::testing::make_composite_value(korvane::testing::column_setup(u"R1", u"", u"R1", {}),
                                                        tables.amountParts, target.get());
    auto second =
        korvane::testing::make_composite_value(korvane::testing::column_setup(u"R2", u"", u"R2", {}), {}, nullptr);
    TableSet tableSet;
    tableSet.insert(first.get());
    tableSet.insert(second.get());
    // Asking for the second table first gives it number 0, so the first table's number cannot be
    // taken from its place in the set and is read from the translator below.
    EXPECT_EQ(query->tableNumber(second.get()), 0) << "numbered before the descriptor asks";
    auto column = ResultColumnReference::create();
    // The flag true says that the first of the three parts holds the table number; P0, P1 and P2
    // name the part columns in order.
    column->assign(query.get(), {}, u"Ref", core::CompositeID(1), u"Q_000_F_000", true, 3, tableSet,
                   {u"P0", u"P1", u"P2"});
    ASSERT_EQ(column->presentationColumns().size(), 3u);
    // Part 0 is a number because it is the type part; without one its type is empty, as the last
    // check of this test shows.
    EXPECT_EQ(column->presentationColumns()[0]->types(), core::TypeDomainPattern(core::type_id_number));
    EXPECT_EQ(column->presentationColumns()[1]->name(0), u"P1");
    EXPECT_EQ(column->presentationColumns()[1]->types(), core::TypeDomainPattern(core::type_id_number));
    EXPECT_EQ(column->presentationColumns()[2]->id(), core::CompositeID(0));
    EXPECT_FALSE(column->secondFlag());

    core::Value value;
    const int32_t firstNumber = query->tableNumber(first.get());
    // The table number is used to pick the target and is not passed on, so the target counts two
    // values and gives 100 + 2 = 102; three would give 103.
    column->presentationValue(value, {core::Value(firstNumber), core::Value(1), core::Value(2)});
    EXPECT_EQ(value, core::Value(102));
    column->presentationValue(value, {core::Value(7), core::Value(1)});
    EXPECT_TRUE(value.isUndefined()) << "a number that names no table of the map";
    // A first value that is not a number picks no table and is returned as it came.
    column->presentationValue(value, {core::Value(u"text")});
    EXPECT_EQ(value, core::Value(u"text"));
    // The type part is read before anything else, so an empty list throws instead of giving an
    // undefined value.
    EXPECT_THROW(column->presentationValue(value, {}), std::out_of_range);
    column->comparisonValue(value, core::Value(5));
    EXPECT_EQ(value, core::Value(5));
    // The list starts with an element so that the check sees splitValue clear it.
    std::vector<core::Value> parts{core::Value(1)};
    column->splitValue(parts, core::Value(5));
    EXPECT_TRUE(parts.empty()) << "two tables";

    auto single = ResultColumnReference::create();
    TableSet one;
    one.insert(first.get());
    single->assign(query.get(), {}, u"Ref", core::CompositeID(1), u"Q", false, 1, one, {u"P0"});
    EXPECT_TRUE(single->secondFlag());
    // With one table there is no choice to make, so its target does the split.
    single->splitValue(parts, core::Value(5));
    EXPECT_EQ(parts, (std::vector<core::Value>{core::Value(5), core::Value(5)}));
    single->presentationValue(value, {core::Value(1)});
    EXPECT_EQ(value, core::Value(101)) << "without a type part the first table converts everything";
    EXPECT_TRUE(single->presentationColumns()[0]->types().isEmpty()) << "part 0 without a type part";
}

TEST(ResultColumns, AColumnSetFindsItsChildrenWithoutRegardToCase) {
    auto simple = ResultColumnSimple::create();
    simple->assign(nullptr, {}, u"Quantity", core::CompositeID(0), u"N0", {});
    auto reference = ResultColumnReference::create();
    // A reference column can be filled without a translator when its table set is empty.
    reference->assign(nullptr, {}, u"Owner", core::CompositeID(2), u"N1", false, 1, {}, {u"A"});
    auto set = ResultColumnSet::create();
    set->assign(nullptr, {}, u"Items", core::CompositeID(3), u"Q_000_F_002",
                {core::InterfacePtr<IColumn>(static_cast<IDataColumn*>(simple.get())),
                 core::InterfacePtr<IColumn>(static_cast<IRefColumn*>(reference.get()))});
    // Identities are compared, not pointers, because one object can have a different address for
    // each interface it implements.
    EXPECT_EQ(object_identity(set->subColumnByName(u"QUANTITY")),
              object_identity(static_cast<IDataColumn*>(simple.get())));
    EXPECT_EQ(set->subColumnByName(u"Price"), nullptr);
    EXPECT_EQ(object_identity(set->subColumnById(core::CompositeID(2))),
              object_identity(static_cast<IRefColumn*>(reference.get())));
    EXPECT_EQ(set->subColumnById(core::CompositeID(9)), nullptr);
}

TEST(ResultColumns, TheTranslatorFindsItsSelectItemsColumns) {
    auto query = QueryTranslator::newTranslator();
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_shared<QueryField>();
        // The items get the names C0, C1 and Total with ids 1, 2 and 3, so a name, an id and a
        // position never agree by accident.
        item->alias = i == 2 ? u"Total" : u"C" + core::ascii_to_wide(std::to_string(i));
        auto column = ResultColumnSimple::create();
        column->assign(query.get(), {}, item->alias, core::CompositeID(i + 1), u"S", {});
        item->columnObject = core::InterfacePtr<IColumn>(static_cast<IDataColumn*>(column.get()));
        item->partFlags = {0, 1};
        query->selectItems().push_back(item);
    }
    ASSERT_NE(query->columnByName(u"total"), nullptr);
    EXPECT_EQ(query->columnByName(u"total")->id(), core::CompositeID(3));
    EXPECT_EQ(query->columnById(core::CompositeID(2))->name(0), u"C1");
    EXPECT_EQ(query->columnByName(u"Missing"), nullptr);
    EXPECT_EQ(query->selectItemPartFlag(1, 1), 1);
    EXPECT_FALSE(query->selectItemFlag(0));
    // The pairs are an item past the end, a part past the end of an existing item, and a negative
    // item; all must end in the same exception with the same text.
    for (const auto& bad : std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {0, 2}, {-1, 0}}) {
        try {
            query->selectItemPartFlag(bad.first, bad.second);
            // Reached when nothing was thrown, so a missing range check fails the test instead of
            // passing quietly.
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "vector");
        }
    }
}

TEST(QueryDescriptionRecords, ClearedAndRefilledHoldsNothingOfBefore) {
    QueryDescription description;
    core::InterfacePtr<IQuery> something(static_cast<IQuery*>(QueryTranslator::newTranslator().get()));
    description.lockedTables.push_back(something);
    description.joins.push_back({nullptr, nullptr, 1, nullptr});
    description.distinct = true;
    description.top = 5;
    description.totalsAggregates.push_back({1, 2, 3, 2});
    description.clear();
    EXPECT_TRUE(description.lockedTables.empty());
    EXPECT_TRUE(description.joins.empty());
    EXPECT_TRUE(description.totalsAggregates.empty());
    EXPECT_FALSE(description.distinct);
    EXPECT_EQ(description.top, 0);
    // Refilling one list after clear must not bring back what the others held, so joins is checked
    // again.
    description.lockedTables.push_back(something);
    EXPECT_EQ(description.lockedTables.size(), 1u);
    EXPECT_TRUE(description.joins.empty());
    QueryDescriptionLists lists;
    lists.selectFields.push_back({});
    lists.clear();
    EXPECT_TRUE(lists.selectFields.empty());
}

TEST(QueryDescriptionRecords, AssigningADescriptorToItselfKeepsIt) {
    auto* info = new ResultColumnInfo();
    info->name = u"Column";
    ResultColumnInfo* held = nullptr;
    ResultColumnInfo::assign(held, info);
    // Self-assignment must not release the last reference before taking the new one, or held would
    // point to a deleted object. The count stays 1.
    ResultColumnInfo::assign(held, held);
    EXPECT_EQ(held->referenceCount(), 1);
    EXPECT_EQ(held->name, u"Column");
    auto* child = new ResultColumnInfo();
    // The parent gives back one reference for each child when it goes, so the child needs this one
    // before it is added.
    child->addRef();
    held->children.push_back(child);
    ResultColumnInfo::assign(held, nullptr);  // releases the descriptor and its child
    EXPECT_EQ(held, nullptr);
}

}  // namespace
}  // namespace korvane::query
