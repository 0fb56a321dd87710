// The parameter texts of query-defined tables: one expression per parameter, empty texts, too
// many texts (error 7), the brace sections of each text, the lexer left where it was; their
// instantiation (values, the table view of the columns the table gives, error 32), the source's
// description and IQuery::parseParameters.
#include <gtest/gtest.h>

#include "dataaccess/db_view_select_exception.h"
#include "listsettings/list_settings_functions.h"
#include "platform/core/language.h"
#include "query/compiler/query_translator.h"
#include "query/field_fixtures.h"
#include "query/nodes/description_objects.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/node_test_support.h"
#include "query/parser/query_model_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// A query-defined table with two parameters and three columns, of which it gives the first two
// for any values (or only the fields asked for, when asked for some); it can refuse its values.
// Without `byValues` it answers only IQuerySource, as a table built to that interface alone.
class ColumnsTable final : public core::Implements<IQuerySource, IQuerySourceColumns> {
public:
    // Only the number of parameters matters to the tests: a third text is then one too many, and a
    // single text leaves one parameter without a text.
    ColumnsTable() {
        parameters_.resize(2);
        columns_ = {fixtures::number_column(u"Amount"), fixtures::number_column(u"Price"),
                    fixtures::number_column(u"Rest")};
    }
    // Index 1 gives the Russian name and every other index the English one, so expected error
    // texts depend on the current language: error 7 is tested under language 1, error 32 under
    // language 0.
    core::wstring name(int32_t i) override { return i == 1 ? u"Остатки" : u"Balance"; }
    void presentation(core::wstring& out, int32_t lang) override { out = name(lang); }
    core::IUnknown* owner() override { return nullptr; }
    int32_t kind() override { return 0; }
    const ColumnList& columns() override { return columns_; }
    IColumn* columnByName(core::wstring_view name) override {
        for (const auto& column : columns_)
            if (column_named(column.get(), name)) return column.get();
        return nullptr;
    }
    IColumn* columnById(const core::CompositeID&) override { return nullptr; }
    const std::vector<core::InterfacePtr<core::IUnknown>>& extra() override { return extra_; }
    const std::vector<QueryParameter>& parameters() override { return parameters_; }
    void sqlText(core::wstring&, const std::vector<core::GenericValue>&, const ColumnList&, core::IUnknown*,
                 std::vector<core::CompositeID>&, bool) override {}
    void columnIds(core::IUnknown*, std::vector<core::CompositeID>&) override {}
    void columnIdsFor(core::IUnknown*, core::IUnknown*, std::vector<core::CompositeID>&) override {}
    // Records the call before it can refuse, and leaves out Rest, so a test can tell the columns
    // of an instance from those of the table.
    void columnsFor(const std::vector<core::GenericValue>& values, ColumnList& out) override {
        asked.push_back(u"values");
        givenValues = values;
        if (!refusal.empty()) throw DBViewSelectException(refusal);
        out = {columns_[0], columns_[1]};
    }
    // Gives back exactly the fields asked for and ignores the refusal, so only the path through
    // columnsFor can end in error 32.
    void columnsForFields(const std::vector<core::GenericValue>& values, const ColumnList& fields,
                          ColumnList& out) override {
        asked.push_back(u"fields");
        givenValues = values;
        givenFields = fields;
        out = fields;
    }

    // Hiding the interface at lookup lets one class stand for both sorts of table: the object
    // still implements the methods, but a caller that asks for IQuerySourceColumns gets null.
    void* findInterface(const core::GUID& riid) override {
        if (!byValues && riid == IQuerySourceColumns::iid) return nullptr;
        return Implements::findInterface(riid);
    }

    bool byValues = true;
    // One entry per request for columns, in call order. Nothing clears it, so comparing the whole
    // list also proves that the table was asked exactly once.
    std::vector<core::wstring> asked;
    std::vector<core::GenericValue> givenValues;
    ColumnList givenFields;
    core::wstring refusal;

private:
    ColumnList columns_;
    std::vector<core::InterfacePtr<core::IUnknown>> extra_;
    std::vector<QueryParameter> parameters_;
};

class TableParametersTest : public ::testing::Test {
protected:
    // The current language outlives a test; left at 1, it would change the names and error texts
    // that later tests expect.
    void TearDown() override { core::set_current_language(0); }
    // The list must not be null, which is what a call without texts gives.
    std::vector<core::wstring> printed(const ExprNodeRef& list) {
        std::vector<core::wstring> out;
        for (int32_t i = 0; i < list->operandCount(); ++i) out.push_back(list->operand(i)->print(0, 0));
        return out;
    }
    // A source Q over the table with these parameter texts, selecting Q.Amount.
    std::shared_ptr<QuerySource> addSource(std::vector<core::wstring> texts) {
        auto source = fixtures::Tables::addSource(*query_, u"Q", core::InterfacePtr<ITableSource>(table_.get()));
        source->setText(std::move(texts));
        // The visible count is kept apart from the select list, so it has to be set to match the
        // one item added here.
        query_->selectItems().push_back(field(ExprNodeRef(new FieldRefNode(u"Q.Amount"))));
        query_->visibleItemCount() = 1;
        return source;
    }

