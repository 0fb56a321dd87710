// The planning questions of the statement writers: level marks, aggregate checks, upper-level
// collections, FROM-tree questions, the single-record test and type questions.
#include "stmttext/plan_questions.h"

#include <gtest/gtest.h>

#include "schema/db_table.h"
#include "stmtmodel/sql_query_level.h"
#include "stmtmodel/sql_source.h"
#include "stmttext/translator_support.h"

namespace korvane {
namespace {

using namespace korvane::testing;

using Marks = std::vector<uint8_t>;

SqlTypeComponent refComponent(const char16_t* table, int32_t kind = ref_table) {
    return SqlTypeComponent(sql_ref, 0, 0, false, 0, table, kind);
}
SqlTypeComponent anyRefComponent() { return refComponent(u"", ref_any); }

TEST(PlanQuestions, ConditionLevels) {
    // T on the main level, U read by level 2.
    ParseRun run(u"SELECT 1 FROM T, U WHERE (T.A > T.B OR U.F < U.Q) AND U.Q = U.F AND (U.F > U.Q OR U.Q > U.F)");
    run.select();
    run.first()->from.root->right->ref.sourceNumber = 2;
    SqlExpr* where = run.first()->whereExpr.get();
    markExprLevels(*where, 3);
    EXPECT_EQ(where->levelsNeeded, (Marks{1, 1, 1}));
    markConditionLevels(*where);
    // The AND takes over level 2 from its operands; the OR over both levels does not.
    ASSERT_EQ(where->kind, expr_and);
    EXPECT_EQ(where->levelsUsed, (Marks{0, 0, 1}));
    SqlExpr* left = where->operands()[0].get();
    ASSERT_EQ(left->kind, expr_and);
    // A bracketed condition is "any other expression": it is marked with every level it needs,
    // and passes those marks to all it holds.
    SqlExpr* mixedOr = look_through(left->operands()[0].get());
    ASSERT_EQ(mixedOr->kind, expr_or);
    EXPECT_EQ(mixedOr->levelsUsed, (Marks{1, 1, 1}));
    EXPECT_EQ(mixedOr->operands()[0]->levelsUsed, (Marks{1, 1, 1}));
    EXPECT_EQ(mixedOr->operands()[1]->levelsUsed, (Marks{1, 1, 1}));
    SqlExpr* furtherOr = look_through(where->operands()[1].get());
    ASSERT_EQ(furtherOr->kind, expr_or);
    EXPECT_EQ(furtherOr->levelsUsed, (Marks{0, 0, 1}));
    EXPECT_EQ(furtherOr->operands()[0]->operands()[0]->levelsUsed, (Marks{1, 1, 1}));
    // A term of the main level (a constant takes the block's default source) needs levels 0 and 1.
    ParseRun constant(u"SELECT 5 FROM T");
    constant.select();
    markExprLevels(*constant.item(0), 3);
    EXPECT_EQ(constant.item(0)->levelsNeeded, (Marks{1, 1, 0}));
}

TEST(PlanQuestions, JoinLevels) {
    ParseRun run(u"SELECT Z.F FROM T LEFT OUTER JOIN U Z ON Z.ID = T.R, U");
    run.select();
    SqlSource* root = run.first()->from.root.get();
    ASSERT_EQ(root->join.joinType, join_cross);
    SqlExpr* on = root->left->join.on.get();
    markExprLevels(*on, 2);
    markJoinLevels(root, Marks{0, 1});
    EXPECT_EQ(on->levelsUsed, (Marks{1, 1}));
    EXPECT_EQ(on->operands()[0]->levelsUsed, (Marks{1, 1}));
}

SqlPtr<SqlExpr> aggregateOver(int32_t kind, SqlExpr* operand) {
    SqlPtr<SqlExpr> e(new SqlExpr);
    e->kind = kind;
    e->operands().emplace_back(operand);
    return e;
}

TEST(PlanQuestions, AggregatesInATree) {
    ParseRun run(u"SELECT SUM(T.A) + COUNT(T.B), T.A FROM T");
    run.select();
    std::set<AggregateUse> found;
    checkExprTree(*run.item(0), found, nullptr);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_FALSE(containsAggregate(*run.item(1), nullptr));
    // SUM of an expression that contains COUNT: message 385.
    SqlPtr<SqlExpr> nested = aggregateOver(expr_sum, run.item(0));
    EXPECT_EQ(message_of([&] { containsAggregate(*nested, nullptr); }), 385);
}

TEST(PlanQuestions, UpperLevelCollections) {
    ParseRun run(u"SELECT T.A + U.F, 5 FROM T, U");
    run.select();
    std::set<SqlExpr*> upper;
    collectUpperLevelExprs(*run.item(0), upper);
    EXPECT_EQ(upper.size(), 2u);  // both columns read sources of nesting level 0
    std::set<SqlExpr*> nonConstant;
    collectNonConstant(*run.item(0), nonConstant);
    collectNonConstant(*run.item(1), nonConstant);
    EXPECT_EQ(nonConstant.size(), 1u);
    std::set<SqlExpr*> none;
    collectIfUpper(*run.item(0), none);  // reads level 0
    EXPECT_TRUE(none.empty());
}

TEST(PlanQuestions, FromTreeQuestions) {
    ParseRun run(u"SELECT 1 FROM T, U, T X");
    run.select();
    SqlQueryBlock* block = run.first();
    SqlSource* root = block->from.root.get();
    EXPECT_FALSE(usesConstTable(root));
    EXPECT_FALSE(usesConstTable(nullptr));
    root->left->right->ref.unwritten = true;  // only a derived source's flag counts
    EXPECT_FALSE(usesConstTable(root));
    auto constTable = DBTable::create();
    constTable->setName(u"_CONSTTABLE_");
    root->right->ref.table = core::InterfacePtr<IDBTable>(constTable.get());
    EXPECT_TRUE(usesConstTable(root));
    // Relinking U in place of its parent join (T, U) leaves the tree (U, X).
    SqlSource* u = root->left->right.get();
    relinkJoin(u, *block);
    EXPECT_EQ(root->left.get(), u);
    EXPECT_EQ(u->parent, root);
    relinkJoin(u, *block);  // its parent is the root now: u becomes the root
    EXPECT_EQ(block->from.root.get(), u);
    EXPECT_EQ(u->parent, nullptr);
}

TEST(PlanQuestions, SelectTextFlagsAndUpperLevels) {
    ParseRun run(u"SELECT DISTINCT TOP 5 T.A FROM T");
    run.select();
    SqlQueryBlock* block = run.first();
    const SelectTextFlags f = selectTextFlags(*block, dbms_sql_server);
    EXPECT_FALSE(f.furtherLevelsOfKind);
    EXPECT_TRUE(f.sqlServer);
    EXPECT_TRUE(f.distinct);
    EXPECT_TRUE(f.top);
    EXPECT_FALSE(f.selectInto);
    EXPECT_FALSE(f.hasRowNumber);
    EXPECT_TRUE(f.hasOtherItem);
    EXPECT_FALSE(selectTextFlags(*block, dbms_file_engine).sqlServer);
    block->usedFurtherLevels = 1;
    EXPECT_TRUE(selectTextFlags(*block, dbms_file_engine).furtherLevelsOfKind);
    for (int i = 0; i < 4; ++i) block->levels.push_back(SqlPtr<SqlQueryLevel>(new SqlQueryLevel()));
    block->levels[0]->used = block->levels[1]->used = true;
    EXPECT_FALSE(usesUpperLevels(*block));
    block->levels[3]->used = true;
    EXPECT_TRUE(usesUpperLevels(*block));
}

TEST(PlanQuestions, SingleRecordByKey) {
    uint8_t id[16] = {};
    const char16_t* key = u"1:000102030405060708090A0B0C0D0E0F";
    struct Case {
        core::wstring select;
        bool single;
    } cases[] = {
        {u"SELECT 1 FROM T WHERE T.ID = " + core::wstring(key) + u" AND T.A > 1", true},
        {u"SELECT 1 FROM T WHERE T.A > 1 AND " + core::wstring(key) + u" = T.ID", true},
        {u"SELECT 1 FROM T WHERE T.ID = " + core::wstring(key) + u" OR T.A > 1", false},
        {u"SELECT 1 FROM T WHERE T.A > 1", false},
        {u"SELECT 1 FROM T", false},
        // A reference of another table is no key of T.
        {u"SELECT 1 FROM T WHERE T.R = 2:000102030405060708090A0B0C0D0E0F", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        ParseRun run(c.select);
        run.select();
        std::fill(std::begin(id), std::end(id), uint8_t{0xFF});
        EXPECT_EQ(keyEqualsConstant(*run.first(), id), c.single);
        if (c.single) {
            for (int i = 0; i < 16; ++i) EXPECT_EQ(id[i], i);
        }
    }
}

TEST(PlanQuestions, TypeQuestions) {
    EXPECT_TRUE(sameTypes({refComponent(u"a")}, {refComponent(u"A")}));
    EXPECT_FALSE(sameTypes({refComponent(u"a")}, {anyRefComponent()}));
    EXPECT_TRUE(sameTypes({anyRefComponent()}, {anyRefComponent()}));
    EXPECT_FALSE(sameTypes({numeric(5, 0)}, {numeric(5, 0), string_t(3)}));
    EXPECT_TRUE(sameTypes({numeric(5, 0), string_t(3)}, {numeric(10, 2), string_t(7)}));

    const std::vector<CommonComponent> common =
        commonComponents({numeric(5, 0), string_t(3), anyRefComponent()}, {numeric(1, 0), string_t(9)});
    ASSERT_EQ(common.size(), 2u);
    EXPECT_EQ(common[0].a.kind, sql_numeric);
    EXPECT_EQ(common[0].position, 1);  // after the type column
    EXPECT_EQ(common[1].a.kind, sql_string);
    EXPECT_EQ(common[1].b.length, 9);
    EXPECT_EQ(common[1].position, 2);
    const std::vector<CommonComponent> reference =
        commonComponents({numeric(5, 0), string_t(3), anyRefComponent()}, {refComponent(u"U")});
    EXPECT_TRUE(reference.empty());  // a reference to one table is not one to any table
    const std::vector<CommonComponent> any =
        commonComponents({numeric(5, 0), string_t(3), anyRefComponent()}, {anyRefComponent()});
    ASSERT_EQ(any.size(), 1u);
    EXPECT_EQ(any[0].position, 3);
    EXPECT_TRUE(commonComponents({numeric(5, 0)}, {string_t(3)}).empty());

    const SqlTypeComponent text0 = string_t(0);
    EXPECT_TRUE(typesAgreeOnUnlimited({numeric(5, 0)}, {string_t(3)}));
    EXPECT_TRUE(typesAgreeOnUnlimited({text0}, {string_t(3)}));
    EXPECT_FALSE(typesAgreeOnUnlimited({text0}, {numeric(5, 0)}));
    EXPECT_TRUE(typesAgreeOnUnlimited({text0}, {string_t(0)}));
    EXPECT_FALSE(typesAgreeOnUnlimited({text0}, {SqlTypeComponent(sql_binary, 0, 0, false, 0, u"", 0)}));

    auto schema = parser_test_schema();
    IDBTable* t = schema->tableByName(u"T");
    EXPECT_TRUE(tableHasName(t, u"A"));
    EXPECT_TRUE(tableHasName(t, u"Lines"));
    EXPECT_TRUE(tableHasName(t, u"L"));                         // a field of a nested table
    EXPECT_TRUE(tableHasName(t->tableByName(u"Lines"), u"A"));  // a nested table answers for its owner
    EXPECT_FALSE(tableHasName(t, u"G"));

    // An UPDATE's SET list assigns a field once.
    IDBTable* u = schema->tableByName(u"U");
    const std::vector<AssignedField> assigned{{t, t->fieldByName(u"A")}, {u, u->fieldByName(u"F")}};
    EXPECT_EQ(message_of([&] { checkNotAssignedTwice(assigned, t, t->fieldByName(u"B"), nullptr); }), 0);
    EXPECT_EQ(message_of([&] { checkNotAssignedTwice(assigned, t, t->fieldByName(u"F"), nullptr); }), 0);
    EXPECT_EQ(message_of([&] { checkNotAssignedTwice(assigned, t, t->fieldByName(u"A"), nullptr); }), 273);
}

}  // namespace
}  // namespace korvane
