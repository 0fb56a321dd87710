// The filter's condition text, written with the database component's value-literal codec.
#include <gtest/gtest.h>

#include <cstdint>

#include "globalctx/literal_formatter.h"
#include "listsettings/filter.h"
#include "listsettings/filter_item.h"
#include "listsettings/list_settings_fixtures.h"
#include "listsettings/module_process_fixture.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_list.h"

namespace {

using namespace core;
using namespace korvane;
using korvane_test::FakeColumn;

// Checks the text that Filter::conditionText builds, comparing strings without running them
// against a database. Each test fills a Filter with items bound to a FakeColumn and reads the text
// back. A used item with a field becomes one clause in brackets, and clauses are joined by AND in
// the order the items were added. The first argument of conditionText picks the language of the
// field names, and the second is the prefix put before them.
TypeDomainPattern number_type() { return TypeDomainPattern(type_id_number); }
TypeDomainPattern string_type() {
    TypeDomainPattern p(type_id_string);
    p.setStringQualifiers(StringQualifiers(20, true));
    return p;
}

// Wraps the numbers in a value list and returns it as one Value, the form the list kinds take. An
// empty initializer gives an empty list rather than an empty Value, which the two "empty" rows of
// the table rely on.
Value list_of(std::initializer_list<int> values) {
    InterfacePtr<IValueList> list = make_value_list();
    for (int v : values) list->add(value_list_item(Value(v)));
    return Value(list.get());
}

class FilterConditionTest : public korvane_test::ModuleProcessTest {
protected:
    // An item on field "Number" of `type`, used, of `kind`, with value and bounds.
    InterfacePtr<FilterItem> addItem(Filter& filter, const TypeDomainPattern& type, int32_t kind, const Value& value,
                                     const Value& from = Value(), const Value& to = Value()) {
        // The order of the setters matters. Binding the field gives the item its value type, and a
        // change to a list kind converts the value the item has at that moment, so the value under
        // test goes in after the kind.
        InterfacePtr<FilterItem> item = FilterItem::create();
        item->setField(FakeColumn::make(u"Number", type).get());
        item->setComparisonType(kind);
        item->setValue(value);
        item->setValueFrom(from);
        item->setValueTo(to);
        item->setUse(true);
        // The filter keeps this very item, not a copy, so a test can go on changing the returned
        // pointer and see the effect in the next conditionText.
        filter.addItem(item.get());
        return item;
    }
};

TEST_F(FilterConditionTest, OneItemByKind) {
    // Each row traces one kind. For Contain the blanks around the text are cut, special characters
    // get a backslash, and the result is put between percent signs: " 10%_a " becomes %10\%\_a%.
    // Quotes are doubled instead, as the literal itself needs. The "interval" row also sets the
    // value 4, which must not show up, since only the bounds 1 and 9 count. An empty list has no
    // valid IN form, so it turns into FALSE, and its negation into TRUE.
    const struct {
        const char* what;
        TypeDomainPattern type;
        int32_t kind;
        Value value, from, to;
        const char16_t* expected;
    } cases[] = {
        {"equal", number_type(), comparison_equal, Value(5), {}, {}, u"(Doc.Number=5)"},
        {"not equal", number_type(), comparison_not_equal, Value(5), {}, {}, u"(Doc.Number<>5)"},
        {"less", number_type(), comparison_less, Value(5), {}, {}, u"(Doc.Number<5)"},
        {"greater or equal", number_type(), comparison_greater_or_equal, Value(5), {}, {}, u"(Doc.Number>=5)"},
        {"interval", number_type(), comparison_interval, Value(4), Value(1), Value(9),
         u"(Doc.Number>1 AND Doc.Number<9)"},
        {"interval including bounds",
         number_type(),
         comparison_interval_including_bounds,
         {},
         Value(1),
         Value(9),
         u"(Doc.Number>=1 AND Doc.Number<=9)"},
        {"including lower bound",
         number_type(),
         comparison_interval_including_lower_bound,
         {},
         Value(1),
         Value(9),
         u"(Doc.Number>=1 AND Doc.Number<9)"},
        {"including upper bound",
         number_type(),
         comparison_interval_including_upper_bound,
         {},
         Value(1),
         Value(9),
         u"(Doc.Number>1 AND Doc.Number<=9)"},
        {"contain escapes",
         string_type(),
         comparison_contain,
         Value(u" 10%_a "),
         {},
         {},
         u"(Doc.Number LIKE \"%10\\%\\_a%\" ESCAPE \"\\\")"},
        {"contain doubles quotes",
         string_type(),
         comparison_contain,
         Value(u"a\"b"),
         {},
         {},
         u"(Doc.Number LIKE \"%a\"\"b%\" ESCAPE \"\\\")"},
        {"contain doubles backslash",
         string_type(),
         comparison_contain,
         Value(u"a\\b"),
         {},
         {},
         u"(Doc.Number LIKE \"%a\\\\b%\" ESCAPE \"\\\")"},
        {"contain brackets",
         string_type(),
         comparison_contain,
         Value(u"[-^]"),
         {},
         {},
         u"(Doc.Number LIKE \"%\\[\\-\\^\\]%\" ESCAPE \"\\\")"},
        {"contain blanks",
         string_type(),
         comparison_contain,
         Value(u"   "),
         {},
         {},
         u"(Doc.Number LIKE \"%%\" ESCAPE \"\\\")"},
        {"in list", number_type(), comparison_in_list, list_of({1, 2}), {}, {}, u"(Doc.Number IN (1,2))"},
        {"in list of one", number_type(), comparison_in_list, list_of({7}), {}, {}, u"(Doc.Number IN (7))"},
        {"by hierarchy as in list",
         number_type(),
         comparison_in_list_by_hierarchy,
         list_of({1, 2}),
         {},
         {},
         u"(Doc.Number IN (1,2))"},
        {"empty in list", number_type(), comparison_in_list, list_of({}), {}, {}, u"(FALSE)"},
        {"empty not in list", number_type(), comparison_not_in_list, list_of({}), {}, {}, u"(TRUE)"},
        {"not in list by hierarchy",
         number_type(),
         comparison_not_in_list_by_hierarchy,
         list_of({1}),
         {},
         {},
         u"(Doc.Number NOT IN (1))"},
    };
    // A new filter for each row keeps clauses of earlier rows out of the text, and the trace names
    // the row that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InterfacePtr<Filter> filter = Filter::create();
        addItem(*filter, c.type, c.kind, c.value, c.from, c.to);
        EXPECT_EQ(filter->conditionText(0, u"Doc").text(), c.expected);
    }
}

