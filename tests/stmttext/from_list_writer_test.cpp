// FROM lists side by side (file engine | SQL Server): joins, aliases, lock hints, derived tables,
// restriction of a FROM tree to one query level, the condition splitter and DELETE by reference.
#include "stmttext/from_list_writer.h"

#include <gtest/gtest.h>

#include "schema/db_table.h"
#include "stmttext/condition_splitter.h"
#include "stmttext/fragment_builders.h"
#include "stmttext/statement_locks.h"
#include "stmttext/storage_mapping.h"
#include "stmttext/translator_support.h"

namespace korvane {
namespace {

using namespace korvane::testing;
using K = SqlFragmentKind;

// Physical names as the component's view sees them without a new generation, and the lock hints
// of the dialect.
class TestFromHost : public FromListHost {
public:
    TestFromHost(const SqlDialect& dialect, int32_t depth, const SqlQueryBlock* block)
        : dialect_(dialect), depth_(depth), block_(block) {}
    void appendPhysicalTableName(const IDBTable* table, int32_t, int32_t mode, core::wstring& out) override {
        appendPhysicalTableNameForSchema(table, out, mode, nullptr, false, nullptr);
    }
    core::wstring tableLockHint(const IDBTable* table) override {
        return korvane::tableLockHint(dialect_, depth_, block_, table);
    }
    core::wstring derivedTableText(const SqlSource& leaf) override { return u"SELECT ... " + leaf.ref.alias; }

private:
    const SqlDialect& dialect_;
    int32_t depth_;
    const SqlQueryBlock* block_;
};

std::string fromText(TranslatedSelect& run, int32_t depth = 0, uint32_t mode = 0) {
    TestFromHost host(run.dialect, depth, run.run.first());
    FromListWriter writer(host, nullptr, run.dialect.dbmsKind());
    core::wstring out;
    writer.writeFromTree(run.run.first()->from.root.get(), mode, 0, out);
    return core::to_utf8(out);
}

struct FromCase {
    const char16_t* select;
    const char* engine;
    const char* server;
};

TEST(FromListWriter, TreesInBothDialects) {
    const FromCase cases[] = {
        {u"SELECT 1 FROM T", "_T", "_T WITH(NOLOCK)"},
        {u"SELECT 1 FROM T, U", "_T,\n_U", "_T WITH(NOLOCK),\n_U WITH(NOLOCK)"},
        {u"SELECT 1 FROM T X, T", "_T _T_X,\n_T", "_T _T_X WITH(NOLOCK),\n_T WITH(NOLOCK)"},
        {u"SELECT Z.F FROM T LEFT OUTER JOIN U Z ON Z.ID = T.R",
         "_T\nLEFT OUTER JOIN _U _U_Z\nON _U_Z._IDRRef = _T._RRRef",
         "_T WITH(NOLOCK)\nLEFT OUTER JOIN _U _U_Z WITH(NOLOCK)\nON _U_Z._IDRRef = _T._RRRef"},
        {u"SELECT Z.F FROM T INNER JOIN U Z ON Z.ID = T.R AND T.A > 1",
         "_T\nINNER JOIN _U _U_Z\nON _U_Z._IDRRef = _T._RRRef AND _T._A > 1",
         "_T WITH(NOLOCK)\nINNER JOIN _U _U_Z WITH(NOLOCK)\nON _U_Z._IDRRef = _T._RRRef AND _T._A > CAST(1 AS "
         "NUMERIC(1,0))"},
        // A nested table joins its parent by the parent's key and the nested table's reference column.
        {u"SELECT N.L, N.A FROM T.Lines N", "_T\nINNER JOIN _T_Lines _T_Lines_N\nON _T._IDRRef = _T_Lines_N._T_IDRRef",
         "_T WITH(NOLOCK)\nINNER JOIN _T_Lines _T_Lines_N WITH(NOLOCK)\nON _T._IDRRef = _T_Lines_N._T_IDRRef"},
        {u"SELECT Q.X FROM (SELECT T.A X FROM T) Q", "(\nSELECT ... _#K5TmpTable1_Q\n) _#K5TmpTable1_Q",
         "(\nSELECT ... _#K5TmpTable1_Q\n) _#K5TmpTable1_Q"},
        // A join on the right of another join, read so or made by a reference followed from the
        // right, is written in parentheses.
        {u"SELECT Z.F FROM T LEFT OUTER JOIN U Z INNER JOIN U Y ON Y.F = Z.F ON Z.ID = T.R",
         "_T\nLEFT OUTER JOIN (_U _U_Z\nINNER JOIN _U _U_Y\nON _U_Y._F = _U_Z._F)\nON _U_Z._IDRRef = _T._RRRef",
         "_T WITH(NOLOCK)\nLEFT OUTER JOIN (_U _U_Z WITH(NOLOCK)\nINNER JOIN _U _U_Y WITH(NOLOCK)\n"
         "ON _U_Y._F = _U_Z._F)\nON _U_Z._IDRRef = _T._RRRef"},
        {u"SELECT X.R.F FROM U Z LEFT OUTER JOIN T X ON X.R = Z.ID",
         "_U _U_Z\nLEFT OUTER JOIN (_T _T_X\nLEFT OUTER JOIN _U\nON _T_X._RRRef = _U._IDRRef)\n"
         "ON _T_X._RRRef = _U_Z._IDRRef",
         "_U _U_Z WITH(NOLOCK)\nLEFT OUTER JOIN (_T _T_X WITH(NOLOCK)\nLEFT OUTER JOIN _U WITH(NOLOCK)\n"
         "ON _T_X._RRRef = _U._IDRRef)\nON _T_X._RRRef = _U_Z._IDRRef"},
    };
    for (const FromCase& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        TranslatedSelect engine(c.select, dbms_file_engine);
        TranslatedSelect server(c.select, dbms_sql_server);
        EXPECT_EQ(fromText(engine), c.engine);
        EXPECT_EQ(fromText(server), c.server);
    }
}

TEST(FromListWriter, LockHintsInsideATransaction) {
    TranslatedSelect run(u"SELECT 1 FROM T, U", dbms_sql_server);
    SqlQueryBlock* block = run.run.first();
    IDBTable* t = run.run.schema->tableByName(u"T");
    IDBTable* u = run.run.schema->tableByName(u"U");
    // FOR UPDATE without a list: every table; with a list: only the named ones.
    block->fromTables = {t, u};
    EXPECT_EQ(fromText(run, 1), "_T WITH(REPEATABLEREAD, UPDLOCK),\n_U WITH(REPEATABLEREAD, UPDLOCK)");
    block->forUpdateTables = {u};
    EXPECT_EQ(fromText(run, 1), "_T WITH(REPEATABLEREAD),\n_U WITH(REPEATABLEREAD, UPDLOCK)");
    EXPECT_FALSE(isForUpdateTable(block, t));
    EXPECT_TRUE(isForUpdateTable(block, u));
    EXPECT_FALSE(isForUpdateTable(nullptr, u));
    // A table without a key field is read SERIALIZABLE; a nested table follows its owner.
    auto keyless = DBTable::create();
    keyless->setName(u"K");
    EXPECT_EQ(core::to_utf8(tableLockHint(run.dialect, 1, block, keyless.get())), " WITH(SERIALIZABLE)");
    EXPECT_EQ(core::to_utf8(tableLockHint(run.dialect, 1, block, t->tableByName(u"Lines"))), " WITH(REPEATABLEREAD)");
    TranslatedSelect engine(u"SELECT 1 FROM T, U", dbms_file_engine);
    engine.run.first()->fromTables = {t};
    EXPECT_EQ(fromText(engine, 1), "_T,\n_U");
}

TEST(FromListWriter, ReservedWordAliasIsBracketedOnSqlServer) {
    TranslatedSelect engine(u"SELECT 1 FROM T", dbms_file_engine);
    TranslatedSelect server(u"SELECT 1 FROM T", dbms_sql_server);
    engine.run.first()->from.root->ref.alias = u"Order";
    server.run.first()->from.root->ref.alias = u"Order";
    EXPECT_EQ(fromText(engine), "_T Order");
    EXPECT_EQ(fromText(server), "_T [Order] WITH(NOLOCK)");
}

// Leaves of the tree in order: "alias:sourceNumber" (joins in parentheses).
std::string shape(const SqlSource* node) {
    if (node == nullptr) return "-";
    if (node->isLeaf()) return core::to_utf8(node->ref.alias);
    return "(" + shape(node->left.get()) + " " + std::to_string(node->join.joinType) + " " + shape(node->right.get()) +
           ")";
}

TEST(FromListWriter, RestrictingToALevel) {
    TranslatedSelect run(u"SELECT 1 FROM T, U, T X", dbms_file_engine);
    SqlQueryBlock* block = run.run.first();
    block->name = u"#K5TmpTable1";
    SqlSource* root = block->from.root.get();
    EXPECT_EQ(shape(FromListWriter::restrictFromTree(root, 0, *block).get()), "((_T 4 _U) 4 _T_X)");
    // U is read by level 2: the main level drops it, level 2 joins it to the block's table.
    root->left->right->ref.sourceNumber = 2;
    EXPECT_EQ(shape(FromListWriter::restrictFromTree(root, 0, *block).get()), "(_T 4 _T_X)");
    SqlPtr<SqlSource> level2 = FromListWriter::restrictFromTree(root, 2, *block);
    EXPECT_EQ(shape(level2.get()), "(#K5TmpTable1 4 _U)");
    EXPECT_EQ(level2->left->ref.table->name(), u"#K5TmpTable1");
    EXPECT_EQ(fromText(run), "_T,\n_U,\n_T _T_X");
    TestFromHost host(run.dialect, 0, block);
    FromListWriter writer(host, nullptr, dbms_file_engine);
    core::wstring out;
    writer.writeFromTree(level2.get(), 2, 0, out);
    EXPECT_EQ(out, u"#K5TmpTable1,\n_U");
    // Every leaf on level 2: nothing is left of the main level.
    root->left->left->ref.sourceNumber = 2;
    root->right->ref.sourceNumber = 2;
    EXPECT_FALSE(FromListWriter::restrictFromTree(root, 0, *block));
}

TEST(FromListWriter, ALevelsJoinConditionMarksTheSourcesItReadsUsed) {
    TranslatedSelect run(u"SELECT Z.F FROM T LEFT OUTER JOIN U Z ON Z.ID = T.R, T X", dbms_file_engine);
    SqlQueryBlock* block = run.run.first();
    block->name = u"#K5TmpTable1";
    SqlSource* root = block->from.root.get();
    SqlSource* t = root->left->left.get();
    SqlSource* z = root->left->right.get();
    SqlSource* x = root->right.get();
    z->ref.sourceNumber = 2;
    for (SqlSource* leaf : {t, z, x}) leaf->ref.used = false;
    SqlPtr<SqlSource> level2 = FromListWriter::restrictFromTree(root, 2, *block);
    EXPECT_EQ(shape(level2.get()), "(#K5TmpTable1 1 _U_Z)");
    EXPECT_TRUE(t->ref.used);
    EXPECT_TRUE(z->ref.used);
    EXPECT_FALSE(x->ref.used);
}

TEST(FromListWriter, ConstantPseudoTableIsNotInTheMainLevel) {
    TranslatedSelect run(u"SELECT 1 FROM T", dbms_file_engine);
    SqlQueryBlock* block = run.run.first();
    auto constTable = DBTable::create();
    constTable->setName(u"_CONSTTABLE_");
    block->from.root->ref.table = core::InterfacePtr<IDBTable>(constTable.get());
    EXPECT_FALSE(FromListWriter::restrictFromTree(block->from.root.get(), 0, *block));
}

SqlFragmentRef scopedColumn(const char* text, int32_t scope) {
    return makeTextFragment(K::Column, scope, core::ascii_to_wide(text));
}

std::string split(const SqlFragmentRef& c, int32_t level) {
    SqlFragmentRef part = splitConditionByScope(c, level);
    return part ? core::to_utf8(writeFragment(part)) : "-";
}

TEST(FromListWriter, ConditionSplitter) {
    const SqlFragmentRef p = makeFragment(K::Greater, {scopedColumn("a.x", scope_further), makeLiteral("1")});
    const SqlFragmentRef q = makeFragment(K::Less, {scopedColumn("b.y", scope_main), makeLiteral("2")});
    EXPECT_EQ(split(makeFragment(K::And, {p, q}), 2), "a.x > 1");
    // A side that reads the main level only stays, read through the main row: the main rows it
    // chooses keep every row of the further level.
    EXPECT_EQ(split(makeFragment(K::Or, {q, p}), 2), "b.y < 2 OR\na.x > 1");
    EXPECT_EQ(split(makeFragment(K::Or, {p, q}), 2), "a.x > 1 OR\nb.y < 2");
    EXPECT_EQ(split(makeFragment(K::Or, {q, q}), 2), "-");
    EXPECT_EQ(split(makeFragment(K::Or, {p, p}), 2), "a.x > 1 OR\na.x > 1");
    EXPECT_EQ(split(makeFragment(K::And, {q, q}), 2), "-");
    EXPECT_EQ(split(functionFragment(K::Not, p), 2), "NOT a.x > 1");
    // An existence test on another further level is left out; on the main level it stays.
    SqlFragmentRef exists = SqlFragment::makeExists(3, 0, false);
    exists->setChild(2, p);
    EXPECT_EQ(split(exists, 2), "-");
    // Beside it, only the side this level reads is left.
    EXPECT_EQ(split(makeFragment(K::Or, {exists, p}), 2), "a.x > 1");
    EXPECT_EQ(splitConditionByScope(exists, 0).get(), exists.get());
    // On its own level it has nothing to correlate with: the condition alone.
    EXPECT_EQ(splitConditionByScope(exists, 3).get(), p.get());
}

// A NOT over a condition on a further level goes into its existence tests through AND, OR and NOT:
// the main level then tests for a line that fails the condition, and the level keeps the lines
// that the form with the NOT taken in keeps. A NOT over a condition of the main level alone stays.
TEST(FromListWriter, ANotGoesIntoTheExistenceTestsOfAFurtherLevel) {
    const SqlFragmentRef p = makeFragment(K::Greater, {scopedColumn("a.x", scope_further), makeLiteral("1")});
    const SqlFragmentRef q = makeFragment(K::Less, {scopedColumn("b.y", scope_main), makeLiteral("2")});
    SqlFragmentRef e = SqlFragment::makeExists(2, 0, false);
    e->setChild(2, p);
    auto text = [](const SqlFragmentRef& f) { return f ? core::to_utf8(writeFragment(f)) : std::string("-"); };
    const struct {
        const char* title;
        SqlFragmentRef condition;
        const char* negated;  // as written without correlation
        const char* level2;   // cut to level 2
    } cases[] = {
        {"AND", makeFragment(K::And, {q, e}), "NOT b.y < 2 OR\nNOT a.x > 1", "NOT b.y < 2 OR\nNOT a.x > 1"},
        {"OR", makeFragment(K::Or, {e, q}), "NOT a.x > 1 AND NOT b.y < 2", "NOT a.x > 1"},
        {"NOT", functionFragment(K::Not, e), "a.x > 1", "a.x > 1"},
        {"the test alone", e, "NOT a.x > 1", "NOT a.x > 1"},
        {"inside", makeFragment(K::And, {q, makeFragment(K::Or, {e, functionFragment(K::Not, q)})}),
         "NOT b.y < 2 OR\nNOT a.x > 1 AND NOT NOT b.y < 2", "NOT b.y < 2 OR\nNOT a.x > 1"},
        {"the main level alone", makeFragment(K::And, {q, q}), "NOT (b.y < 2 AND b.y < 2)", "-"},
        {"a further value without a test", p, "NOT a.x > 1", "NOT a.x > 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const SqlFragmentRef negated = negatedCondition(c.condition);
        EXPECT_EQ(text(negated), c.negated);
        EXPECT_EQ(split(negated, 2), c.level2);
    }
    // The test keeps its levels and its kind; the main level writes it as a test.
    const SqlFragmentRef negated = negatedCondition(e);
    ASSERT_EQ(negated->kind(), K::Exists);
    EXPECT_EQ(negated->outerLevel(), 2);
    EXPECT_EQ(negated->innerLevel(), 0);
    EXPECT_EQ(splitConditionByScope(negated, 0).get(), negated.get());
    EXPECT_EQ(negatedCondition(functionFragment(K::Not, e)).get(), e.get());

    // A chain of a thousand terms with the test at its far end is taken in whole.
    SqlFragmentRef chain = e;
    for (int i = 0; i < 1000; ++i) chain = makeFragment(K::And, {chain, q});
    SqlFragmentRef inner = negatedCondition(chain);
    for (int i = 0; i < 1000 && inner; ++i) {
        ASSERT_EQ(inner->kind(), K::Or);
        ASSERT_EQ(text(inner->child(1)), "NOT b.y < 2");
        inner = inner->child(0);
    }
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->kind(), K::Exists);
}

// A join whose condition reads nothing of the level being written still joins: its text stays a
// statement either dialect reads, whatever part of the condition is left.
TEST(FromListWriter, AJoinConditionOfAnotherLevelLeavesAJoinThatTakesEveryPair) {
    const struct {
        const char* title;
        int32_t scope;
        const char* engine;
    } cases[] = {
        {"the condition reads the main level only", scope_main, "#K5TmpTable1\nLEFT OUTER JOIN _U _U_Z\nON 1 = 1"},
        {"the condition reads the further level", scope_further, "#K5TmpTable1\nLEFT OUTER JOIN _U _U_Z\nON b.y < 2"},
    };
    for (const auto& c : cases) {
        TranslatedSelect run(u"SELECT Z.F FROM T LEFT OUTER JOIN U Z ON Z.ID = T.R", dbms_file_engine);
        SqlQueryBlock* block = run.run.first();
        block->name = u"#K5TmpTable1";
        SqlSource* root = block->from.root.get();
        root->right->ref.sourceNumber = 2;
        SqlPtr<SqlSource> level2 = FromListWriter::restrictFromTree(root, 2, *block);
        ASSERT_TRUE(level2 && level2->join.on) << c.title;
        level2->join.on->storageColumns.assign(1,
                                               makeFragment(K::Less, {scopedColumn("b.y", c.scope), makeLiteral("2")}));
        TestFromHost host(run.dialect, 0, block);
        FromListWriter writer(host, nullptr, dbms_file_engine);
        core::wstring out;
        writer.writeFromTree(level2.get(), 2, 0, out);
        EXPECT_EQ(core::to_utf8(out), c.engine) << c.title;
    }
}

TEST(FromListWriter, DeleteByReferenceStatements) {
    TranslatedSelect run(u"SELECT 1 FROM T", dbms_sql_server);
    TestFromHost host(run.dialect, 1, nullptr);
    FromListWriter writer(host, nullptr, dbms_sql_server);
    IDBTable* lines = run.run.schema->tableByName(u"T")->tableByName(u"Lines");
    const uint8_t first[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0, 0, 0, 0, 0, 0, 0, 0x10};
    const uint8_t second[16] = {};
    core::wstring out;
    writer.writeDeleteByReference(lines, first, out);
    writer.writeDeleteByReference(lines, second, out);
    EXPECT_EQ(out,
              u"DELETE FROM _T_Lines\nFROM _T_Lines WITH(REPEATABLEREAD)\n"
              u"WHERE _T_Lines._T_IDRRef = 0x0123456789ABCDEF0000000000000010\n"
              u"DELETE FROM _T_Lines\nFROM _T_Lines WITH(REPEATABLEREAD)\n"
              u"WHERE _T_Lines._T_IDRRef = 0x00000000000000000000000000000000");
    core::wstring list;
    int32_t count = 0;
    FromListWriter::appendListItem(list, count, u"a", u"SELECT ");
    FromListWriter::appendListItem(list, count, u"b", u"SELECT ");
    EXPECT_EQ(list, u"SELECT a, b");
    EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace korvane
