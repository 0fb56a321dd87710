// Field references on a real file infobase: tables made with engine SQL and described by the
// data-access layer's descriptors (handed out by the test provider through the object manager);
// a reference path over two tables and the columns of a nested table resolve, write their engine
// SQL, and a hand-written SELECT around them returns the referenced names and the nested rows;
// a nested table's star names the columns it takes.
#include <gtest/gtest.h>

#include "fakes/test_table_source_provider.h"
#include "infobase/infobase_test_support.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/query.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/field_ref_node.h"

namespace korvane::query {
namespace {

using korvane::testing::TestTableSources;

// Each id is given to one table's descriptor below, and the first two are repeated in the type
// list of Main's column Ref. That shared id is what lets a path through Ref be followed into Named
// or Coded, so an id changed in one place only would break the link. main_type is in no column's
// type list.
const core::GUID named_type = core::make_guid("{3E9D1F20-5B7C-4A86-9E21-0C4B6D8F1B01}");
const core::GUID coded_type = core::make_guid("{3E9D1F20-5B7C-4A86-9E21-0C4B6D8F1B02}");
const core::GUID main_type = core::make_guid("{3E9D1F20-5B7C-4A86-9E21-0C4B6D8F1B03}");

// The fixture describes the same tables twice, once in engine SQL and once as descriptors, and the
// two have to agree. A field renamed in a CREATE TABLE needs the same change in the last name of
// its column_setup, since that is the name the emitted SQL carries.
class QueryPathsEndToEnd : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        // The order matters: the rows of Main take their links by selecting from Named and Coded,
        // which must hold their rows by then. Main ends with N=1 linked to "apple", N=2 linked to
        // "c1", and N=3 with no link but two rows in Items.
        for (const char16_t* statement : {
                 u"CREATE TABLE Named (FIELD ID REF SELF, FIELD Name STRING(10) VARYING)",
                 u"CREATE TABLE Coded (FIELD ID REF SELF, FIELD Code STRING(5))",
                 u"CREATE TABLE Main (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD Link REF ANY NULL, "
                 u"TABLE Items (FIELD Qty NUMERIC(10,0), FIELD Price NUMERIC(10,2), FIELD AmountKind NUMERIC(5,0), "
                 u"FIELD AmountValue NUMERIC(10,2), FIELD TagPart NUMERIC(5,0)))",
                 u"INSERT INTO Named (Name) VALUES (\"apple\")",
                 u"INSERT INTO Coded (Code) VALUES (\"c1\")",
                 u"INSERT INTO Main (N, Link) VALUES (SELECT 1, X.ID FROM Named X)",
                 u"INSERT INTO Main (N, Link) VALUES (SELECT 2, X.ID FROM Coded X)",
                 u"INSERT INTO Main (N, Items.(Qty, Price)) VALUES (3, ((5, 1.5), (6, 2)))",
             })
            run(statement);
        using korvane::testing::column_setup;
        using korvane::testing::make_data_column;
        // column_setup takes the English name, the Russian name and the engine's field name, in
        // that order.
        named_ = korvane::testing::make_table_with_columns(
            u"Named", u"Named", named_type,
            {make_data_column(column_setup(u"Name", u"Наименование", u"Name", string_type(10)))});
        coded_ = korvane::testing::make_table_with_columns(
            u"Coded", u"Coded", coded_type, {make_data_column(column_setup(u"Code", u"Код", u"Code", string_type(5)))});
        // Ref is the name a query uses and Link the field it is stored in, so T.Ref in query text
        // becomes .Link in SQL. Amount has no field of its own: its parts Kind and Value are
        // stored in AmountKind and AmountValue.
        main_ = korvane::testing::make_table_with_columns(
            u"Main", u"Main", main_type,
            {make_data_column(column_setup(u"N", u"Н", u"N", core::TypeDomainPattern(core::type_id_number))),
             make_data_column(
                 column_setup(u"Ref", u"Ссылка", u"Link", core::TypeDomainPattern({named_type, coded_type}))),
             korvane::testing::make_nested_table(
                 column_setup(u"Items", u"Товары", u"Items", {}),
                 {make_data_column(
                      column_setup(u"Qty", u"Количество", u"Qty", core::TypeDomainPattern(core::type_id_number))),
                  make_data_column(
                      column_setup(u"Price", u"Цена", u"Price", core::TypeDomainPattern(core::type_id_number))),
                  // a value in part columns with named parts, and one whose part has no name
                  korvane::testing::make_composite_value(
                      column_setup(u"Amount", u"Сумма", u"Amount", core::TypeDomainPattern(core::type_id_number)),
                      {make_data_column(
                           column_setup(u"Kind", u"Вид", u"AmountKind", core::TypeDomainPattern(core::type_id_number))),
                       make_data_column(column_setup(u"Value", u"Значение", u"AmountValue",
                                                     core::TypeDomainPattern(core::type_id_number)))}),
                  korvane::testing::make_composite_value(
                      column_setup(u"Tag", u"Метка", u"Tag", core::TypeDomainPattern(core::type_id_number)),
                      {make_data_column(
                          column_setup(u"", u"", u"TagPart", core::TypeDomainPattern(core::type_id_number)))})})});
        // A query compiled from text finds Main by name through this list. The first test instead
        // puts main_ into its source by hand.
        TestTableSources::state().tables = {named_, coded_, main_};
    }
    // Drops the references the fixture itself holds; the list given to the provider is not touched
    // here.
    void releaseTables() override { named_ = coded_ = main_ = nullptr; }

