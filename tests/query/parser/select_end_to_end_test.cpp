// End to end on a real file infobase: a query model built by hand over the tables the test
// provider hands out is bound, aliased and written as engine SQL, and the infobase's database
// component runs the statement and returns the expected rows in the expected order.
#include <gtest/gtest.h>

#include "database/file_engine_test.h"
#include "fakes/test_table_source_provider.h"
#include "infobase/infobase_test_support.h"
#include "interfaces/infobase_service.h"
#include "query/nodes/comparison_nodes.h"
#include "query/nodes/condition_nodes.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/logical_nodes.h"
#include "query/parser/query_model_support.h"
#include "support/started_module.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;
using namespace testing;

class SelectEndToEndTest : public test_support::StartedModuleTest {
  protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        TestTableSources::state().clear();
        korvane::testing::register_test_table_source_provider(*process_);
        service_ = core::current_service<IInfoBaseService>();
        ASSERT_TRUE(service_);
        core::InterfacePtr<core::IUnknown> made;
        service_->connect(made, infobase_test::file_string(dir_.file("ib"), u"Locale=en_US"), 2, u"Config");
        made = nullptr;
        service_->connect(made, infobase_test::file_string(dir_.file("ib")), 0, u"");
        infobase_ = made.query<IInfoBase>();
        ASSERT_TRUE(infobase_);
        infobase_->logIn(u"", u"");
        infobase_->openConfiguration();
        infobase_->openDatabase(0);
        run(u"CREATE TABLE Goods (FIELD N NUMERIC(5,0), FIELD Name STRING(20) VARYING NULL)");
        run(u"CREATE TABLE Sales (FIELD GoodsN NUMERIC(5,0), FIELD Amount NUMERIC(10,2), "
            u"FIELD Note STRING(20) VARYING)");
        run(u"INSERT INTO Goods (N, Name) VALUES ((1, \"Bolt\"), (2, \"Nut\"), (3, NULL))");
        run(u"INSERT INTO Sales (GoodsN, Amount, Note) VALUES ((1, 5, \"5\"\"% off\"), (2, 7.5, \"plain\"), "
            u"(3, 2, \"none\"), (4, 9, \"50\"\"%\"), (1, 12, \"big\"), (2, 0.5, \"small\"))");
        const core::TypeDomainPattern number(core::type_id_number);
        const core::TypeDomainPattern text = string_type(20);
        TestTableSources::state().tables = {
            korvane::testing::make_table_with_columns(
                u"Catalog.Goods", u"Goods", {},
                {make_data_column(column_setup(u"N", u"Н", u"N", number)),
                 make_data_column(column_setup(u"Name", u"Наименование", u"Name", text))}),
            korvane::testing::make_table_with_columns(
                u"Doc.Sales", u"Sales", {},
                {make_data_column(column_setup(u"GoodsN", u"ТоварН", u"GoodsN", number)),
                 make_data_column(column_setup(u"Amount", u"Сумма", u"Amount", number)),
                 make_data_column(column_setup(u"Note", u"Заметка", u"Note", text))})};
        infobase_->openObjectManager();
        service_->setCurrentInfoBase(infobase_.get());
    }
    void TearDown() override {
        query_ = nullptr;
        if (service_) service_->setCurrentInfoBase(nullptr);
        TestTableSources::state().clear();
        if (infobase_) {
            infobase_->closeObjectManager();
            infobase_->closeDatabase();
            infobase_->closeConfiguration();
        }
        infobase_ = nullptr;
        service_ = nullptr;
        StartedModuleTest::TearDown();
    }
    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        infobase_->database()->executeString(result, text);
        return result;
    }
    ExprNodeRef fieldRef(const core::wstring& name) {
        ExprNodeRef node(new FieldRefNode(name));
        node->check(*query_, nullptr, 0);
        return node;
    }

    // SELECT S.Amount, G.Name FROM Doc.Sales AS S LEFT JOIN Catalog.Goods AS G ON S.GoodsN = G.N
    // WHERE S.Amount BETWEEN 1 AND 10 AND (G.Name IS NULL OR S.Note LIKE "%""%%" ESCAPE """")
    // ORDER BY S.Amount DESC
    void buildModel(int32_t top) {
        auto process = core::current_process();
        auto made = process->createObject<IQuery>(CLSID_QueryTranslator);
        query_ = core::InterfacePtr<QueryTranslator>(static_cast<QueryTranslator*>(made.get()));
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
        query_->whereConditions() = {between,
                                     binary<OrNode>(unary<IsNullNode>(fieldRef(u"G.Name")), like)};
        query_->orderItems() = {order_entry(amount, true)};
        query_->assignFieldAliases();
        query_->assignSubfieldAliases();
    }
    core::wstring rows() {
        query_->buildSql();
        return first_result_rows(run(query_->statementText()).get());
    }

    infobase_test::TempDir dir_;
    core::InterfacePtr<IInfoBaseService> service_;
    core::InterfacePtr<IInfoBase> infobase_;
    core::InterfacePtr<QueryTranslator> query_;
};

TEST_F(SelectEndToEndTest, TheWrittenStatementRunsOnTheInfobase) {
    buildModel(-1);
    query_->buildSql();
    EXPECT_EQ(query_->statementText(),
              u"SELECT\nQ_000_T_001.Amount sf_1,\nQ_000_T_002.Name\nFROM\nSales Q_000_T_001 LEFT JOIN Goods Q_000_T_002 "
              u"ON (Q_000_T_001.GoodsN = Q_000_T_002.N)\nWHERE\n((Q_000_T_001.Amount >= 1) AND (Q_000_T_001.Amount <= 10))"
              u" AND (Q_000_T_002.Name IS NULL OR (Q_000_T_001.Note LIKE \"%\"\"%%\" ESCAPE \"\"\"\"))\n"
              u"ORDER BY\nsf_1 DESC\n");
    EXPECT_EQ(rows(), u"9|NULL;5|Bolt;2|NULL");
    buildModel(2);
    EXPECT_EQ(rows(), u"9|NULL;5|Bolt");
}

}  // namespace
}  // namespace korvane::query
