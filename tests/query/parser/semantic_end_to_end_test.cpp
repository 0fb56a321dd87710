// End to end on a real file infobase: a query with a join, a parameter, grouping, ordering by an
// unselected expression and AUTOORDER, written once in English and once in Russian, is compiled
// (not run), its engine SQL written, and the database component runs both statements to the same
// rows.
#include <gtest/gtest.h>

#include "database/file_engine_test.h"
#include "fakes/test_table_source_provider.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/parser/query_model_support.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

class SemanticEndToEndTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Groups (FIELD N NUMERIC(5,0), FIELD Title STRING(20) VARYING)");
        run(u"CREATE TABLE Goods (FIELD N NUMERIC(5,0), FIELD Name STRING(20) VARYING, FIELD GroupN NUMERIC(5,0))");
        run(u"CREATE TABLE Sales (FIELD GoodsN NUMERIC(5,0), FIELD Amount NUMERIC(10,2))");
        run(u"INSERT INTO Groups (N, Title) VALUES ((1, \"Metal\"), (2, \"Wood\"))");
        run(u"INSERT INTO Goods (N, Name, GroupN) VALUES ((1, \"Bolt\", 1), (2, \"Nut\", 1), (3, \"Plank\", 2))");
        run(u"INSERT INTO Sales (GoodsN, Amount) VALUES ((1, 5), (2, 7.5), (3, 2), (1, 12), (2, 0.5), (3, 4))");
        const core::TypeDomainPattern number(core::type_id_number);
        const core::TypeDomainPattern text = fixtures_string(20);
        auto column = [](const char16_t* english, const char16_t* russian, const core::TypeDomainPattern& type) {
            return make_data_column(column_setup(english, russian, english, type));
        };
        TestTableSources::state().tables = {
            korvane::testing::make_table_with_columns(u"Catalog.Groups", u"Groups", {},
                                                      {column(u"N", u"Н", number), column(u"Title", u"Название", text)},
                                                      nullptr, nullptr, u"Справочник.Группы"),
            korvane::testing::make_table_with_columns(
                u"Catalog.Goods", u"Goods", {},
                {column(u"N", u"Н", number), column(u"Name", u"Наименование", text),
                 column(u"GroupN", u"ГруппаН", number)},
                nullptr, nullptr, u"Справочник.Товары"),
            korvane::testing::make_table_with_columns(
                u"Doc.Sales", u"Sales", {}, {column(u"GoodsN", u"ТоварН", number), column(u"Amount", u"Сумма", number)},
                nullptr, nullptr, u"Документ.Продажи")};
    }
    void releaseTables() override {}

    static core::TypeDomainPattern fixtures_string(uint32_t length) {
        core::TypeDomainPattern type(core::type_id_string);
        type.setStringQualifiers(core::StringQualifiers(length, false));
        return type;
    }

    // The rows the compiled text's statement returns.
    core::wstring compiledRows(const core::wstring& text, core::wstring* statement = nullptr) {
        auto query = newQuery();
        query->setText(text);
        query->setParameter(u"Least", core::Value(core::Numeric(1)));
        query->compileText(CompileArgs{});
        EXPECT_EQ(query->visibleItemCount(), 2);
        query->buildSql();
        if (statement) *statement = query->statementText();
        return first_result_rows(run(query->statementText()).get());
    }
};

