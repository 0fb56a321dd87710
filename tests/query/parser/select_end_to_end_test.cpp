// End to end on a real file infobase: a query model built by hand over the tables the test
// provider hands out is bound, aliased and written as engine SQL, and the infobase's database
// component runs the statement and returns the expected rows in the expected order.
#include <gtest/gtest.h>

#include "database/file_engine_test.h"
#include "fakes/test_table_source_provider.h"
#include "interfaces/object_manager.h"
#include "platform/core/object_type_core.h"
#include "platform/core/object_value_core.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/nodes/comparison_nodes.h"
#include "query/nodes/condition_nodes.h"
#include "query/nodes/constant_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/logical_nodes.h"
#include "query/parser/query_model_support.h"
#include "query/results/query_result_data.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;
using namespace korvane::query::testing;

const core::GUID goods_type = core::make_guid("{4C7A0B12-9E3D-4F58-A1B6-2D8E0F3C5A01}");
const core::GUID services_type = core::make_guid("{4C7A0B12-9E3D-4F58-A1B6-2D8E0F3C5A02}");

// The type of the references to one table.
class RecordRefType final : public core::Implements<core::ObjectTypeCore> {
public:
    explicit RecordRefType(const core::GUID& type) { setType(type, {u"Ref", u"Ссылка"}); }
};

// A reference value of a type, as a query parameter or constant holds it.
class RecordRefValue final : public core::Implements<core::ObjectValueCore, IStoredObjectRef> {
public:
    void setType(const core::GUID& type) { type_ = core::InterfacePtr<core::IType>(new RecordRefType(type)); }
    core::InterfacePtr<core::IType> getIType() override { return type_; }
    void reservedSlot4() override {}
    void setReference(const TableRecordRef& ref) override { ref_ = ref; }
    TableRecordRef reference() override { return ref_; }

private:
    core::InterfacePtr<core::IType> type_;
    TableRecordRef ref_;
};

class SelectEndToEndTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD Name STRING(20) VARYING NULL)");
        run(u"CREATE TABLE Services (FIELD ID REF SELF, FIELD Name STRING(20) VARYING)");
        run(u"CREATE TABLE Orders (FIELD N NUMERIC(5,0), FIELD Party REF ANY NULL)");
        run(u"CREATE TABLE Sales (FIELD GoodsN NUMERIC(5,0), FIELD Amount NUMERIC(10,2), "
            u"FIELD Note STRING(20) VARYING)");
        run(u"INSERT INTO Goods (N, Name) VALUES ((1, \"Bolt\"), (2, \"Nut\"), (3, NULL))");
        run(u"INSERT INTO Sales (GoodsN, Amount, Note) VALUES ((1, 5, \"5\"\"% off\"), (2, 7.5, \"plain\"), "
            u"(3, 2, \"none\"), (4, 9, \"50\"\"%\"), (1, 12, \"big\"), (2, 0.5, \"small\"))");
        run(u"INSERT INTO Services (Name) VALUES (\"Repair\")");
        for (const char16_t* statement :
             {u"INSERT INTO Orders (N, Party) VALUES (SELECT 1, X.ID FROM Goods X WHERE X.N = 1)",
              u"INSERT INTO Orders (N, Party) VALUES (SELECT 2, X.ID FROM Services X)",
              u"INSERT INTO Orders (N, Party) VALUES (SELECT 3, X.ID FROM Goods X WHERE X.N = 2)",
              u"INSERT INTO Orders (N) VALUES (4)"})
            run(statement);
        const core::TypeDomainPattern number(core::type_id_number);
        const core::TypeDomainPattern text = string_type(20);
        TestTableSources::state().tables = {
            korvane::testing::make_table_with_columns(
                u"Catalog.Goods", u"Goods", goods_type,
                {make_data_column(column_setup(u"N", u"Н", u"N", number)),
                 make_data_column(column_setup(u"Name", u"Наименование", u"Name", text))}),
            korvane::testing::make_table_with_columns(
                u"Doc.Sales", u"Sales", {},
                {make_data_column(column_setup(u"GoodsN", u"ТоварН", u"GoodsN", number)),
                 make_data_column(column_setup(u"Amount", u"Сумма", u"Amount", number)),
                 make_data_column(column_setup(u"Note", u"Заметка", u"Note", text))}),
            korvane::testing::make_table_with_columns(
                u"Catalog.Services", u"Services", services_type,
                {make_data_column(column_setup(u"Name", u"Наименование", u"Name", text))}),
            korvane::testing::make_table_with_columns(
                u"Doc.Orders", u"Orders", {},
                {make_data_column(column_setup(u"N", u"Н", u"N", number)),
                 make_data_column(column_setup(u"Party", u"Сторона", u"Party",
                                               core::TypeDomainPattern({goods_type, services_type})))})};
    }
    void releaseTables() override { query_ = nullptr; }

    ExprNodeRef fieldRef(const core::wstring& name) {
        ExprNodeRef node(new FieldRefNode(name));
        node->check(*query_, nullptr, 0);
        return node;
    }

    // SELECT S.Amount, G.Name FROM Doc.Sales AS S LEFT JOIN Catalog.Goods AS G ON S.GoodsN = G.N
    // WHERE S.Amount BETWEEN 1 AND 10 AND (G.Name IS NULL OR S.Note LIKE "%""%%" ESCAPE """")
    // ORDER BY S.Amount DESC
    void buildModel(int32_t top) {
        query_ = newQuery();
        query_->reset();
        auto sales = std::make_shared<QuerySource>(u"Doc.Sales", u"S", true);
        auto goods = std::make_shared<QuerySource>(u"Catalog.Goods", u"G", true);
        query_->sources() = {sales, goods};
        query_->bindSourceTables();
        sales->addJoin(goods, joinLeft, binary<EqualNode>(fieldRef(u"S.GoodsN"), fieldRef(u"G.N")).get());
        auto amount = field(fieldRef(u"S.Amount"), u"Amount");
        query_->selectItems() = {amount, field(fieldRef(u"G.Name"), u"Name")};
        query_->visibleItemCount() = 2;
        query_->top() = top;
        ExprNodeRef like(new LikeNode(fieldRef(u"S.Note").get(), constant(u"%\"%%").get()));
        static_cast<LikeNode&>(*like).setEscape(u'"');
        ExprNodeRef between(new BetweenNode(fieldRef(u"S.Amount").get(), constant(1).get(), constant(10).get()));
        query_->whereConditions() = {between, binary<OrNode>(unary<IsNullNode>(fieldRef(u"G.Name")), like)};
        query_->orderItems() = {order_entry(amount, true)};
        query_->assignFieldAliases();
        query_->assignSubfieldAliases();
    }
    // The reference of a type to the first row that a SELECT of an ID gives.
    core::Value referenceOf(const core::GUID& type, const core::wstring& select) {
        core::InterfacePtr<IRecordReader> batch = run(select), result;
        TableRecordRef ref;
        EXPECT_TRUE(batch && batch->next() && batch->getTable(0, result) && result && result->next() &&
                    result->getReference(0, ref));
        core::InterfacePtr<RecordRefValue> value(new RecordRefValue());
        value->setType(type);
        value->setReference(ref);
        return core::Value(core::InterfacePtr<IStoredObjectRef>(value.get()));
    }

    core::wstring rows() {
        query_->buildSql();
        return first_result_rows(run(query_->statementText()).get());
    }

    // Runs query_ as a script does and answers the rows of its result.
    std::string executedRows() {
        core::InterfacePtr<core::IUnknown> result;
        query_->execute(result);
        auto data = result.query<IQueryResultData>();
        IRecordReader* rows = data ? static_cast<QueryResultData*>(data.get())->rowSets.at(0).get() : nullptr;
        EXPECT_TRUE(rows);
        return rows ? core::to_utf8(result_rows_text(*rows)) : std::string();
    }

    core::InterfacePtr<QueryTranslator> query_;
};

