// Query texts with nested tables on a real file infobase, compiled and run: an empty table that
// stands for a nested table in the other part of a UNION, a subquery in FROM whose nested tables
// the outer query leaves alone (written without them, or as a constant when it has nothing else)
// or reads (refused by name), the lines of a nested table in the order asked, and a star over a
// source that reads a nested table. The engine SQL the compiler writes is compared whole, and
// the rows it gives.
#include <gtest/gtest.h>

#include "database/file_engine_test.h"
#include "fakes/test_table_source_provider.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/select_error.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

const core::GUID lines_goods_type = core::make_guid("{5D2B7A40-1C9E-4F63-8B21-7E0A3C6D9F01}");
const core::GUID lines_sales_type = core::make_guid("{5D2B7A40-1C9E-4F63-8B21-7E0A3C6D9F02}");

class NestedTableStatementsTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        for (const char16_t* statement : {
                 u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Price NUMERIC(10,2))",
                 u"CREATE TABLE Sales (FIELD ID REF SELF, FIELD Amount NUMERIC(10,2), "
                 u"TABLE Lines (FIELD Item REF(Goods) NULL, FIELD Qty NUMERIC(10,0)))",
                 u"INSERT INTO Goods (Price) VALUES ((1.5), (2.25))",
                 u"INSERT INTO Sales (Amount, Lines.(Qty)) VALUES ((10, ((3), (1))), (20, ()))",
             })
            run(statement);
        const core::TypeDomainPattern number(core::type_id_number);
        auto goodsKey =
            make_data_column(column_setup(u"Ref", u"Ссылка", u"ID", core::TypeDomainPattern(lines_goods_type)));
        auto salesKey =
            make_data_column(column_setup(u"Ref", u"Ссылка", u"ID", core::TypeDomainPattern(lines_sales_type)));
        TestTableSources::state().tables = {
            korvane::testing::make_table_with_columns(
                u"Goods", u"Goods", lines_goods_type,
                {goodsKey, make_data_column(column_setup(u"Price", u"Цена", u"Price", number))}, goodsKey.get()),
            korvane::testing::make_table_with_columns(
                u"Sales", u"Sales", lines_sales_type,
                {salesKey, make_data_column(column_setup(u"Amount", u"Сумма", u"Amount", number)),
                 korvane::testing::make_nested_table(
                     column_setup(u"Lines", u"Строки", u"Lines", {}),
                     {make_data_column(
                          column_setup(u"Item", u"Товар", u"Item", core::TypeDomainPattern(lines_goods_type))),
                      make_data_column(column_setup(u"Qty", u"Количество", u"Qty", number))})},
                salesKey.get()),
        };
    }
    void releaseTables() override {}
};

