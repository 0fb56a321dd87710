// Virtual-table parameters: the conversion of arguments by their kinds, one argument given as a
// text, the condition parameter made into the host's condition object, and the bound table.
#include "query/nodes/virtual_table_parameters.h"

#include <gtest/gtest.h>

#include "fakes/test_table_source_provider.h"
#include "interfaces/query_description.h"
#include "interfaces/table_condition.h"
#include "query/nodes/argument_lists.h"
#include "query/nodes/arithmetic_nodes.h"
#include "query/nodes/comparison_nodes.h"
#include "query/nodes/expr_list_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/node_test_support.h"
#include "support/started_module.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;
using korvane::testing::column_setup;
using korvane::testing::make_data_column;

// Names become field references, numbers constants, "&x" parameters; > and + build real nodes.
class NameParser final : public OperandParser {
public:
    // On return the current token is the first one not used, as in the methods below. The right
    // side is read with readNext set because the > itself is still current. One comparison at most
    // is taken, so a second > is left to the caller.
    ExprNodeRef parseComparison(QueryTranslator& t, const QueryKeywordDictionary& d, bool readNext) override {
        ExprNodeRef left = parseAdditive(t, d, readNext);
        if (!is_operator(t, u'>')) return left;
        ExprNodeRef right = parseAdditive(t, d, true);
        return ExprNodeRef(new GreaterNode(left.get(), right.get()));
    }
    ExprNodeRef parseAdditive(QueryTranslator& t, const QueryKeywordDictionary& d, bool readNext) override {
        ExprNodeRef left = leaf(t, d, readNext);
        // The loop groups to the left: 1 + 2 + 3 becomes (1 + 2) + 3. Each turn passes true to
        // step over the + before the next operand is read.
        while (is_operator(t, u'+')) {
            ExprNodeRef right = leaf(t, d, true);
            left = ExprNodeRef(new AddNode(left.get(), right.get()));
        }
        return left;
    }

private:
    // A one-character operator arrives as a keyword whose id is the character's code. The kind is
    // tested too, since an id alone does not tell a keyword from another token.
    static bool is_operator(QueryTranslator& t, int32_t id) {
        return t.currentToken().kind == QueryTokenKind::Keyword && t.currentToken().id == id;
    }
    static ExprNodeRef leaf(QueryTranslator& t, const QueryKeywordDictionary& d, bool readNext) {
        if (readNext) t.readToken(d);
        // The token is copied because readToken() below replaces the translator's current one.
        const QueryToken token = t.currentToken();
        ExprNodeRef node;
        switch (token.kind) {
            case QueryTokenKind::Number: node = constant(token.value); break;
            case QueryTokenKind::Parameter: node = parameter(token.text); break;
            case QueryTokenKind::Name: node = ExprNodeRef(new FieldRefNode(token.text)); break;
            // Whatever cannot start an operand ends here with code 2, including the end of the
            // text after a dangling operator such as "1 +".
            default: throw_select_exception(2, token.text);
        }
        // Reading one token ahead is what lets the callers look for an operator straight after an
        // operand.
        t.readToken(d);
        return node;
    }
};

// A virtual table Balances with the descriptors given.
class FakeVirtualTable final : public core::Implements<IQuerySource> {
public:
    std::vector<QueryParameter> descriptors;
    ColumnList columnObjects;
    std::vector<core::CompositeID> identities;

    // Language 1 gives the Russian name and every other number the English one, which is the name
    // the expected error texts contain.
    core::wstring name(int32_t i) override { return i == 1 ? u"Остатки" : u"Balances"; }
    void presentation(core::wstring& out, int32_t lang) override { out = name(lang); }
    core::IUnknown* owner() override { return nullptr; }
    int32_t kind() override { return 0; }
    const ColumnList& columns() override { return columnObjects; }
    IColumn* columnByName(core::wstring_view) override { return nullptr; }
    IColumn* columnById(const core::CompositeID& id) override {
        for (const auto& column : columnObjects)
            if (column->id() == id) return column.get();
        // An identity without a column gives null, so a caller has to test the result.
        return nullptr;
    }
    const std::vector<core::InterfacePtr<core::IUnknown>>& extra() override { return extra_; }
    const std::vector<QueryParameter>& parameters() override { return descriptors; }
    // Leaves the text untouched: the SQL checked in these tests comes from the condition object,
    // not from the table.
    void sqlText(core::wstring&, const std::vector<core::GenericValue>&, const ColumnList&, core::IUnknown*,
                 std::vector<core::CompositeID>&, bool) override {}
    // Replaces the caller's list with the identities set by the test, which may include some that
    // no column has.
    void columnIds(core::IUnknown*, std::vector<core::CompositeID>& out) override { out = identities; }
    void columnIdsFor(core::IUnknown*, core::IUnknown*, std::vector<core::CompositeID>&) override {}

private:
    std::vector<core::InterfacePtr<core::IUnknown>> extra_;
};

