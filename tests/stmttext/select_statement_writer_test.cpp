// The clause texts of a SELECT written from the fragments of its expressions, in both dialects
// side by side, and the statement they assemble into.
#include "stmttext/select_statement_writer.h"

#include <gtest/gtest.h>

#include "schema/database_exception.h"
#include "schema/schema_builders.h"
#include "stmtmodel/sql_query_level.h"
#include "stmtmodel/sql_statement_context.h"
#include "stmttext/select_text_assembly.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// The text goes into the statement as given, so the cases also use this for text that is no
// column, such as 0x05 or a CAST.
SqlFragmentRef mainColumn(const char16_t* text) { return makeTextFragment(SqlFragmentKind::Column, scope_main, text); }

const SqlType numeric_10_0 = {numeric_t(10, 0)};

// A hand-made SELECT over Goods (keyed) and Sales; each case sets what it needs.
struct Statement {
    // Goods has an ID field of its own reference type and Sales has none; the lock hints expected
    // inside a transaction differ by this.
    core::InterfacePtr<DBTable> goods = make_table(u"Goods");
    core::InterfacePtr<DBTable> sales = make_table(u"Sales");
    SqlPtr<SqlStatementContext> context{new SqlStatementContext(nullptr)};
    // Holds every source that leaf and join make, since both hand out raw pointers that the cases
    // link into a tree afterwards.
    std::vector<SqlPtr<SqlSource>> sources;

    Statement() {
        add_field(goods.get(), u"ID", {self_t(u"Goods")});
        add_field(goods.get(), u"A", {numeric_t(10, 0)});
        add_field(sales.get(), u"Qty", {numeric_t(15, 2)});
    }
    // Grows the statement to at least the given number of parts and returns the last one, whatever
    // number was asked for. The parts are held by pointer, so a reference to the first stays valid
    // after part(2) adds another.
    SqlQueryBlock& part(size_t parts = 1) {
        while (context->parts.size() < parts) {
            SqlPtr<SqlQueryBlock> block(new SqlQueryBlock(nullptr, 1));
            block->levels = {SqlPtr<SqlQueryLevel>(new SqlQueryLevel()), SqlPtr<SqlQueryLevel>(new SqlQueryLevel())};
            context->parts.push_back(block);
            // unionAll runs parallel to parts, one entry for each; a case that wants UNION ALL
            // before its second part overwrites the list with {0, 1}.
            context->unionAll.push_back(0);
        }
        return *context->parts.back();
    }
    SqlSource* leaf(IDBTable* table, const core::wstring& alias) {
        SqlPtr<SqlSource> s(new SqlSource(SqlSource::table_leaf));
        s->ref.table = core::InterfacePtr<IDBTable>(table);
        s->ref.alias = alias;
        sources.push_back(s);
        return s.get();
    }
    // An empty fragment leaves join.on null, which is how a cross join is built. Otherwise the ON
    // expression is a bare holder whose only content is the ready fragment.
    SqlSource* join(SqlSource* left, SqlSource* right, int32_t type, const SqlFragmentRef& on) {
        SqlPtr<SqlSource> s(new SqlSource(SqlSource::join_node));
        s->setLeft(left);
        s->setRight(right);
        s->join.joinType = type;
        if (on) {
            s->join.on = SqlPtr<SqlExpr>(new SqlExpr());
            s->join.on->storageColumns = {on};
        }
        sources.push_back(s);
        return s.get();
    }
    // Enters one expression in two places, the block's select items and the visible output of
    // level 0. The returned pointer lets a case use the same expression again in GROUP BY or ORDER
    // BY, or replace its fragments.
    SqlExpr* select(SqlQueryBlock& block, const core::wstring& name, const SqlFragmentRef& fragment) {
        SqlPtr<SqlExpr> e(new SqlExpr());
        e->name = name;
        e->type = numeric_10_0;
        e->storageColumns = {fragment};
        block.selectItems.push_back(e);
        block.levels[0]->items.push_back(SqlPtr<SqlOutputItem>(new SqlOutputItem(output_visible, e.get())));
        return e.get();
    }
    void where(SqlQueryBlock& block, const SqlFragmentRef& condition) {
        block.whereExpr = SqlPtr<SqlExpr>(new SqlExpr());
        block.whereExpr->storageColumns = {condition};
    }
    // Writes and assembles; the first part's level-0 statement.
    core::wstring write(int32_t dbmsKind, int32_t transactionDepth = 0) {
        // Clears the text of every level in every part first, so that nothing left from an earlier
        // write can show up in the result.
        for (auto& part : context->parts)
            for (auto& level : part->levels) level->statementText.clear();
        SqlDialect dialect(dbmsKind, nullptr, 2000);
        // A fresh set of names for each write makes the generated ones predictable: numbering
        // starts again at f_1, _IntUniNickName1 and #K5TmpTable1.
        StatementNames names;
        SelectStatementWriter::Environment env;
        env.dialect = &dialect;
        env.names = &names;
        // Mode 1 gives the table's name as it is, any other mode puts an underscore before it:
        // Goods becomes _Goods.
        env.physicalName = [](const IDBTable* table, int32_t mode) {
            return mode == 1 ? table->name() : u"_" + table->name();
        };
        env.transactionDepth = transactionDepth;
        SelectStatementWriter writer(env);
        // The clause texts have to be written before they can be assembled. For a UNION the whole
        // statement ends up in level 0 of the first part, which is why only that text is returned.
        writer.writeSelectParts(*context);
        assembleLevelTexts(*context);
        return context->parts.front()->levels[0]->statementText;
    }
};