TEST_F(NestedTableStatementsTest, TheStatementsRunWithTheirNestedTables) {
    const struct {
        const char16_t* text;
        const char16_t* statement;
        const char16_t* rows;
    } cases[] = {
        // The empty table after the nested table, and before it: CONSTTABLE with one cell per
        // column.
        {u"SELECT S.Amount AS A, S.Lines.(Qty, Item) AS L FROM Sales AS S UNION ALL "
         u"SELECT G.Price, EMPTYTABLE.(a, b) FROM Goods AS G",
         u"SELECT\nQ_000_T_001.Amount Q_000_F_000,\nQ_000_T_001.Lines.(Q_000_T_001.Lines.Qty "
         u"Q_000_F_001_N000, "
         u"Q_000_T_001.Lines.Item Q_000_F_001_N001) Q_000_F_001\nFROM\nSales Q_000_T_001\nUNION "
         u"ALL\nSELECT\n"
         u"Q_001_T_001.Price,\nCONSTTABLE.(, )\nFROM\nGoods Q_001_T_001\n\n",
         u"10|[3|NULL;1|NULL];20|[];1.5|[];2.25|[]"},
        {u"SELECT G.Price AS A, EMPTYTABLE.(a, b) AS L FROM Goods AS G UNION ALL "
         u"SELECT S.Amount, S.Lines.(Qty, Item) FROM Sales AS S",
         u"SELECT\nQ_000_T_001.Price Q_000_F_000,\nCONSTTABLE.(Q_000_F_001_N000, Q_000_F_001_N001) "
         u"Q_000_F_001\nFROM\n"
         u"Goods Q_000_T_001\nUNION ALL\nSELECT\nQ_001_T_001.Amount,\n"
         u"Q_001_T_001.Lines.(Q_001_T_001.Lines.Qty, Q_001_T_001.Lines.Item)\nFROM\nSales "
         u"Q_001_T_001\n\n",
         u"1.5|[];2.25|[];10|[3|NULL;1|NULL];20|[]"},
        {u"SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S UNION ALL "
         u"SELECT G.Price, EMPTYTABLE.(a) FROM Goods AS G",
         u"SELECT\nQ_000_T_001.Amount Q_000_F_000,\nQ_000_T_001.Lines.(Q_000_T_001.Lines.Qty "
         u"Q_000_F_001_N000) "
         u"Q_000_F_001\nFROM\nSales Q_000_T_001\nUNION "
         u"ALL\nSELECT\nQ_001_T_001.Price,\nCONSTTABLE.()\nFROM\n"
         u"Goods Q_001_T_001\n\n",
         u"10|[3;1];20|[];1.5|[];2.25|[]"},
        {u"SELECT G.Price AS A, EMPTYTABLE.(a) AS L FROM Goods AS G UNION ALL "
         u"SELECT S.Amount, S.Lines.(Qty) FROM Sales AS S",
         u"SELECT\nQ_000_T_001.Price Q_000_F_000,\nCONSTTABLE.(Q_000_F_001_N000) "
         u"Q_000_F_001\nFROM\nGoods Q_000_T_001\n"
         u"UNION "
         u"ALL\nSELECT\nQ_001_T_001.Amount,\nQ_001_T_001.Lines.(Q_001_T_001.Lines.Qty)\nFROM\n"
         u"Sales Q_001_T_001\n\n",
         u"1.5|[];2.25|[];10|[3;1];20|[]"},
        // A subquery in FROM leaves out the nested tables that the outer query cannot read.
        {u"SELECT Q.A AS A FROM (SELECT S.Amount AS A, S.Lines AS L FROM Sales AS S) AS Q",
         u"SELECT\nQ_000_T_001.Q_001_F_000\nFROM\n(SELECT\nQ_001_T_001.Amount "
         u"Q_001_F_000\nFROM\nSales Q_001_T_001\n) "
         u"Q_000_T_001\n",
         u"10;20"},
        {u"SELECT Q.A AS A FROM (SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S UNION "
         u"ALL "
         u"SELECT G.Price, EMPTYTABLE.(a) FROM Goods AS G) AS Q",
         u"SELECT\nQ_000_T_001.Q_002_F_000\nFROM\n(SELECT\nQ_002_T_001.Amount "
         u"Q_002_F_000\nFROM\nSales Q_002_T_001\n"
         u"UNION ALL\nSELECT\nQ_001_T_001.Price\nFROM\nGoods Q_001_T_001\n\n) Q_000_T_001\n",
         u"10;20;1.5;2.25"},
    };
    for (const auto& c : cases) {
        const core::wstring statement = statementOf(c.text);
        EXPECT_EQ(statement, c.statement) << core::to_utf8(c.text);
        EXPECT_EQ(first_result_rows(run(statement).get()), c.rows) << core::to_utf8(c.text);
    }
}