class VirtualTableParametersTest : public test_support::StartedModuleTest {
protected:
    void SetUp() override {
        // The base class starts the module first, before any translator, table or column is
        // created; TearDown() goes the other way round.
        StartedModuleTest::SetUp();
        query_ = QueryTranslator::newTranslator();
        query_->setOperandParser(std::make_shared<NameParser>());
        table_ = core::InterfacePtr<FakeVirtualTable>(new FakeVirtualTable());
        item_ =
            make_data_column(column_setup(u"Item", u"Товар", u"Fld1", core::TypeDomainPattern(core::type_id_number)));
        store_ =
            make_data_column(column_setup(u"Store", u"Склад", u"Fld2", core::TypeDomainPattern(core::type_id_number)));
    }
    void TearDown() override {
        // Everything held is released before the base class takes the module down, so no object
        // outlives the module it was created under.
        query_ = nullptr;
        table_ = nullptr;
        item_ = store_ = nullptr;
        StartedModuleTest::TearDown();
    }
    // Descriptors of the given kinds; the field kinds allow Item and Store, kind 1 offers Day/День.
    void describe(std::vector<int32_t> kinds) {
        // A second call replaces the descriptors instead of adding to them, and a descriptor's
        // place in the list is the argument index used by parse() and bind().
        table_->descriptors.clear();
        for (int32_t kind : kinds) {
            QueryParameter descriptor;
            descriptor.kind = kind;
            // Every descriptor gets both the columns and the named value whatever its kind, so the
            // kind alone decides which of them a conversion uses.
            descriptor.objects = {item_.query<core::IUnknown>(), store_.query<core::IUnknown>()};
            QueryParameter::NamedValue day;
            // The names are stored by language number, 0 for English and 1 for Russian, and either
            // may be written for the value 4.
            day.names[0] = u"Day";
            day.names[1] = u"День";
            day.value = core::GenericValue(core::Value(4));
            descriptor.values.push_back(day);
            table_->descriptors.push_back(descriptor);
        }
    }
    // Goes through the fixture's NameParser, so an argument may hold only what that parser knows:
    // names, numbers, parameters, > and +. An empty text gives a null node.
    ExprNodeRef parse(int32_t index, const core::wstring& text) {
        return query_->parseVirtualTableParameterText(table_.get(), index, text, nullptr);
    }
    // The value starts undefined, so a conversion that stores nothing reads as undefined in the
    // result.
    core::GenericValue bind(int32_t index, const ExprNodeRef& argument) {
        core::GenericValue value;
        query_->bindVirtualTableParameter(table_.get(), index, argument.get(), value);
        return value;
    }

    core::InterfacePtr<QueryTranslator> query_;
    core::InterfacePtr<FakeVirtualTable> table_;
    core::InterfacePtr<IColumn> item_, store_;
};

