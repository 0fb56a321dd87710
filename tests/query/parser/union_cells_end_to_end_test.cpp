// UNION without ALL over values of several kinds on a real file infobase: the query compiler
// writes such a value as one cell per kind in every part, so that the engine compares plain cells
// and removes the repeated rows, and the result reads the cells back as one value.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "database/file_engine_test.h"
#include "fakes/test_table_source_provider.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/field_fixtures.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

const core::GUID union_goods_type = core::make_guid("{7B2F3D41-5C8E-4F2A-A013-9D4E6B8C2F01}");
const core::GUID union_services_type = core::make_guid("{7B2F3D41-5C8E-4F2A-A013-9D4E6B8C2F02}");

class UnionCellsEndToEndTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        for (const char16_t* statement : {
                 u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING)",
                 u"CREATE TABLE Services (FIELD ID REF SELF, FIELD Name STRING(20) VARYING)",
                 u"CREATE TABLE Orders (FIELD N NUMERIC(5,0), FIELD Party REF ANY NULL, FIELD AmountKind NUMERIC(5,0), "
                 u"FIELD AmountValue NUMERIC(10,2), FIELD Mixed (NUMERIC(10,2), STRING(10)) NULL)",
                 u"INSERT INTO Goods (Name) VALUES ((\"Bolt\"), (\"Nut\"))",
                 u"INSERT INTO Services (Name) VALUES ((\"Repair\"))",
                 u"INSERT INTO Orders (N, Party, AmountKind, AmountValue, Mixed) VALUES (SELECT 1, X.ID, 1, 5, 5 FROM "
                 u"Goods X WHERE X.Name = \"Bolt\")",
                 u"INSERT INTO Orders (N, Party, AmountKind, AmountValue, Mixed) VALUES (SELECT 2, X.ID, 2, 7, \"5\" "
                 u"FROM Services X)",
                 u"INSERT INTO Orders (N, Party, AmountKind, AmountValue, Mixed) VALUES (SELECT 3, X.ID, 1, 5, 5 FROM "
                 u"Goods X WHERE X.Name = \"Nut\")",
             })
            run(statement);
        const core::TypeDomainPattern number(core::type_id_number);
        core::TypeDomainPattern mixed({core::type_id_number, core::type_id_string});
        mixed.setStringQualifiers(core::StringQualifiers(10, false));
        auto goodsKey =
            make_data_column(column_setup(u"Ref", u"Ссылка", u"ID", core::TypeDomainPattern(union_goods_type)));
        auto servicesKey =
            make_data_column(column_setup(u"Ref", u"Ссылка", u"ID", core::TypeDomainPattern(union_services_type)));
        TestTableSources::state().tables = {
            korvane::testing::make_table_with_columns(
                u"Catalog.Goods", u"Goods", union_goods_type,
                {goodsKey,
                 make_data_column(column_setup(u"Name", u"Наименование", u"Name", fixtures::string_type(20)))},
                goodsKey.get()),
            korvane::testing::make_table_with_columns(
                u"Catalog.Services", u"Services", union_services_type,
                {servicesKey,
                 make_data_column(column_setup(u"Name", u"Наименование", u"Name", fixtures::string_type(20)))},
                servicesKey.get()),
            korvane::testing::make_table_with_columns(
                u"Doc.Orders", u"Orders", {},
                {make_data_column(column_setup(u"N", u"Н", u"N", number)),
                 make_data_column(column_setup(u"Party", u"Сторона", u"Party",
                                               core::TypeDomainPattern({union_goods_type, union_services_type}))),
                 make_data_column(column_setup(u"Mixed", u"Смесь", u"Mixed", mixed)),
                 korvane::testing::make_composite_value(
                     column_setup(u"Amount", u"Сумма", u"Amount", number),
                     {make_data_column(column_setup(u"Kind", u"Вид", u"AmountKind", number)),
                      make_data_column(column_setup(u"Value", u"Значение", u"AmountValue", number))})}),
        };
    }
    void releaseTables() override {}

    // The first column of every row run through the script face: "text (type)" in text order.
    core::wstring executedValues(const core::wstring& text) {
        auto query = newQuery();
        auto context = query.query<core::IContext>();
        EXPECT_TRUE(context->setPropVal(query_text, core::Value(text)));
        auto result = context_of(call(*context, query_execute));
        if (!result) return u"<none>";
        auto selection = context_of(call(*result, u"Choose"));
        std::vector<core::wstring> values;
        while (*core::Value(call(*selection, u"Next")).getBoolean()) {
            const core::Value value(call(*selection, u"Get", {core::Value(0)}));
            values.push_back(value.toText() + u" (" + type_name(value) + u")");
        }
        std::sort(values.begin(), values.end());
        core::wstring out;
        for (const core::wstring& value : values) out += (out.empty() ? u"" : u"|") + value;
        return out;
    }
    static core::wstring type_name(const core::Value& value) {
        switch (value.typeCode()) {
            case core::Type::Null: return u"Null";
            case core::Type::Number: return u"Number";
            case core::Type::String: return u"String";
            default: return u"other";
        }
    }
    // The table numbers of the references the statement of a text gives, in order.
    core::wstring tablesOf(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> batch = run(statementOf(text)), rows;
        EXPECT_TRUE(batch && batch->next() && batch->getTable(0, rows) && rows);
        std::vector<uint32_t> numbers;
        while (rows && rows->next()) {
            TableRecordRef ref;
            EXPECT_TRUE(rows->getReference(0, ref));
            numbers.push_back(ref.tableNumber);
        }
        std::sort(numbers.begin(), numbers.end());
        core::wstring out;
        for (uint32_t number : numbers) out += (out.empty() ? u"" : u"|") + core::decimal(number);
        return out;
    }
};