TEST_F(FilterConditionTest, ItemsJoinedPrefixAndLeftOutItems) {
    InterfacePtr<Filter> filter = Filter::create();
    // With nothing to write the text is empty, not TRUE, so code that puts it after WHERE has to
    // handle that case itself.
    EXPECT_EQ(filter->conditionText(0, u"Doc").text(), u"");
    InterfacePtr<FilterItem> first = addItem(*filter, number_type(), comparison_equal, Value(5));
    // An empty prefix drops the dot as well, leaving Number and not .Number.
    EXPECT_EQ(filter->conditionText(0, u"").text(), u"(Number=5)");
    // Switching use off takes the clause out but leaves the item in the filter, so switching it on
    // again brings the same clause back.
    first->setUse(false);
    EXPECT_EQ(filter->conditionText(0, u"Doc").text(), u"");
    first->setUse(true);
    addItem(*filter, number_type(), comparison_greater, Value(2));
    EXPECT_EQ(filter->conditionText(0, u"Doc").text(), u"(Doc.Number=5) AND (Doc.Number>2)");

    // A used item without a field cannot be written: it is left out.
    InterfacePtr<FilterItem> unbound = FilterItem::create();
    // There is no column to take the type from, so it is set directly. That leaves the missing
    // field as the reason the item is skipped.
    unbound->setValueType(number_type());
    unbound->setValue(Value(3));
    unbound->setUse(true);
    filter->addItem(unbound.get());
    EXPECT_EQ(filter->conditionText(0, u"Doc").text(), u"(Doc.Number=5) AND (Doc.Number>2)");
}

TEST_F(FilterConditionTest, ItemsOfAnUnknownKindWriteTheFieldAlone) {
    // A kind outside the 15 appends nothing after the field text.
    for (int32_t kind : {comparison_kind_count, 99, -1, INT32_MIN}) {
        SCOPED_TRACE(kind);
        InterfacePtr<Filter> filter = Filter::create();
        addItem(*filter, number_type(), comparison_equal, Value(5));
        // The direct setter accepts a kind without checking it. The valid item before this one
        // shows that brackets and AND are still written around the bare field.
        addItem(*filter, number_type(), kind, Value(7));
        EXPECT_EQ(filter->conditionText(0, u"Doc").text(), u"(Doc.Number=5) AND (Doc.Number)");
    }
}

TEST_F(FilterConditionTest, FieldsAreNamedInTheLanguage) {
    InterfacePtr<Filter> filter = Filter::create();
    InterfacePtr<FilterItem> item = FilterItem::create();
    // The last argument is the column's second name, which language 1 selects. No kind is set
    // because a new item already compares for equality.
    item->setField(FakeColumn::make(u"Number", number_type(), CompositeID(), u"Номер").get());
    item->setValue(Value(1));
    item->setUse(true);
    filter->addItem(item.get());
    // Only the field name depends on the language index. The prefix is written as passed, so the
    // caller supplies it in the matching language.
    EXPECT_EQ(filter->conditionText(1, u"Док").text(), u"(Док.Номер=1)");
}

}  // namespace