struct StatementCase {
    const char* title;
    // Fills an empty Statement. It appends to the lists it finds, so it must run only once on each
    // object.
    std::function<void(Statement&)> build;
    int32_t transactionDepth;
    core::wstring fileEngine;
    core::wstring sqlServer;
};

const StatementCase cases[] = {
    {"a named column",
     [](Statement& s) {
         auto& b = s.part();
         b.from.root = s.leaf(s.goods.get(), u"T");
         s.select(b, u"X", mainColumn(u"T._A"));
     },
     0, u"SELECT\nT._A _X\nFROM\n_Goods T", u"SELECT\nT._A _X\nFROM\n_Goods T WITH(NOLOCK)"},
    {"an unnamed column gets the batch's alias; no FROM",
     [](Statement& s) {
         auto& b = s.part();
         // The empty name makes the writer take the next generated alias, here f_1; a given name
         // such as X is written as _X instead.
         s.select(b, u"", makeLiteral(u"1"));
     },
     0, u"SELECT\n1 f_1", u"SELECT\n1 f_1"},
    {"TOP, DISTINCT, WHERE, GROUP BY, HAVING, ORDER BY DESC",
     [](Statement& s) {
         auto& b = s.part();
         b.top = true;
         b.topCount = 5;
         b.distinct = true;
         b.from.root = s.leaf(s.sales.get(), u"S");
         SqlExpr* qty = s.select(b, u"Q", mainColumn(u"S._Qty"));
         s.where(b, makeFragment(SqlFragmentKind::Greater, {mainColumn(u"S._Qty"), makeLiteral(u"0")}));
         b.levels[0]->groupBy.push_back(SqlPtr<SqlOutputItem>(new SqlOutputItem(output_visible, qty)));
         b.havingExpr = SqlPtr<SqlExpr>(new SqlExpr());
         b.havingExpr->storageColumns = {
             makeFragment(SqlFragmentKind::Less, {mainColumn(u"S._Qty"), makeLiteral(u"9")})};
         // Wraps the very expression that is already the select item, so item, grouping and
         // ordering all refer to one object.
         s.context->orderBy.push_back(SqlPtr<SqlExpr>(qty));
         // Runs parallel to orderBy: 1 gives DESC, while the cases that push 0 expect no direction
         // word.
         s.context->orderDirections.push_back(1);
         // The ordering is entered twice, in the statement's context and as an output item of
         // level 0.
         b.levels[0]->orderBy.push_back(SqlPtr<SqlOutputItem>(new SqlOutputItem(output_visible, qty)));
     },
     0,
     u"SELECT DISTINCT TOP 5\nS._Qty _Q\nFROM\n_Sales S\nWHERE\nS._Qty > 0\nGROUP BY\nS._Qty\n"
     u"HAVING\nS._Qty < 9\nORDER BY\nS._Qty DESC",
     u"SELECT DISTINCT TOP 5\nS._Qty _Q\nFROM\n_Sales S WITH(NOLOCK)\nWHERE\nS._Qty > 0\nGROUP BY\n"
     u"S._Qty\nHAVING\nS._Qty < 9\nORDER BY\nS._Qty DESC"},
    {"a join with its condition",
     [](Statement& s) {
         auto& b = s.part();
         b.from.root =
             s.join(s.leaf(s.sales.get(), u"S"), s.leaf(s.goods.get(), u"G"), join_left,
                    makeFragment(SqlFragmentKind::Equal, {mainColumn(u"S._ItemRRef"), mainColumn(u"G._IDRRef")}));
         s.select(b, u"", mainColumn(u"G._A"));
     },
     0, u"SELECT\nG._A f_1\nFROM\n_Sales S\nLEFT OUTER JOIN _Goods G\nON S._ItemRRef = G._IDRRef",
     u"SELECT\nG._A f_1\nFROM\n_Sales S WITH(NOLOCK)\nLEFT OUTER JOIN _Goods G WITH(NOLOCK)\n"
     u"ON S._ItemRRef = G._IDRRef"},
    // The translator qualifies the columns of such a source the same way ([Order]._A).
    {"aliases that are Transact-SQL reserved words are bracketed on SQL Server",
     [](Statement& s) {
         auto& b = s.part();
         // One alias is capitalised and the other in lower case, so the reserved-word check has to
         // ignore case, and the brackets must keep the alias as written. The file engine's text
         // leaves both bare.
         b.from.root = s.join(s.leaf(s.sales.get(), u"Select"), s.leaf(s.goods.get(), u"order"), join_inner,
                              makeFragment(SqlFragmentKind::Equal, {mainColumn(u"a"), mainColumn(u"b")}));
         s.select(b, u"", mainColumn(u"c"));
     },
     0, u"SELECT\nc f_1\nFROM\n_Sales Select\nINNER JOIN _Goods order\nON a = b",
     u"SELECT\nc f_1\nFROM\n_Sales [Select] WITH(NOLOCK)\nINNER JOIN _Goods [order] WITH(NOLOCK)\nON a = b"},
    {"FOR UPDATE of a keyed table inside a transaction",
     [](Statement& s) {
         auto& b = s.part();
         // With no condition the cross join is written as a comma list instead of a JOIN clause.
         b.from.root = s.join(s.leaf(s.goods.get(), u"G"), s.leaf(s.sales.get(), u"S"), join_cross, {});
         // With both tables listed here and a transaction depth of 1, the SQL Server text carries
         // lock hints in place of NOLOCK: REPEATABLEREAD for Goods, which has a key, and
         // SERIALIZABLE for Sales, which has none. The file engine's text has no hints at all.
         b.fromTables = {s.goods.get(), s.sales.get()};
         s.select(b, u"", mainColumn(u"G._A"));
     },
     1, u"SELECT\nG._A f_1\nFROM\n_Goods G,\n_Sales S",
     u"SELECT\nG._A f_1\nFROM\n_Goods G WITH(REPEATABLEREAD, UPDLOCK),\n_Sales S WITH(SERIALIZABLE, UPDLOCK)"},
    {"DISTINCT with the row-number column of SELECT ... INTO: numbered outside on SQL Server",
     [](Statement& s) {
         auto& b = s.part();
         b.distinct = true;
         b.from.root = s.leaf(s.goods.get(), u"T");
         SqlExpr* n = s.select(b, u"N", SqlFragmentRef(new SqlFragment(SqlFragmentKind::Identity, scope_main)));
         // A row number differs on each row, so DISTINCT beside it would merge nothing. The SQL
         // Server text therefore puts the DISTINCT select in a derived table and numbers its rows
         // outside, where the other column is known only by its alias _X. The file engine's text
         // stays a single SELECT.
         n->kind = expr_row_number;
         SqlExpr* a = s.select(b, u"X", mainColumn(u"T._A"));
         auto into = make_table(u"#T");
         into->markGenerated();
         // The block takes its own reference to the table, because the local pointer ends with
         // this function while the statement is written later.
         b.intoTable = core::InterfacePtr<IDBTable>(into.get());
         s.context->orderBy.push_back(SqlPtr<SqlExpr>(a));
         s.context->orderDirections.push_back(0);
         b.levels[0]->orderBy.push_back(SqlPtr<SqlOutputItem>(new SqlOutputItem(output_visible, a)));
     },
     0, u"SELECT DISTINCT\nIDENTITY (INT, 1, 1) _N,\nT._A _X\nINTO #T\nFROM\n_Goods T\nORDER BY\nT._A",
     u"SELECT\nIDENTITY (INT, 1, 1) _N,\n_X _X\nINTO #T\nFROM (SELECT DISTINCT\nT._A _X\nFROM\n"
     u"_Goods T WITH(NOLOCK)\n) _IntUniNickName1\nORDER BY\n_X"},
    {"UNION parts ordered by alias",
     [](Statement& s) {
         auto& first = s.part(1);
         first.from.root = s.leaf(s.goods.get(), u"T");
         // The ordering expression comes from the first part, but an ORDER BY after a UNION
         // applies to the combined rows, where T._A is not visible. So the expected text orders by
         // the alias _X, unlike the single SELECTs that order by the column itself.
         SqlExpr* a = s.select(first, u"X", mainColumn(u"T._A"));
         auto& second = s.part(2);
         second.from.root = s.leaf(s.goods.get(), u"U");
         s.select(second, u"X", mainColumn(u"U._A"));
         s.context->unionAll = {0, 1};
         s.context->orderBy.push_back(SqlPtr<SqlExpr>(a));
         s.context->orderDirections.push_back(0);
         first.levels[0]->orderBy.push_back(SqlPtr<SqlOutputItem>(new SqlOutputItem(output_visible, a)));
     },
     0, u"SELECT\nT._A _X\nFROM\n_Goods T\nUNION ALL\nSELECT\nU._A _X\nFROM\n_Goods U\nORDER BY\n_X",
     u"SELECT\nT._A _X\nFROM\n_Goods T WITH(NOLOCK)\nUNION ALL\nSELECT\nU._A _X\nFROM\n_Goods U WITH(NOLOCK)\n"
     u"ORDER BY\n_X"},
};