    core::InterfacePtr<ColumnsTable> table_{new ColumnsTable()};
    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
};

TEST_F(TableParametersTest, OneExpressionPerParameter) {
    // No texts at all give a null list, not a list of empty expressions.
    EXPECT_FALSE(query_->parseTableParameters(*table_, {}, nullptr));
    std::vector<std::vector<core::wstring>> sections;
    // A text of spaces still takes its place: the second operand is an empty node, so positions in
    // the list go on matching the parameters.
    ExprNodeRef list = query_->parseTableParameters(*table_, {u"1 + 2", u" "}, &sections);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->operandCount(), 2);
    EXPECT_EQ(list->operand(1)->kindId(), node_kind::empty);
    EXPECT_EQ(sections.size(), 2u);
    // One text for two parameters is no error, and the list is not padded: it has one operand.
    list = query_->parseTableParameters(*table_, {u"&Day"}, nullptr);
    EXPECT_EQ(printed(list), (std::vector<core::wstring>{u"&Day"}));
}

TEST_F(TableParametersTest, BraceSectionsGoToTheirParameter) {
    std::vector<std::vector<core::wstring>> sections;
    // Sections may stand before or after the expression and are cut out of it: "{a}{b} 1" leaves
    // the expression 1 and the sections a and b, in the order written and without their braces.
    ExprNodeRef list = query_->parseTableParameters(*table_, {u"{a}{b} 1", u"2 {WHERE x}"}, &sections);
    EXPECT_EQ(printed(list), (std::vector<core::wstring>{u"1", u"2"}));
    EXPECT_EQ(sections, (std::vector<std::vector<core::wstring>>{{u"a", u"b"}, {u"WHERE x"}}));
    // Fewer texts than parameters: the sections of the others stay empty.
    query_->parseTableParameters(*table_, {u"{c}3"}, &sections);
    // The same vector is passed again, so this also shows that the sections of the earlier call
    // are dropped and that the result has one entry per parameter, not per text.
    EXPECT_EQ(sections, (std::vector<std::vector<core::wstring>>{{u"c"}, {}}));
}

TEST_F(TableParametersTest, ErrorsLeaveTheLexerWhereItWas) {
    const core::wstring text = u"SELECT x";
    query_->lexer().reset(text.c_str());
    // Reading SELECT first leaves a current token and a position inside the text, both of which a
    // failed parse could disturb.
    query_->readToken(keywordDictionary);
    const char16_t* position = query_->lexer().position;
    core::set_current_language(1);
    struct Case {
        std::vector<core::wstring> texts;
        int32_t code;
        core::wstring token;
    };
    // The tokens show that a text is read as if a closing parenthesis followed it. In "1 2" that
    // parenthesis is expected where 2 stands; in "x > 1)junk" the text's own parenthesis ends the
    // expression too early, and the rest is reported together with the added one, as "junk)".
    const Case cases[] = {
        {{u"1", u"2", u"3"}, 7, u"Остатки"},
        {{u"1 2"}, 2, u")"},
        {{u"1", u"x > 1)junk"}, 1, u"junk)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(select_error([&] { query_->parseTableParameters(*table_, c.texts, nullptr); }),
                  std::make_pair(c.code, select_error_text(c.code, c.token)));
        // This compares pointers, so the lexer must be back at the same place in the same buffer,
        // after each of the failures in turn.
        EXPECT_EQ(query_->lexer().position, position);
        EXPECT_EQ(query_->currentToken().text, u"SELECT");
    }
}

TEST_F(TableParametersTest, ParseParametersGivesTheListAndTheValues) {
    core::Value list;
    std::vector<core::Value> values;
    query_->parseParameters(list, static_cast<IQuerySource*>(table_.get()), {u"5", u"&Unset"}, values);
    // The call itself turns deferral on; nothing in the test set it before.
    EXPECT_TRUE(query_->parametersDeferred());
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], core::Value(core::Numeric(5)));
    // A query parameter without a value is no error here: it gives an undefined value in its
    // place, so the values still line up with the texts.
    EXPECT_EQ(values[1], core::Value());
    auto expression = list.getObject<IQueryExpression>();
    ASSERT_TRUE(expression);

    // Without texts: no list, a value per parameter is not asked for.
    query_->parseParameters(list, static_cast<IQuerySource*>(table_.get()), {}, values);
    // Both outputs still hold the results of the first call, so they have to be reset and not
    // merely left alone.
    EXPECT_TRUE(list.isUndefined());
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(select_error([&] {
                  query_->parseParameters(list, static_cast<IQuerySource*>(table_.get()), {u"1", u"2", u"3"}, values);
              }).first,
              7);
}