// A line's field in ORDER BY is written as its expression, which the database component orders
// at the nested table's own level; a star over a source that reads a nested table writes the
// nested table's columns; a subquery whose items are all nested tables writes a constant for them.
TEST_F(NestedTableStatementsTest, OrderedLinesStarsAndSubqueriesOfNestedTablesRun) {
    const struct {
        const char16_t* text;
        const char16_t* statement;
        const char16_t* rows;
    } cases[] = {
        {u"SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S ORDER BY S.Lines.Qty, A DESC",
         u"SELECT\nQ_000_T_001.Amount sf_1,\nQ_000_T_001.Lines.(Q_000_T_001.Lines.Qty "
         u"sf_2)\nFROM\nSales "
         u"Q_000_T_001\nORDER BY\nsf_1 DESC,\nQ_000_T_001.Lines.Qty\n",
         u"20|[];10|[1;3]"},
        {u"SELECT S.Amount AS A, S.Lines.Qty AS L FROM Sales AS S ORDER BY S.Lines.Qty DESC",
         u"SELECT\nQ_000_T_001.Amount,\nQ_000_T_001.Lines.(Q_000_T_001.Lines.Qty "
         u"sf_1)\nFROM\nSales "
         u"Q_000_T_001\nORDER BY\nQ_000_T_001.Lines.Qty DESC\n",
         u"10|[3;1];20|[]"},
        {u"SELECT S.Amount AS A, S.Lines.(Qty) AS L FROM Sales AS S UNION ALL "
         u"SELECT G.Price, EMPTYTABLE.(a) FROM Goods AS G ORDER BY A, S.Lines.Qty",
         u"SELECT\nQ_000_T_001.Amount Q_000_F_000,\nQ_000_T_001.Lines.(Q_000_T_001.Lines.Qty "
         u"Q_000_F_001_N000) "
         u"Q_000_F_001\nFROM\nSales Q_000_T_001\nUNION "
         u"ALL\nSELECT\nQ_001_T_001.Price,\nCONSTTABLE.()\nFROM\n"
         u"Goods Q_001_T_001\n\nORDER BY\nQ_000_F_000,\nQ_000_T_001.Lines.Qty\n",
         u"1.5|[];2.25|[];10|[1;3];20|[]"},
        // A column of the set named in ORDER BY by its own name.
        {u"SELECT S.Amount AS A, S.Lines.(Qty AS N) AS L FROM Sales AS S ORDER BY N, A",
         u"SELECT\nQ_000_T_001.Amount sf_1,\nQ_000_T_001.Lines.(Q_000_T_001.Lines.Qty "
         u"sf_2)\nFROM\nSales "
         u"Q_000_T_001\nORDER BY\nsf_1,\nQ_000_T_001.Lines.Qty\n",
         u"10|[1;3];20|[]"},
        {u"SELECT * FROM Sales.Lines AS L",
         u"SELECT\nQ_000_T_001.Item,\nQ_000_T_001.Qty\nFROM\nSales.Lines Q_000_T_001\n", u"NULL|3;NULL|1"},
        {u"SELECT L.*, L.Qty * 2 AS D FROM Sales.Lines AS L WHERE L.Qty > 1",
         u"SELECT\nQ_000_T_001.Item,\nQ_000_T_001.Qty,\nQ_000_T_001.Qty * 2\nFROM\nSales.Lines "
         u"Q_000_T_001\nWHERE\n(Q_000_T_001.Qty > 1)\n",
         u"NULL|3|6"},
        {u"SELECT 1 AS X FROM (SELECT S.Lines AS L FROM Sales AS S) AS Q",
         u"SELECT\n1\nFROM\n(SELECT\n0\nFROM\nSales Q_001_T_001\n) Q_000_T_001\n", u"1;1"},
        {u"SELECT COUNT(*) AS N FROM (SELECT S.Lines.(Qty) AS L FROM Sales AS S UNION ALL "
         u"SELECT EMPTYTABLE.(a) FROM Goods AS G) AS Q",
         u"SELECT\nCOUNT(*)\nFROM\n(SELECT\n0\nFROM\nSales Q_002_T_001\nUNION "
         u"ALL\nSELECT\n0\nFROM\nGoods "
         u"Q_001_T_001\n\n) Q_000_T_001\n",
         u"4"},
    };
    for (const auto& c : cases) {
        const core::wstring statement = statementOf(c.text);
        EXPECT_EQ(statement, c.statement) << core::to_utf8(c.text);
        EXPECT_EQ(first_result_rows(run(statement).get()), c.rows) << core::to_utf8(c.text);
    }
}

// A nested table read through a subquery in FROM is refused by its name before anything is
// written: the subquery is one statement, which holds no nested table.
TEST_F(NestedTableStatementsTest, ANestedTableReadThroughASubqueryIsRefusedByName) {
    for (const char16_t* text : {
             u"SELECT Q.L AS L FROM (SELECT S.Lines AS L FROM Sales AS S) AS Q",
             u"SELECT * FROM (SELECT S.Amount AS Amt, S.Lines AS L FROM Sales AS S) AS Q",
             u"SELECT Q.L.Qty AS N FROM (SELECT S.Lines AS L FROM Sales AS S) AS Q",
             u"SELECT Q.L.(Qty) AS N FROM (SELECT S.Lines AS L FROM Sales AS S) AS Q",
             u"SELECT Q.A AS A FROM (SELECT S.Amount AS A, S.Lines AS L FROM Sales AS S) AS Q "
             u"WHERE Q.L.Qty > 1",
         }) {
        const auto [code, error] = query_test::select_error([&] { compiled(text); });
        EXPECT_EQ(code, 32) << core::to_utf8(text);
        EXPECT_EQ(error, select_error_text(32, u"Q.L")) << core::to_utf8(text);
    }
}

}  // namespace
}  // namespace korvane::query