TEST(SelectStatementWriter, TextsOfBothDialects) {
    for (const StatementCase& c : cases) {
        // Each dialect gets a Statement built from scratch, so whatever the first write leaves in
        // the model cannot affect the second text.
        Statement fileEngine;
        c.build(fileEngine);
        EXPECT_EQ(fileEngine.write(dbms_file_engine, c.transactionDepth), c.fileEngine) << c.title;
        Statement sqlServer;
        c.build(sqlServer);
        EXPECT_EQ(sqlServer.write(dbms_sql_server, c.transactionDepth), c.sqlServer) << c.title;
    }
}

TEST(SelectStatementWriter, AJoinConditionWithoutTextIsRefused) {
    Statement s;
    auto& b = s.part();
    // The empty fragment leaves join.on null, and the next line sets an expression without any
    // fragments. That differs from a join with no condition: a condition exists but has no text,
    // and the writer must throw instead of dropping it.
    b.from.root = s.join(s.leaf(s.sales.get(), u"S"), s.leaf(s.goods.get(), u"G"), join_inner, {});
    b.from.root->join.on = SqlPtr<SqlExpr>(new SqlExpr());
    s.select(b, u"", mainColumn(u"G._A"));
    // A try block is used instead of EXPECT_THROW because the error's code is checked too; FAIL
    // covers a write that returns normally.
    try {
        s.write(dbms_file_engine);
        FAIL() << "written without its condition";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.code(), db_error_internal);
    }
}