TEST_F(TableParametersTest, InstantiationPutsATableViewOfTheGivenColumnsInPlace) {
    auto source = addSource({u"5", u""});
    // Deferral decides which question the table gets: with it the table is asked by values alone,
    // without it by the fields the query reads.
    query_->setParametersDeferred(true);
    query_->instantiateQuerySources();

    EXPECT_EQ(table_->asked, (std::vector<core::wstring>{u"values"}));
    // The empty second text still counts as a value, so the table receives one value for each of
    // its two parameters.
    ASSERT_EQ(table_->givenValues.size(), 2u);
    EXPECT_EQ(table_->givenValues[0], core::Value(core::Numeric(5)));
    EXPECT_EQ(source->parameterValues, table_->givenValues);
    auto view = source->table.query<ITableWrapper>();
    ASSERT_TRUE(view);
    // The source's table is now a wrapper, and the original table can still be reached through it.
    EXPECT_EQ(view->table().get(), static_cast<ITableSource*>(table_.get()));
    EXPECT_EQ(source->table->columns().size(), 2u);
    // The lower-case name finds Price, so lookup in the view ignores case.
    EXPECT_TRUE(source->table->columnByName(u"price"));
    EXPECT_FALSE(source->table->columnByName(u"Rest"));  // the table has it; this instance does not
    EXPECT_EQ(source->table->name(1), u"Остатки");
    EXPECT_EQ(source->queryTable().get(), static_cast<IQuerySource*>(table_.get()));
    EXPECT_FALSE(source->storageTable());
}

TEST_F(TableParametersTest, ACompiledQueryAsksOnlyForTheFieldsItReads) {
    auto source = addSource({u"1"});
    // The field has to be registered before instantiation, since the registered fields are what
    // the table is asked for.
    source->addReferencedField(table_->columns()[0].get());  // Q.Amount, which the query selects
    query_->instantiateQuerySources();
    EXPECT_EQ(table_->asked, (std::vector<core::wstring>{u"fields"}));
    ASSERT_EQ(table_->givenFields.size(), 1u);
    EXPECT_EQ(table_->givenFields[0].get(), table_->columns()[0].get());
    // The view holds only what the table gave: a field the query did not read is not found.
    EXPECT_EQ(source->table->columns().size(), 1u);
    EXPECT_FALSE(source->table->columnByName(u"Price"));
}

TEST_F(TableParametersTest, ATableOfTheSourceInterfaceAloneGivesItsOwnColumns) {
    table_->byValues = false;
    for (bool deferred : {true, false}) {
        // Each round needs a new query, because instantiation has already replaced the source's
        // table in the old one. It must be set before addSource, which adds to the current query.
        query_ = QueryTranslator::newTranslator();
        auto source = addSource({u"1"});
        query_->setParametersDeferred(deferred);
        query_->instantiateQuerySources();
        // Neither method may be reached, with deferral or without it; the view then falls back on
        // all three of the table's own columns.
        EXPECT_TRUE(table_->asked.empty());
        EXPECT_EQ(source->table->columns().size(), 3u);
        EXPECT_TRUE(source->table->columnByName(u"Rest"));
    }
}

TEST_F(TableParametersTest, ARefusedInstantiationIsError32) {
    addSource({u"1"});
    table_->refusal = u"text";
    // Needed for the refusal to be seen: without deferral the table is asked through
    // columnsForFields, which does not throw.
    query_->setParametersDeferred(true);
    // The error's token joins the table's name and the text of its exception with a colon: Balance
    // and text give "Balance:text".
    EXPECT_EQ(select_error([&] { query_->instantiateQuerySources(); }),
              std::make_pair(32, select_error_text(32, u"Balance:text")));
}

TEST_F(TableParametersTest, TheDescriptionShowsTheInstantiatedSource) {
    auto source = addSource({u"5", u"{s} &P"});
    source->sectionId = 3;
    query_->setParametersDeferred(true);
    query_->instantiateQuerySources();
    const core::InterfacePtr<IQuerySourceInfo> info = source_info(source);
    EXPECT_EQ(info->aliasOrName(), u"Q");
    // The table underneath the view.
    EXPECT_EQ(info->table().get(), static_cast<core::IUnknown*>(static_cast<ITableSource*>(table_.get())));
    std::vector<core::wstring> texts;
    info->parameterTexts(texts, 0);
    // The second text was given as "{s} &P"; the description shows the expression alone, and the
    // section is had separately through IQuerySourceSections.
    EXPECT_EQ(texts, (std::vector<core::wstring>{u"5", u"&P"}));
    std::vector<core::GenericValue> values;
    info->parameterValues(values);
    EXPECT_EQ(values, source->parameterValues);
    EXPECT_EQ(info->sectionId(), 3);
    std::vector<std::vector<core::wstring>> sections;
    const auto sectionsOf = core::query_interface<IQuerySourceSections>(info.get());
    ASSERT_TRUE(sectionsOf);
    sectionsOf->sectionTexts(sections);
    // The first parameter has no sections but keeps an empty entry, so s stays with the second.
    EXPECT_EQ(sections, (std::vector<std::vector<core::wstring>>{{}, {u"s"}}));
}

}  // namespace
}  // namespace korvane::query