// The values of the first column of every row, as a script reads them, in text order (a UNION
// without ORDER BY gives its rows in the engine's order).
TEST_F(UnionCellsEndToEndTest, AValueOfSeveralKindsIsUnitedKindByKind) {
    const struct {
        const char16_t* text;
        const char16_t* statement;
        const char16_t* values;
    } cases[] = {
        // the same value of two kinds in both parts: the repeated rows go
        {u"SELECT O.Mixed AS M FROM Doc.Orders AS O UNION SELECT O.Mixed FROM Doc.Orders AS O",
         u"SELECT\nCAST(Q_000_T_001.Mixed AS NUMERIC) Q_000_F_000_00, CAST(Q_000_T_001.Mixed AS STRING(10) VARYING) "
         u"Q_000_F_000_01\nFROM\nOrders Q_000_T_001\nUNION\nSELECT\nCAST(Q_001_T_001.Mixed AS NUMERIC), "
         u"CAST(Q_001_T_001.Mixed AS STRING(10) VARYING)\nFROM\nOrders Q_001_T_001\n\n",
         u"5          (String)|5 (Number)"},
        // against NULL in the other part
        {u"SELECT O.Mixed AS M FROM Doc.Orders AS O UNION SELECT NULL FROM Doc.Orders AS O",
         u"SELECT\nCAST(Q_000_T_001.Mixed AS NUMERIC) Q_000_F_000_00, CAST(Q_000_T_001.Mixed AS STRING(10) VARYING) "
         u"Q_000_F_000_01\nFROM\nOrders Q_000_T_001\nUNION\nSELECT\nCAST(NULL AS NUMERIC), CAST(NULL AS STRING(10) "
         u"VARYING)"
         u"\nFROM\nOrders Q_001_T_001\n\n",
         u" (Null)|5          (String)|5 (Number)"},
        // against a number: the number 5 of both parts is one row, the string "5" another
        {u"SELECT O.Mixed AS M FROM Doc.Orders AS O UNION SELECT O.N FROM Doc.Orders AS O",
         u"SELECT\nCAST(Q_000_T_001.Mixed AS NUMERIC) Q_000_F_000_00, CAST(Q_000_T_001.Mixed AS STRING(10) VARYING) "
         u"Q_000_F_000_01\nFROM\nOrders Q_000_T_001\nUNION\nSELECT\nQ_001_T_001.N, CAST(NULL AS STRING(10) "
         u"VARYING)\nFROM\n"
         u"Orders Q_001_T_001\n\n",
         u"1 (Number)|2 (Number)|3 (Number)|5          (String)|5 (Number)"},
        // a number in one part and a string in the other: a value of two kinds for the union
        {u"SELECT O.N AS M FROM Doc.Orders AS O WHERE O.N < 3 UNION SELECT G.Name FROM Catalog.Goods AS G",
         u"SELECT\nQ_000_T_001.N Q_000_F_000_00, CAST(NULL AS STRING(20) VARYING) Q_000_F_000_01\nFROM\nOrders "
         u"Q_000_T_001\n"
         u"WHERE\n(Q_000_T_001.N < 3)\nUNION\nSELECT\nCAST(NULL AS NUMERIC), Q_001_T_001.Name\nFROM\nGoods "
         u"Q_001_T_001\n\n",
         u"1 (Number)|2 (Number)|Bolt (String)|Nut (String)"},
        // UNION ALL compares nothing: the value is written whole
        {u"SELECT O.Mixed AS M FROM Doc.Orders AS O UNION ALL SELECT O.Mixed FROM Doc.Orders AS O",
         u"SELECT\nQ_000_T_001.Mixed Q_000_F_000\nFROM\nOrders Q_000_T_001\nUNION "
         u"ALL\nSELECT\nQ_001_T_001.Mixed\nFROM\n"
         u"Orders Q_001_T_001\n\n",
         u"5          (String)|5          (String)|5 (Number)|5 (Number)|5 (Number)|5 (Number)"},
        // UNION ALL against NULL: the value stays whole, NULL takes its storage columns
        {u"SELECT O.Mixed AS M FROM Doc.Orders AS O UNION ALL SELECT NULL FROM Doc.Orders AS O",
         u"SELECT\nQ_000_T_001.Mixed Q_000_F_000\nFROM\nOrders Q_000_T_001\nUNION ALL\nSELECT\n"
         u"CAST(NULL AS (NUMERIC, STRING(10) VARYING))\nFROM\nOrders Q_001_T_001\n\n",
         u" (Null)| (Null)| (Null)|5          (String)|5 (Number)|5 (Number)"},
        // UNION ALL of a number and a string: both parts CAST to a value of the two kinds
        {u"SELECT O.N AS M FROM Doc.Orders AS O WHERE O.N < 3 UNION ALL SELECT G.Name FROM Catalog.Goods AS G",
         u"SELECT\nCAST(Q_000_T_001.N AS (NUMERIC, STRING(20) VARYING)) Q_000_F_000\nFROM\nOrders Q_000_T_001\nWHERE\n"
         u"(Q_000_T_001.N < 3)\nUNION ALL\nSELECT\nCAST(Q_001_T_001.Name AS (NUMERIC, STRING(20) VARYING))\nFROM\n"
         u"Goods Q_001_T_001\n\n",
         u"1 (Number)|2 (Number)|Bolt (String)|Nut (String)"},
        // a reference to one of two catalogs against NULL: both written as a reference to any table
        {u"SELECT O.Party AS P FROM Doc.Orders AS O UNION SELECT NULL FROM Doc.Orders AS O",
         u"SELECT\nCAST(Q_000_T_001.Party AS REF(ANY)) Q_000_F_000\nFROM\nOrders Q_000_T_001\nUNION\nSELECT\n"
         u"CAST(NULL AS REF(ANY))\nFROM\nOrders Q_001_T_001\n\n",
         nullptr},
        // references to two catalogs: one kind, written whole; the engine keeps each row's table
        {u"SELECT G.Ref AS P FROM Catalog.Goods AS G UNION SELECT S.Ref FROM Catalog.Services AS S",
         u"SELECT\nQ_000_T_001.ID Q_000_F_000\nFROM\nGoods Q_000_T_001\nUNION\nSELECT\nQ_001_T_001.ID\nFROM\n"
         u"Services Q_001_T_001\n\n",
         nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statementOf(c.text), c.statement) << core::to_utf8(c.text);
        if (c.values) {
            EXPECT_EQ(executedValues(c.text), c.values) << core::to_utf8(c.text);
        }
    }
    // A reference to one of two catalogs against a reference to one, with and without ALL.
    EXPECT_EQ(statementOf(u"SELECT O.Party AS P FROM Doc.Orders AS O UNION ALL SELECT G.Ref FROM Catalog.Goods AS G"),
              u"SELECT\nCAST(Q_000_T_001.Party AS REF(ANY)) Q_000_F_000\nFROM\nOrders Q_000_T_001\nUNION ALL\nSELECT\n"
              u"CAST(Q_001_T_001.ID AS REF(ANY))\nFROM\nGoods Q_001_T_001\n\n");
    EXPECT_EQ(tablesOf(u"SELECT O.Party AS P FROM Doc.Orders AS O UNION ALL SELECT G.Ref FROM Catalog.Goods AS G"),
              u"1|1|1|1|2");
    EXPECT_EQ(tablesOf(u"SELECT O.Party AS P FROM Doc.Orders AS O UNION SELECT G.Ref FROM Catalog.Goods AS G"),
              u"1|1|2");
    // The references keep their tables: two goods and one service, none repeated.
    EXPECT_EQ(tablesOf(u"SELECT G.Ref AS P FROM Catalog.Goods AS G UNION SELECT S.Ref FROM Catalog.Services AS S "
                       u"UNION SELECT O.Party FROM Doc.Orders AS O"),
              u"1|1|2");
}

}  // namespace
}  // namespace korvane::query