TEST_F(SelectEndToEndTest, TheWrittenStatementRunsOnTheInfobase) {
    buildModel(-1);
    query_->buildSql();
    EXPECT_EQ(
        query_->statementText(),
        u"SELECT\nQ_000_T_001.Amount sf_1,\nQ_000_T_002.Name\nFROM\nSales Q_000_T_001 LEFT JOIN Goods Q_000_T_002 "
        u"ON (Q_000_T_001.GoodsN = Q_000_T_002.N)\nWHERE\n(Q_000_T_001.Amount >= 1 AND Q_000_T_001.Amount <= 10)"
        u" AND (Q_000_T_002.Name IS NULL OR (Q_000_T_001.Note LIKE \"%\"\"%%\" ESCAPE \"\"\"\"))\n"
        u"ORDER BY\nsf_1 DESC\n");
    EXPECT_EQ(rows(), u"9|NULL;5|Bolt;2|NULL");
    buildModel(2);
    EXPECT_EQ(rows(), u"9|NULL;5|Bolt");
}

// SELECT O.N, O.Party.Name FROM Doc.Orders AS O WHERE O.Party = <reference> ORDER BY O.N, with a
// reference that may point to Catalog.Goods or Catalog.Services. The name is written as a CASE over
// both tables; the database component reads only the first table's branch right (see below).
TEST_F(SelectEndToEndTest, AReferenceToTwoTablesIsComparedWithAReferenceValue) {
    struct Case {
        core::GUID type;
        const char16_t* reference;
        const char16_t* rows;
    };
    const Case cases[] = {
        {goods_type, u"SELECT X.ID FROM Goods X WHERE X.N = 1", u"1|Bolt"},
        {goods_type, u"SELECT X.ID FROM Goods X WHERE X.N = 3", u""},
        {services_type, u"SELECT X.ID FROM Services X", u"2|Repair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.reference));
        query_ = newQuery();
        query_->reset();
        auto orders = std::make_shared<QuerySource>(u"Doc.Orders", u"O", true);
        query_->sources() = {orders};
        query_->bindSourceTables();
        auto number = field(fieldRef(u"O.N"), u"N");
        query_->selectItems() = {number, field(fieldRef(u"O.Party.Name"), u"Name")};
        query_->visibleItemCount() = 2;
        ExprNodeRef equal = binary<EqualNode>(fieldRef(u"O.Party"), constant(referenceOf(c.type, c.reference)));
        ASSERT_EQ(select_error([&] { equal->check(*query_, nullptr, 0); }).first, -1);
        query_->whereConditions() = {equal};
        query_->orderItems() = {order_entry(number, false)};
        query_->assignFieldAliases();
        query_->assignSubfieldAliases();
        EXPECT_EQ(rows(), c.rows);
    }
}

// One query run for several reference values in turn, as a lookup by reference is: each new
// value compiles the query again. Each run gives the rows of its own value.
TEST_F(SelectEndToEndTest, ALookupRunForOneReferenceAfterAnother) {
    struct Step {
        core::GUID type;
        const char16_t* reference;
        const char16_t* rows;
        int32_t compiles;  // compilations so far
    };
    const Step steps[] = {
        {goods_type, u"SELECT X.ID FROM Goods X WHERE X.N = 1", u"1|Bolt", 1},
        {goods_type, u"SELECT X.ID FROM Goods X WHERE X.N = 2", u"3|Nut", 2},
        {services_type, u"SELECT X.ID FROM Services X", u"2|Repair", 3},
        {goods_type, u"SELECT X.ID FROM Goods X WHERE X.N = 1", u"1|Bolt", 4},
        {goods_type, u"SELECT X.ID FROM Goods X WHERE X.N = 3", u"", 5},
    };
    int32_t compiles = 0;
    QueryTranslator::setPassObserver([&](std::string_view step, QueryTranslator& translator) {
        if (step == "bindSources 0" && !translator.parent()) ++compiles;
        return true;
    });
    query_ = newQuery();
    query_->setText(u"SELECT O.N AS N, O.Party.Name AS Name FROM Doc.Orders AS O WHERE O.Party = &Party ORDER BY N");
    for (const Step& step : steps) {
        SCOPED_TRACE(core::to_utf8(step.reference));
        query_->setParameter(u"Party", referenceOf(step.type, step.reference));
        EXPECT_EQ(executedRows(), core::to_utf8(step.rows));
        EXPECT_EQ(compiles, step.compiles);
    }
    QueryTranslator::setPassObserver(nullptr);
}

// A string parameter is written into the statement as its literal, its quotes doubled, wherever it
// stands (compared, twice, in the select list, concatenated, in an IN list, a LIKE pattern): quotes
// and SQL words in it are its characters, and a long one used many times is written each time.
TEST_F(SelectEndToEndTest, StringParametersAreWrittenAsTheirLiteralsWhereverTheyStand) {
    struct Case {
        const char16_t* text;
        core::wstring value;
        core::wstring rows;
    };
    const core::wstring quoted = u"it's \"quoted\"; DROP TABLE Goods; --";
    const core::wstring longText(5000, u'x');
    const Case cases[] = {
        {u"SELECT G.N AS N FROM Catalog.Goods AS G WHERE G.Name = &P", u"Nut", u"2"},
        {u"SELECT G.N AS N FROM Catalog.Goods AS G WHERE G.Name = &P OR G.Name > &P ORDER BY N", u"Bolt", u"1;2"},
        {u"SELECT &P AS P, G.N AS N FROM Catalog.Goods AS G WHERE G.N = 1", quoted, quoted + u"|1"},
        {u"SELECT G.N AS N FROM Catalog.Goods AS G WHERE G.Name LIKE &P", u"B%", u"1"},
        {u"SELECT &P + G.Name AS X FROM Catalog.Goods AS G WHERE G.N = 2", u"a \"", u"a \"Nut"},
        {u"SELECT G.N AS N FROM Catalog.Goods AS G WHERE G.Name IN (&P, \"Nut\") ORDER BY N", u"Bolt", u"1;2"},
        {u"SELECT G.N AS N FROM Catalog.Goods AS G WHERE G.Name <> &P AND G.Name <> &P AND G.Name <> &P "
         u"AND G.N < 3 ORDER BY N",
         longText, u"1;2"},
        {u"SELECT G.N AS N FROM Catalog.Goods AS G WHERE G.Name = &P", longText, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        query_ = newQuery();
        query_->setText(c.text);
        query_->setParameter(u"P", core::Value(c.value));
        core::InterfacePtr<core::IUnknown> result;
        query_->execute(result);
        auto data = result.query<IQueryResultData>();
        ASSERT_TRUE(data);
        IRecordReader* rows = static_cast<QueryResultData*>(data.get())->rowSets.at(0).get();
        ASSERT_TRUE(rows);
        EXPECT_EQ(core::to_utf8(result_rows_text(*rows)), core::to_utf8(c.rows));
        // The statement holds the value's literal and names no statement parameter.
        const core::wstring literal = write_sql_literal(core::Value(c.value), false);
        EXPECT_NE(query_->statementText().find(literal), core::wstring::npos);
        EXPECT_EQ(query_->statementText().find(u"@S"), core::wstring::npos);
    }
}

// One reference cast to two tables in one statement: each cast reads its own table's row (the
// CASE that a reference into two tables writes depends on it).
TEST_F(SelectEndToEndTest, OneReferenceCastToTwoTablesWithFieldsOfOneName) {
    run(u"CREATE TABLE Shops (FIELD ID REF SELF, FIELD Name STRING(20) VARYING)");
    run(u"INSERT INTO Shops (Name) VALUES (\"Corner\")");
    run(u"INSERT INTO Orders (N, Party) VALUES (SELECT 5, X.ID FROM Shops X)");
    EXPECT_EQ(first_result_rows(run(u"SELECT O.N, CAST(O.Party AS REF(Shops)).Name AS S, "
                                    u"CAST(O.Party AS REF(Goods)).Name AS G FROM Orders O ORDER BY O.N")
                                    .get()),
              u"1|NULL|Bolt;2|NULL|NULL;3|NULL|Nut;4|NULL|NULL;5|Corner|NULL");
}

}  // namespace
}  // namespace korvane::query