TEST(SelectStatementWriter, EveryPartGetsTheBatchsNextTemporaryName) {
    Statement s;
    // Called only to create both parts; the loop below then gives each its one column.
    s.part(2);
    for (auto& p : s.context->parts) s.select(*p, u"", makeLiteral(u"1"));
    s.write(dbms_file_engine);
    EXPECT_EQ(s.context->parts[0]->name, u"#K5TmpTable1");
    EXPECT_EQ(s.context->parts[1]->name, u"#K5TmpTable2");
}

TEST(SelectStatementWriter, InsertSelectTexts) {
    Statement s;
    auto target = make_table(u"Target");
    // V may hold a number, a string or any reference, so it takes five storage columns: _V_TYPE,
    // _V_N, _V_S, _V_RTRef and _V_RRRef. N has a single type and takes one, which makes six
    // columns in the INSERT list.
    std::vector<const IDBField*> columns = {
        add_field(target.get(), u"N", {numeric_t(10, 0)}),
        add_field(target.get(), u"V", {numeric_t(5, 0), string_t(10), any_t()}),
    };
    auto& first = s.part(1);
    first.from.root = s.leaf(s.goods.get(), u"T");
    s.select(first, u"", mainColumn(u"T._A"));
    SqlExpr* v = s.select(first, u"", mainColumn(u"0x05"));
    // Replaces the single fragment set by select with five, in the order of V's storage columns,
    // since INSERT matches values by position. The first part fills the number column with T._A
    // under type 0x03, and the second fills the string column with N'x' under 0x05; the remaining
    // columns get NULLs.
    v->storageColumns = {mainColumn(u"0x03"), mainColumn(u"T._A"), mainColumn(u"CAST(NULL AS NVARCHAR(10))"),
                         mainColumn(u"CAST(NULL AS BINARY(4))"), mainColumn(u"CAST(NULL AS BINARY(16))")};
    auto& second = s.part(2);
    s.select(second, u"", makeLiteral(u"7"));
    SqlExpr* w = s.select(second, u"", makeLiteral(u"x"));
    w->storageColumns = {mainColumn(u"0x05"), mainColumn(u"NULL"), mainColumn(u"N'x'"), mainColumn(u"NULL"),
                         mainColumn(u"NULL")};
    s.context->unionAll = {0, 1};
    SqlDialect dialect(dbms_file_engine, nullptr, 0);
    StatementNames names;
    SelectStatementWriter::Environment env;
    env.dialect = &dialect;
    env.names = &names;
    // Ignores the mode, so the target and the source table both get the underscore.
    env.physicalName = [](const IDBTable* table, int32_t) { return u"_" + table->name(); };
    SelectStatementWriter writer(env);
    core::wstring text;
    // Delivers the finished statement in one call, with no separate assembly step as in
    // Statement::write. The items are unnamed, yet the expected text has no f_1 aliases.
    EXPECT_EQ(writer.writeInsertSelectUnion(target.get(), 0, columns, *s.context, text), 2);
    EXPECT_EQ(text,
              u"INSERT INTO _Target\n(\n_N,\n_V_TYPE,\n_V_N,\n_V_S,\n_V_RTRef,\n_V_RRRef\n)\n"
              u"SELECT\nT._A,\n0x03,\nT._A,\nCAST(NULL AS NVARCHAR(10)),\nCAST(NULL AS BINARY(4)),\n"
              u"CAST(NULL AS BINARY(16))\nFROM\n_Goods T"
              u"\nUNION ALL\nSELECT\n7,\n0x05,\nNULL,\nN'x',\nNULL,\nNULL");
}

}  // namespace