TEST_F(VirtualTableParametersTest, ArgumentsTakeTheirPlacesAndTooManyAreRefused) {
    describe({0, 0});
    std::vector<core::GenericValue> values;
    // An omitted argument is a node of its own and not a null entry. It holds the first place, so
    // that 5 lands at index 1.
    const ExprNodeRef omitted(new EmptyExprNode());
    query_->bindVirtualTableParameters(table_.get(), arguments({omitted, constant(5)}).get(), values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_TRUE(values[0].isUndefined());
    EXPECT_EQ(values[1].toNumeric(), core::Numeric(5));
    // The vector still holds the 5 of the first call. One argument for two descriptors must give
    // two values again, with the second undefined and not left over.
    query_->bindVirtualTableParameters(table_.get(), arguments({constant(1)}).get(), values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_TRUE(values[1].isUndefined());
    // Three arguments meet two descriptors, and the error names the table only, not the argument
    // that was too many.
    EXPECT_EQ(select_error([&] {
                  query_->bindVirtualTableParameters(table_.get(),
                                                     arguments({constant(1), constant(2), constant(3)}).get(), values);
              }),
              std::make_pair(26, core::wstring(u"M5013 \"Balances\"")));
}

TEST_F(VirtualTableParametersTest, ArgumentsConvertByKind) {
    // The index passed to bind() is the place in this list and not the kind: bind(2, ...) converts
    // by kind 4 and bind(3, ...) by kind 3.
    describe({0, 1, 4, 3});
    // Kind 0 takes an expression that can be worked out without data, here 2 + 3 = 5. With a field
    // in the sum there is nothing to compute, and the error gives the table and the argument's
    // index.
    EXPECT_EQ(bind(0, binary<AddNode>(constant(2), constant(3))).toNumeric(), core::Numeric(5));
    EXPECT_EQ(select_error([&] {
                  bind(0, binary<AddNode>(leaf(u"Field1", core::TypeDomainPattern(core::type_id_number)), constant(1)));
              }),
              std::make_pair(7, core::wstring(u"M4975 \"Balances, 0\"")));
    // The name is matched without regard to case, here in its Russian form, and stands for the
    // value 4.
    EXPECT_EQ(bind(1, ExprNodeRef(new FieldRefNode(u"день"))).toNumeric(), core::Numeric(4));
    EXPECT_EQ(select_error([&] { bind(1, ExprNodeRef(new FieldRefNode(u"Week"))); }).first, 7);
    // The constant equals the value that Day stands for and is refused all the same: kind 1
    // accepts the name only.
    EXPECT_EQ(select_error([&] { bind(1, constant(4)); }).first, 7);
    // The fields are joined by a comma without a space and in the spelling of the argument: the
    // second name stays in lower case although the column's own name has a capital.
    EXPECT_EQ(bind(2, parse(2, u"(Товар, склад)")).stringOrEmpty(), u"Товар,склад");
    EXPECT_EQ(bind(2, parse(2, u"Товар")).stringOrEmpty(), u"Товар");
    EXPECT_EQ(select_error([&] { bind(2, parse(2, u"(Товар, Цена)")); }),
              std::make_pair(15, core::wstring(u"M4983 \"Balances.Цена\"")));
    // Kind 3 leaves the value undefined even though an argument was given.
    EXPECT_TRUE(bind(3, constant(1)).isUndefined());
}

TEST_F(VirtualTableParametersTest, ParameterTexts) {
    describe({0, 4});
    // An empty text is no error but gives no node at all, while one expression comes back as
    // itself and two or more as a list.
    EXPECT_FALSE(parse(0, u""));
    EXPECT_EQ(parse(0, u"a")->kindId(), node_kind::field_ref);
    ExprNodeRef two = parse(0, u"a, b");
    ASSERT_EQ(two->kindId(), node_kind::expr_list);
    EXPECT_EQ(two->operandCount(), 2);
    // The brackets keep their own list, so the outer one has 2 operands and not 3.
    ExprNodeRef nested = parse(1, u"(a, b), c");
    ASSERT_EQ(nested->operandCount(), 2);
    EXPECT_EQ(nested->operand(0)->kindId(), node_kind::expr_list);
    EXPECT_EQ(nested->operand(0)->operandCount(), 2);
    EXPECT_EQ(nested->operand(1)->kindId(), node_kind::field_ref);

    // The lexer is given back as it was, also when an error passes.
    const core::wstring before = u"SELECT 1";
    // The lexer is given a plain pointer into this string, so the string has to live as long as
    // the lexer reads from it. The saved position points into the same text.
    query_->lexer().reset(before.c_str());
    query_->readToken(keywordDictionary);
    const char16_t* position = query_->lexer().position;
    // The bracket after "x > 1" ends the parameter early, so what follows it is reported. The
    // reported text ends in a bracket that the input does not have there, which means the rest is
    // quoted together with a closing bracket set after the caller's text.
    EXPECT_EQ(select_error([&] { parse(0, u"x > 1)junk"); }), std::make_pair(1, core::wstring(u"M4969 \"junk)\"")));
    EXPECT_EQ(query_->lexer().position, position);
    // SELECT is still the current token, so the token is restored along with the position.
    EXPECT_EQ(query_->currentToken().kind, QueryTokenKind::Keyword);
}

TEST_F(VirtualTableParametersTest, TheQueryOperationChecksTheIndex) {
    describe({0, 0});
    core::Value answer, value;
    EXPECT_EQ(select_error([&] { query_->compileVirtualTableParameter(answer, table_.get(), 5, u"1", value); }),
              std::make_pair(26, core::wstring(u"M5013 \"Balances\"")));
    // One call gives both results: the compiled expression in answer and its computed value, 2 + 3
    // = 5, in value.
    query_->compileVirtualTableParameter(answer, table_.get(), 1, u"2 + 3", value);
    EXPECT_EQ(value.toNumeric(), core::Numeric(5));
    EXPECT_TRUE(answer.getObject<IQueryExpression>());
    // The answer still holds the expression of the call before, so this also shows that an empty
    // text clears it.
    query_->compileVirtualTableParameter(answer, table_.get(), 1, u"", value);
    EXPECT_TRUE(answer.isUndefined());
}

TEST_F(VirtualTableParametersTest, OneSourceParameterIsCompiledWithoutItsValue) {
    describe({0, 0});
    core::Value out;
    // With two descriptors the valid indexes are 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(select_error([&] { query_->compileSourceParameter(out, table_.get(), 2, u"1"); }),
              std::make_pair(26, core::wstring(u"M5013 \"Balances\"")));
    // Without a table there is no name to report, so only the code is compared; it is the same as
    // for a bad index.
    EXPECT_EQ(select_error([&] { query_->compileSourceParameter(out, nullptr, 0, u"1"); }).first, 26);
    EXPECT_EQ(select_error([&] { query_->compileSourceParameter(out, table_.get(), 0, u"1 +"); }).first, 2);
    // The parameter has no value, so computing the sum would not be possible. The expression is
    // compiled all the same, and its text comes back as written.
    query_->compileSourceParameter(out, table_.get(), 1, u"2 + &Unset");
    auto expression = out.getObject<IQueryExpression>();
    ASSERT_TRUE(expression);
    EXPECT_EQ(expression->text(0, 0), u"2 + &Unset");
    query_->compileSourceParameter(out, table_.get(), 0, u"");
    EXPECT_TRUE(out.isUndefined());
}

// A described source of a query: the table it reads and the arguments written after its name. It
// has the source interface's operations and nothing more.
class WrittenSource final : public core::Implements<IQuerySourceInfo> {
public:
    WrittenSource(core::InterfacePtr<core::IUnknown> table, std::vector<core::wstring> texts)
        : table_(std::move(table)), texts_(std::move(texts)) {}
    core::wstring aliasOrName() override { return u"B"; }
    bool aliasGiven() override { return true; }
    core::InterfacePtr<core::IUnknown> table() override { return table_; }
    core::InterfacePtr<core::IUnknown> storageTable() override { return nullptr; }
    // The caller's list is replaced by the texts in the order written, an omitted argument being
    // an empty string that keeps its place.
    void parameterTexts(std::vector<core::wstring>& out, int32_t) override { out = texts_; }
    void parameterValues(std::vector<core::GenericValue>& out) override { out.clear(); }
    int32_t sectionId() override { return -1; }

private:
    core::InterfacePtr<core::IUnknown> table_;
    std::vector<core::wstring> texts_;
};

// Through IQuery: the source, the argument's index and the output, the text being the source's.
TEST_F(VirtualTableParametersTest, ASourcesWrittenArgumentIsCompiledThroughTheQuery) {
    describe({0, 0});
    IQuery* query = query_.get();
    core::InterfacePtr<core::IUnknown> table = table_.query<core::IUnknown>();
    // The text at index 0 is empty and the one at index 1 is not, so the two indexes tell an
    // omitted argument from a written one.
    core::InterfacePtr<WrittenSource> source(new WrittenSource(table, {u"", u"2 + &Unset"}));
    core::Value out;
    query->sourceParameter(source.get(), 1, out);
    auto expression = out.getObject<IQueryExpression>();
    ASSERT_TRUE(expression);
    EXPECT_EQ(expression->text(0, 0), u"2 + &Unset");
    const struct {
        int32_t index;
        const char* why;
    } empty[] = {{0, "an empty argument"}, {2, "no such argument"}, {-1, "no such argument"}};
    for (const auto& c : empty) {
        // An index outside the texts is answered like an empty argument, with an undefined output
        // and no error. On the first turn the output still holds the expression compiled above, so
        // it has to be cleared.
        query->sourceParameter(source.get(), c.index, out);
        EXPECT_TRUE(out.isUndefined()) << c.why;
    }
    // The table is a source of data but does not have the described source's interface, so code 26
    // is thrown before any index matters.
    EXPECT_EQ(select_error([&] { query->sourceParameter(table.get(), 0, out); }).first, 26) << "no described source";
}

TEST_F(VirtualTableParametersTest, AConditionBecomesTheHostsConditionObject) {
    describe({2});
    // The single descriptor is of kind 2, so the parsed comparison is turned into an object
    // instead of being computed; the field would make a computation impossible.
    const core::GenericValue value = bind(0, parse(0, u"Товар > 1"));
    auto object = value.getObject<IConditionObject>();
    ASSERT_TRUE(object);
    auto holder = object->condition().query<IVirtualTableCondition>();
    ASSERT_TRUE(holder);
    core::wstring sql;
    // The name V is put before the column's physical name: the item column, Fld1, is written as
    // V.Fld1, with the whole comparison in brackets.
    holder->writeSql(sql, {{u"", u"V"}});
    EXPECT_EQ(sql, u"(V.Fld1 > 1)");
    std::vector<core::CompositeID> ids;
    holder->collectedIds(ids);
    // One field is named in the condition and so one identity is collected; the constant adds
    // none.
    EXPECT_EQ(ids.size(), 1u);
    // A name the condition may not use is the field check's own error.
    EXPECT_EQ(select_error([&] { bind(0, parse(0, u"Цена > 1")); }).first, 15);
}

TEST_F(VirtualTableParametersTest, ABoundTableKeepsItsColumnsAndIdentities) {
    auto a = make_data_column(column_setup(u"A", u"А", u"A", {}, nullptr, 1));
    auto b = make_data_column(column_setup(u"B", u"Б", u"B", {}, nullptr, 2));
    table_->columnObjects = {a, b};
    // Identity 2 belongs to column B, while 9 belongs to no column of the table. The unknown one
    // is left out, so two identities give one identity column.
    table_->identities = {core::CompositeID(2), core::CompositeID(9)};
    VirtualTableInstance instance;
    // The columns are asked for by identity and both are found, so the instance holds two of them
    // beside the one value given.
    instance.assign(table_.get(), {core::CompositeID(1), core::CompositeID(2)}, {core::GenericValue(core::Value(3))});
    ASSERT_EQ(instance.columns.size(), 2u);
    ASSERT_EQ(instance.identityColumns.size(), 1u);
    EXPECT_EQ(instance.identityColumns[0].get(), b.get());
    EXPECT_EQ(instance.values.size(), 1u);
}

TEST_F(VirtualTableParametersTest, ASourceAnswersItsArgumentTexts) {
    QuerySource source(u"Balances", u"B", true);
    std::vector<core::wstring> texts;
    source_parameter_texts(source, texts, 0);
    // A source written without arguments gives no texts at all, which differs from one empty text
    // for an omitted argument.
    EXPECT_TRUE(texts.empty());
    source.parameters =
        arguments({constant(1), arguments({parameter(u"A"), parameter(u"B")}), ExprNodeRef(new EmptyExprNode())});
    source_parameter_texts(source, texts, 0);
    // A nested list is written back in brackets with ", " between its items, and the omitted last
    // argument still counts as a third, empty text.
    EXPECT_EQ(texts, (std::vector<core::wstring>{u"1", u"(&A, &B)", u""}));
}

}  // namespace
}  // namespace korvane::query