TEST_F(SemanticEndToEndTest, EnglishAndRussianTextsGiveTheSameRows) {
    core::wstring english;
    const core::wstring rows = compiledRows(
        u"SELECT Gr.Title, SUM(S.Amount) AS Total "
        u"FROM Doc.Sales AS S INNER JOIN Catalog.Goods AS G ON S.GoodsN = G.N "
        u"INNER JOIN Catalog.Groups AS Gr ON G.GroupN = Gr.N "
        u"WHERE S.Amount > &Least GROUP BY Gr.Title, Gr.N ORDER BY Gr.N DESC AUTOORDER",
        &english);
    EXPECT_EQ(rows, u"Wood|6|2;Metal|24.5|1");
    EXPECT_EQ(english,
              u"SELECT\nQ_000_T_003.Title,\nSUM(Q_000_T_001.Amount),\nQ_000_T_003.N sf_1\nFROM\n"
              u"Sales Q_000_T_001 INNER JOIN Goods Q_000_T_002 ON (Q_000_T_001.GoodsN = Q_000_T_002.N) "
              u"INNER JOIN Groups Q_000_T_003 ON (Q_000_T_002.GroupN = Q_000_T_003.N)\nWHERE\n"
              u"(Q_000_T_001.Amount > 1)\nGROUP BY\nQ_000_T_003.Title,\nQ_000_T_003.N\nORDER BY\nsf_1 DESC\n");
    const core::wstring russian = compiledRows(
        u"ВЫБРАТЬ Гр.Название, СУММА(П.Сумма) КАК Итого "
        u"ИЗ Документ.Продажи КАК П ВНУТРЕННЕЕ СОЕДИНЕНИЕ Справочник.Товары КАК Т ПО П.ТоварН = Т.Н "
        u"ВНУТРЕННЕЕ СОЕДИНЕНИЕ Справочник.Группы КАК Гр ПО Т.ГруппаН = Гр.Н "
        u"ГДЕ П.Сумма > &Least СГРУППИРОВАТЬ ПО Гр.Название, Гр.Н УПОРЯДОЧИТЬ ПО Гр.Н УБЫВ АВТОУПОРЯДОЧИВАНИЕ");
    EXPECT_EQ(russian, rows);
}

// GROUP BY entries that equal an earlier one are written once; equal means the same operators over
// the same fields of the same source and equal constants (1 and 1.0, a parameter holding 1), and
// strings compare with their case. The select item is found among the groupings either way, and
// each entry is written as the select item of its expression is (a chain without its bracket), so
// that the database component matches the two and runs the statement.
TEST_F(SemanticEndToEndTest, RepeatedGroupingsAreWrittenOnce) {
    struct Case {
        const char16_t* item;
        const char16_t* groups;
        const char16_t* writtenItem;    // the select item in the statement
        const char16_t* writtenGroups;  // the statement's GROUP BY entries
        const char16_t* rows;
    };
    const Case cases[] = {
        {u"G.N + 1", u"G.N + 1, G.N + 1.0, G.N + 2, G.N + 1.00", u"Q_000_T_002.N + 1",
         u"Q_000_T_002.N + 1,\nQ_000_T_002.N + 2", u"2|17;3|8;4|6"},
        {u"G.N + 1", u"G.N + &Least, G.N + 1, S.GoodsN + 1", u"Q_000_T_002.N + 1",
         u"Q_000_T_002.N + 1,\nQ_000_T_001.GoodsN + 1", u"2|17;3|8;4|6"},
        {u"G.Name + \"a\"", u"G.Name + \"a\", G.Name + \"A\", G.Name + \"a\"", u"Q_000_T_002.Name + \"a\"",
         u"Q_000_T_002.Name + \"a\",\nQ_000_T_002.Name + \"A\"", u"Bolta|17;Nuta|8;Planka|6"},
        {u"-(G.N * 2)", u"-(G.N * 2), -(G.N * 3), -(G.N * 2), G.N", u"-((Q_000_T_002.N * 2))",
         u"-((Q_000_T_002.N * 2)),\n-((Q_000_T_002.N * 3)),\nQ_000_T_002.N", u"-6|6;-4|8;-2|17"},
    };
    for (const Case& c : cases) {
        auto query = newQuery();
        query->setText(u"SELECT " + core::wstring(c.item) +
                       u" AS K, SUM(S.Amount) AS Total FROM Doc.Sales AS S INNER JOIN Catalog.Goods AS G "
                       u"ON S.GoodsN = G.N GROUP BY " +
                       c.groups + u" ORDER BY K");
        query->setParameter(u"Least", core::Value(core::Numeric(1)));
        query->compileText(CompileArgs{});
        query->buildSql();
        const core::wstring& statement = query->statementText();
        EXPECT_EQ(statement, u"SELECT\n" + core::wstring(c.writtenItem) +
                                 u" sf_1,\nSUM(Q_000_T_001.Amount)\nFROM\nSales Q_000_T_001 INNER JOIN Goods "
                                 u"Q_000_T_002 ON (Q_000_T_001.GoodsN = Q_000_T_002.N)\nGROUP BY\n" +
                                 c.writtenGroups + u"\nORDER BY\nsf_1\n")
            << core::to_utf8(c.groups);
        EXPECT_EQ(first_result_rows(run(statement).get()), c.rows) << core::to_utf8(c.groups);
    }
}

}  // namespace
}  // namespace korvane::query