    static core::TypeDomainPattern string_type(uint32_t length) {
        core::TypeDomainPattern type(core::type_id_string);
        type.setStringQualifiers(core::StringQualifiers(length, false));
        return type;
    }

    // The cells of the rows: numbers and strings as text, NULL, nested tables as [rows].
    static core::wstring cells(IRecordReader& rows) {
        // Cells are joined by "|" and rows by ";", so the rows (5, 1.5) and (6, 2) give
        // "5|1.5;6|2". The row separator is written only once there is some text before it.
        core::wstring out;
        while (rows.next()) {
            if (!out.empty()) out += u";";
            for (int32_t c = 0; c < rows.columnCount(); ++c) {
                if (c > 0) out += u"|";
                core::wstring text;
                core::Numeric number;
                core::InterfacePtr<IRecordReader> nested;
                // A nested table is tried first and printed by a recursive call, so one without
                // rows gives "[]". A cell that none of the three readers takes is printed as NULL,
                // whatever its type.
                if (rows.getTable(c, nested) && nested) out += u"[" + cells(*nested) + u"]";
                else if (rows.getString(c, text)) out += text;
                else if (rows.getNumeric(c, number)) out += number.toString();
                else out += u"NULL";
            }
        }
        return out;
    }

    core::InterfacePtr<ITableSource> named_, coded_, main_;
};

// The source and the nodes are built by hand rather than parsed, so the test covers resolving and
// SQL writing alone and then proves the SQL by running it.
TEST_F(QueryPathsEndToEnd, APathAndANestedTableRunInTheInfobase) {
    auto query = newQuery();
    ASSERT_TRUE(query);
    auto source = std::make_shared<QuerySource>(u"Main", u"T", true);
    source->table = main_;
    // Normally not visible in query text, this alias is fixed here because the expected SQL and
    // the hand-written FROM below both spell it out; all three must stay the same.
    source->sqlAlias = u"Q_000_T_001";
    query->sources().push_back(source);

    ExprNodeRef name(new FieldRefNode(u"T.Ref.Name"));
    // Resolves the path against the query's sources, so the source has to be pushed before this
    // and the SQL written after it.
    name->check(*query, nullptr, 0);
    const core::wstring nameSql = name->emitSql(usageSelect, nullptr, false, 0);
    // Ref may lead to Named or Coded, but only Named has a column Name, so there is one WHEN
    // branch and a link to Coded falls to ELSE NULL.
    EXPECT_EQ(nameSql,
              u"CASE\nWHEN Q_000_T_001.Link REFS Named THEN \nCAST(Q_000_T_001.Link AS REF(Named)).Name\n"
              u"ELSE NULL END\n");

    // itemsNode holds the node; the plain pointer is kept just to append the two columns before
    // the check.
    auto* items = new ColumnSetNode(u"T.Items");
    ExprNodeRef itemsNode(items);
    items->append(new FieldRefNode(u"Qty"));
    items->append(new FieldRefNode(u"Price"));
    itemsNode->check(*query, nullptr, 0);
    const core::wstring itemsSql = itemsNode->emitSql(usageSelect, nullptr, false, 0);
    EXPECT_EQ(itemsSql, u"Q_000_T_001.Items.(Q_000_T_001.Items.Qty, Q_000_T_001.Items.Price)");

    // The ORDER BY fixes the order of the rows, which the comparison of the whole text below
    // depends on.
    const core::wstring statement = u"SELECT Q_000_T_001.N, " + nameSql + u" AS Name, " + itemsSql +
                                    u" FROM Main Q_000_T_001 ORDER BY Q_000_T_001.N";
    core::InterfacePtr<IRecordReader> rows = run(statement);
    // Row 1 links to Named and gives apple, row 2 links to Coded and row 3 has no link, so both
    // give NULL. Only row 3 has nested rows.
    ASSERT_TRUE(rows);
    // The batch answers one row holding the result set of its one statement.
    EXPECT_EQ(cells(*rows), u"[1|apple|[];2|NULL|[];3|NULL|[5|1.5;6|2]]");
}

// The columns a nested table's star gives: a value in part columns with a named part is left out,
// one whose parts have no names stays.
TEST_F(QueryPathsEndToEnd, ANestedTablesStarLeavesOutValuesWithNamedParts) {
    // The star and the bare name of the nested table must print the same list. Amount is missing
    // because its parts are called Kind and Value, while Tag stays because its single part has no
    // name. The printed text is compared whole, with its tabs and its trailing space.
    const struct {
        const char16_t* text;
        const char16_t* printed;
    } cases[] = {
        {u"SELECT T.N AS N, T.Items.* FROM Main AS T",
         u"SELECT \tT.N N, \tT.Items.(T.Items.Qty Qty, T.Items.Price Price, T.Items.Tag Tag) FROM Main T "},
        {u"SELECT T.N AS N, T.Items FROM Main AS T",
         u"SELECT \tT.N N, \tT.Items.(T.Items.Qty Qty, T.Items.Price Price, T.Items.Tag Tag) FROM Main T "},
    };
    for (const auto& c : cases) {
        // Each case gets its own query, so nothing compiled for one can affect the text printed
        // for the next.
        auto query = newQuery();
        ASSERT_TRUE(query);
        query->setText(c.text);
        query->compileText(CompileArgs{});
        EXPECT_EQ(query->printQueryText(0), c.printed) << core::to_utf8(c.text);
    }
}

}  // namespace
}  // namespace korvane::query
