// The SELECT statement of the statement parser: aliases and FROM trees, UNION parts, derived
// tables, ORDER BY, INTO, the select-list checks and the two passes over one reading of the text.
#include <gtest/gtest.h>

#include "database/parser/keyword_codes.h"
#include "database/parser/parse_support.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

struct SelectErrorCase {
    const char16_t* statement;
    int32_t message;
    int32_t scopes = 0;
};

TEST(SqlSelectParse, SourcesOfOneTableGetUniqueAliases) {
    ParseRun run(u"SELECT 1 FROM T, T, T X");
    run.select();
    const auto& aliases = run.first()->from.uniqueAliases;
    std::vector<core::wstring> names;
    for (const auto& [key, source] : aliases) names.push_back(source->ref.alias);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<core::wstring>{u"_T", u"_T_1", u"_T_X"}));
    // A cross join per further source, the first source leftmost.
    SqlSource* root = run.first()->from.root.get();
    ASSERT_FALSE(root->isLeaf());
    EXPECT_EQ(root->join.joinType, join_cross);
    EXPECT_EQ(root->right->ref.writtenName, u"X");
}

TEST(SqlSelectParse, AliasedSourcesAndAmbiguousNames) {
    ParseRun run(u"SELECT X.A, X.F, G FROM T X, U");
    run.select();
    EXPECT_EQ(run.item(0)->text(), u"T:X.A");
    EXPECT_EQ(run.item(2)->text(), u"U.G");  // a field name that only one source has
    const SelectErrorCase cases[] = {
        {u"SELECT 1 FROM T X, U X", 360},
        {u"SELECT Q.A FROM T Q, U", 361},  // Q is an alias and a field of U
        {u"SELECT F FROM T, U", 361},      // both tables have F
        {u"SELECT T.A FROM T, T", 361},    // the table name stands for two sources
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        EXPECT_EQ(select_error(c.statement), c.message);
    }
}

TEST(SqlSelectParse, JoinsMarkTheirOptionalSide) {
    ParseRun run(u"SELECT Z.F, T.A FROM T LEFT OUTER JOIN U Z ON Z.ID = T.R FULL JOIN U Y ON Y.F = T.F");
    run.select();
    SqlSource* root = run.first()->from.root.get();
    ASSERT_FALSE(root->isLeaf());
    EXPECT_EQ(root->join.joinType, join_full);
    EXPECT_EQ(root->left->join.joinType, join_left);
    EXPECT_EQ(root->left->join.on->text(), u"U:Z.ID = T.R");
    EXPECT_TRUE(run.item(0)->nullable);
    EXPECT_TRUE(run.item(1)->nullable);  // T is on the optional side of the FULL JOIN
}

// Joins may follow a joined source before its ON; each ON closes the innermost open join, so the
// tree is the one of the parenthesised form, and the outer join's optional side is all of it.
TEST(SqlSelectParse, JoinsNestedToTheRightCloseTheInnermostJoinFirst) {
    ParseRun run(u"SELECT T.A, Z.G, Y.F FROM T LEFT JOIN U Z INNER JOIN U Y ON Y.F = Z.F ON Z.ID = T.R");
    ASSERT_EQ(message_of([&] { run.select(); }), 0);
    SqlSource* root = run.first()->from.root.get();
    ASSERT_FALSE(root->isLeaf());
    EXPECT_EQ(root->join.joinType, join_left);
    EXPECT_EQ(root->join.on->text(), u"U:Z.ID = T.R");
    ASSERT_TRUE(root->left->isLeaf());
    EXPECT_EQ(root->left->ref.table->name(), u"T");
    SqlSource* inner = root->right.get();
    ASSERT_FALSE(inner->isLeaf());
    EXPECT_EQ(inner->parent, root);
    EXPECT_EQ(inner->join.joinType, join_inner);
    EXPECT_EQ(inner->join.on->text(), u"U:Y.F = U:Z.F");
    EXPECT_EQ(inner->left->ref.writtenName, u"Z");
    EXPECT_EQ(inner->right->ref.writtenName, u"Y");
    EXPECT_FALSE(root->left->ref.optionalSide);
    EXPECT_TRUE(inner->left->ref.optionalSide);
    EXPECT_TRUE(inner->right->ref.optionalSide);
    EXPECT_FALSE(run.item(0)->nullable);
    EXPECT_TRUE(run.item(1)->nullable);

    // Twice nested, then a join after the nested one closed: ((T LEFT (Z INNER (Y INNER X))) INNER V).
    ParseRun twice(
        u"SELECT T.A FROM T LEFT JOIN U Z INNER JOIN U Y INNER JOIN U X ON X.F = Y.F "
        u"ON Y.F = Z.F ON Z.ID = T.R INNER JOIN U V ON V.ID = T.R");
    ASSERT_EQ(message_of([&] { twice.select(); }), 0);
    SqlSource* top = twice.first()->from.root.get();
    EXPECT_EQ(top->join.joinType, join_inner);
    EXPECT_EQ(top->right->ref.writtenName, u"V");
    SqlSource* left = top->left.get();
    EXPECT_EQ(left->join.joinType, join_left);
    EXPECT_EQ(left->join.on->text(), u"U:Z.ID = T.R");
    EXPECT_EQ(left->right->join.on->text(), u"U:Y.F = U:Z.F");
    EXPECT_EQ(left->right->right->join.on->text(), u"U:X.F = U:Y.F");
    EXPECT_EQ(left->right->right->right->ref.writtenName, u"X");

    // Joins to the left read as before.
    ParseRun chain(u"SELECT T.A FROM T INNER JOIN U Z ON Z.ID = T.R LEFT JOIN U Y ON Y.F = Z.F");
    ASSERT_EQ(message_of([&] { chain.select(); }), 0);
    SqlSource* last = chain.first()->from.root.get();
    EXPECT_EQ(last->join.joinType, join_left);
    EXPECT_EQ(last->left->join.joinType, join_inner);
    EXPECT_TRUE(last->right->isLeaf());

    const SelectErrorCase cases[] = {
        {u"SELECT T.A FROM T LEFT JOIN U Z INNER JOIN U Y ON Y.F = Z.F", 204},
        {u"SELECT T.A FROM T LEFT JOIN U Z INNER U Y ON Y.F = Z.F ON Z.ID = T.R", 203},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        EXPECT_EQ(select_error(c.statement), c.message);
    }
}

// The table an implicit join adds does not make the names of the FROM sources ambiguous: the
// table name of a source followed through its own key, and a field that the joined table has too.
TEST(SqlSelectParse, ImplicitJoinsLeaveEarlierNamesInForce) {
    ParseRun run(u"SELECT T.ID.S, T.R.F, F, T.A, G FROM T GROUP BY T.ID.S, T.R.F, F, T.A, G");
    ASSERT_EQ(message_of([&] { run.select(); }), 0);
    EXPECT_EQ(run.item(2)->text(), u"T.F");
    EXPECT_EQ(run.item(2)->source, run.item(3)->source);
    EXPECT_EQ(run.item(4)->text(), u"U.G");  // a name only the joined table has
    // Two sources of the FROM list still make a name ambiguous.
    EXPECT_EQ(select_error(u"SELECT T.R.G, F FROM T, U"), 361);
}

TEST(SqlSelectParse, NestedTableJoinsItsParentWhenNamed) {
    ParseRun run(u"SELECT N.L FROM T.Lines N");
    run.select();
    EXPECT_TRUE(run.first()->from.root->isLeaf());
    ParseRun withParent(u"SELECT N.L, N.A FROM T.Lines N");
    withParent.select();
    SqlSource* root = withParent.first()->from.root.get();
    ASSERT_FALSE(root->isLeaf());
    EXPECT_EQ(root->join.joinType, join_inner);
    EXPECT_EQ(root->left->ref.table->name(), u"T");
    EXPECT_EQ(root->right->ref.table->name(), u"Lines");
}

TEST(SqlSelectParse, StarAndPathLists) {
    ParseRun run(u"SELECT * FROM U");
    run.select();
    ASSERT_EQ(run.first()->selectItems.size(), 4u);
    EXPECT_EQ(run.item(1)->text(), u"U.F");
    ParseRun list(u"SELECT U.(F AS X, G) FROM U");
    list.select();
    ASSERT_EQ(list.first()->selectItems.size(), 2u);
    EXPECT_EQ(list.item(0)->alias, u"X");
    EXPECT_EQ(list.item(1)->text(), u"U.G");
}

TEST(SqlSelectParse, UnionParts) {
    ParseRun run(u"SELECT T.A FROM T UNION ALL SELECT U.F FROM U UNION SELECT 1 FROM U");
    run.select();
    ASSERT_EQ(run.context->parts.size(), 3u);
    EXPECT_EQ(run.context->unionAll, (std::vector<uint8_t>{0, 1, 0}));
    const SelectErrorCase cases[] = {
        {u"SELECT T.A FROM T UNION SELECT T.A, T.B FROM T", 350},
        {u"SELECT T.A, T.B FROM T UNION SELECT T.A FROM T", 352},
        {u"SELECT T.A FROM T UNION SELECT T.S FROM T", 366},
        {u"SELECT T.W FROM T UNION SELECT T.W FROM T", 498},
        {u"SELECT T.A FROM T UNION T", 347},
        {u"SELECT T.A FROM T UNION ALL T", 349},
        {u"SELECT T.A AS X, T.B AS X FROM T", 362},
        {u"SELECT T.A FROM T UNION SELECT T.A FROM T ORDER BY T.B", 216},
        {u"SELECT T.A FROM T ORDER BY 1", 431},
        {u"SELECT T.A FROM T GROUP BY T.W", 497},
        {u"SELECT T.A FROM T ORDER T.A", 194},
        {u"SELECT T.A FROM T GROUP T.A", 194},
        {u"SELECT TOP X T.A FROM T", 292},
        // A count has no sign and fits 32 bits: never wrapped, saturated or read without its sign.
        {u"SELECT TOP -1 T.A FROM T", 292},
        {u"SELECT TOP - 1 T.A FROM T", 292},
        {u"SELECT TOP 4294967296 T.A FROM T", 348},
        {u"SELECT TOP 4294967297 T.A FROM T", 348},
        {u"SELECT TOP 4294967295 T.A FROM T", 0},
        {u"SELECT T.A FROM T LEFT OUTER T", 203},
        {u"SELECT T.A FROM T JOIN U", 204},
        {u"SELECT T.A FROM T FOR T", 432},
        {u"SELECT T.A FROM T FOR UPDATE OF U", 433},
        {u"SELECT T.A FROM T FOR UPDATE OF Nope", 267},
        {u"SELECT T.A FROM Nope", 207},
        {u"SELECT T.A FROM T.Nope", 221},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        EXPECT_EQ(select_error(c.statement), c.message);
    }
}

TEST(SqlSelectParse, OrderAndGroupLists) {
    ParseRun run(u"SELECT T.A FROM T GROUP BY T.A, T.A, 1 ORDER BY T.A DESC, T.A, T.B");
    run.select();
    EXPECT_EQ(run.first()->groupBy.size(), 1u);
    EXPECT_EQ(run.context->orderBy.size(), 2u);
    EXPECT_EQ(run.context->orderDirections, (std::vector<int32_t>{1, 0, 0}));
    ParseRun single(u"SELECT T.A FROM T GROUPBY T.A ORDERBY T.A");
    single.select();
    EXPECT_EQ(single.context->orderBy.size(), 1u);
    ParseRun forUpdate(u"SELECT T.A FROM T FOR UPDATE OF T");
    forUpdate.select();
    EXPECT_EQ(forUpdate.first()->forUpdateTables.size(), 2u);  // T and its nested Lines
}

TEST(SqlSelectParse, DerivedTables) {
    ParseRun run(u"SELECT X.A FROM (SELECT TOP 10 T.A FROM T ORDER BY T.A) X");
    run.select();
    // A derived source is quoted by its alias alone (its table is the statement's own).
    EXPECT_EQ(run.item(0)->text(), u"X.A");
    ASSERT_EQ(run.first()->nestedContexts.size(), 1u);
    const SqlStatementContext* nested = run.first()->nestedContexts.front().get();
    EXPECT_EQ(nested->parts.front()->selectItems.size(), 1u);
    EXPECT_EQ(nested->orderBy.size(), 1u);
    // A plain statement may be ordered without TOP.
    EXPECT_EQ(select_error(u"SELECT T.A FROM T ORDER BY T.A"), 0);
    const SelectErrorCase cases[] = {
        {u"SELECT X.A FROM (SELECT T.A FROM T)", 353},
        {u"SELECT X.A FROM (SELECT T.A FROM T ORDER BY T.A) X", 489},
        {u"SELECT X.A FROM (UPDATE) X", 349},
        {u"SELECT X.A FROM (SELECT T.A FROM T X", 132},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        EXPECT_EQ(select_error(c.statement), c.message);
    }
}

TEST(SqlSelectParse, ValueSubqueries) {
    ParseRun run(u"SELECT T.A FROM T WHERE T.F IN (SELECT U.F FROM U)");
    run.select();
    SqlExpr* in = run.first()->whereExpr.get();
    ASSERT_EQ(in->kind, expr_in);
    EXPECT_EQ(in->operands()[1]->kind, expr_subquery);
    EXPECT_EQ(select_error(u"SELECT T.A FROM T WHERE T.F IN (SELECT U.F, U.G FROM U)"), 257);
}

TEST(SqlSelectParse, CheckSelectList) {
    ParseRun ungrouped(u"SELECT SUM(T.A), T.B FROM T");
    ungrouped.select();
    EXPECT_EQ(message_of([&] {
                  ungrouped.parser->setCurrentQueryBlock(ungrouped.first());
                  ungrouped.parser->checkSelectList(false);
              }),
              376);
    ParseRun grouped(u"SELECT SUM(T.A), T.B FROM T GROUP BY T.B");
    grouped.select();
    grouped.parser->setCurrentQueryBlock(grouped.first());
    EXPECT_EQ(message_of([&] { grouped.parser->checkSelectList(false); }), 0);
    ParseRun distinct(u"SELECT DISTINCT T.W FROM T");
    distinct.select();
    distinct.parser->setCurrentQueryBlock(distinct.first());
    EXPECT_EQ(message_of([&] { distinct.parser->checkSelectList(false); }), 379);

    const struct {
        const char16_t* statement;
        bool withoutOrderBy;
        int32_t message;
    } cases[] = {
        // An expression of grouped columns, or grouped as a whole, passes; one ungrouped term not.
        {u"SELECT SUM(T.A), T.B + 1 FROM T GROUP BY T.B", false, 0},
        {u"SELECT SUM(T.A), T.B + T.F FROM T GROUP BY T.B", false, 376},
        {u"SELECT T.B + T.F, SUM(T.A) FROM T GROUP BY T.B + T.F", false, 0},
        {u"SELECT SUM(T.A), 5 FROM T", false, 0},
        {u"SELECT T.B FROM T GROUP BY T.B", false, 0},
        // ORDER BY is checked like the select list unless it is left out.
        {u"SELECT SUM(T.A) FROM T ORDER BY T.B", false, 376},
        {u"SELECT SUM(T.A) FROM T ORDER BY T.B", true, 0},
        // An aggregate inside another, wherever it stands, and also where ORDER BY is left out.
        {u"SELECT SUM(COUNT(*)) FROM T", false, 385},
        {u"SELECT T.B, SUM(T.A + MAX(T.F)) FROM T GROUP BY T.B", false, 385},
        {u"SELECT T.B FROM T GROUP BY T.B HAVING SUM(MAX(T.A)) > 0", false, 385},
        {u"SELECT T.B FROM T GROUP BY T.B ORDER BY MAX(SUM(T.A))", true, 385},
        {u"SELECT CASE WHEN COUNT(*) > 1 THEN SUM(T.A) ELSE 0 END FROM T", false, 0},
        {u"SELECT DISTINCT T.S, T.A FROM T", false, 0},
        {u"SELECT DISTINCT T.S, T.W FROM T", false, 379},
        // With a nested table in the select list the grouping must be by columns of its level.
        {u"SELECT T.A, T.Lines.L FROM T GROUP BY T.A", false, 400},
        {u"SELECT T.Lines.L FROM T GROUP BY T.Lines.L", false, 0},
        // Aggregates of the nested rows beside main columns group those rows per main row.
        {u"SELECT T.A, SUM(T.Lines.L) FROM T", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        ParseRun run(c.statement);
        ASSERT_EQ(message_of([&] { run.select(); }), 0);
        run.parser->setCurrentQueryBlock(run.first());
        EXPECT_EQ(message_of([&] { run.parser->checkSelectList(c.withoutOrderBy); }), c.message);
    }
    // A SELECT left with no items (its items taken away) is refused.
    ParseRun empty(u"SELECT T.A FROM T");
    empty.select();
    empty.first()->selectItems.clear();
    empty.parser->setCurrentQueryBlock(empty.first());
    EXPECT_EQ(message_of([&] { empty.parser->checkSelectList(false); }), 381);
}

TEST(SqlSelectParse, IntoTargetTable) {
    const SelectErrorCase cases[] = {
        {u"SELECT T.A INTO #X FROM T", 392, 0},
        {u"SELECT T.A INTO X FROM T", 391, 1},
        {u"SELECT T.A INTO FROM T", 390, 1},
        {u"SELECT X.A FROM (SELECT T.A INTO #Y FROM T) X", 393, 1},
        {u"SELECT T.A FROM T UNION SELECT T.A INTO #Y FROM T", 394, 1},
        {u"SELECT T.A INTO #Y FROM T ORDER BY T.A", 489, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        EXPECT_EQ(select_error(c.statement, c.scopes), c.message);
    }

    ParseRun run(u"SELECT T.A, T.R AS Link, T.A + 1 INTO #X FROM T", 1);
    ASSERT_EQ(message_of([&] { run.select(); }), 0);
    run.parser->defineIntoTable();
    IDBTable* table = run.first()->intoTable.get();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->name(), u"#X");
    ASSERT_EQ(table->fields().size(), 3u);
    EXPECT_EQ(table->fields()[0]->name(), u"A");
    EXPECT_EQ(table->fields()[1]->name(), u"Link");
    EXPECT_TRUE(table->fields()[1]->nullable());
    EXPECT_EQ(table->fields()[2]->name(), u"");
    EXPECT_EQ(table->tableNumber(), run.schema->lastTableNumber() + 1);
    EXPECT_FALSE(run.first()->dropFirst);
    EXPECT_EQ(run.parser->tempTables().count(fold_name(u"#x")), 1u);

    // The same name again replaces the table, which the statement then drops first.
    ParseRun again(u"SELECT T.B INTO #x FROM T", 1);
    again.parser->tempTables() = run.parser->tempTables();
    ASSERT_EQ(message_of([&] { again.select(); }), 0);
    again.parser->defineIntoTable();
    EXPECT_TRUE(again.first()->dropFirst);
    EXPECT_EQ(again.parser->tempTables().at(fold_name(u"#X")).get(), again.first()->intoTable.get());

    ParseRun twoComputed(u"SELECT T.A + 1, T.B + 1 INTO #X FROM T", 1);
    twoComputed.select();
    EXPECT_EQ(message_of([&] { twoComputed.parser->defineIntoTable(); }), 490);
    EXPECT_TRUE(twoComputed.parser->tempTables().empty());
    EXPECT_EQ(twoComputed.first()->intoTable.get(), nullptr);
}

TEST(SqlSelectParse, TwoPassesOverOneReading) {
    const core::wstring text =
        u"SELECT T.A, SUM(T.B) FROM T, (SELECT TOP 5 U.F FROM U ORDER BY U.F) X "
        u"WHERE T.F IN (SELECT U.F FROM U) GROUP BY T.A";
    ParseRun run(text + u"; SELECT 1");
    std::vector<int32_t> trace;
    run.parser->setTokenTrace(&trace);
    run.select();
    EXPECT_EQ(run.parser->token(), tok_semicolon);
    // Each character up to the token after the statement was taken from the stream once.
    EXPECT_EQ(run.stream.reads, text.size() + 1);
    auto marker = std::find(trace.begin(), trace.end(), -2);
    ASSERT_NE(marker, trace.end());
    const std::vector<int32_t> first(trace.begin(), marker);
    const std::vector<int32_t> second(marker + 1, trace.end());
    // The second pass steps over the derived table's SELECT, which was read twice in the first.
    EXPECT_LT(second.size(), first.size());
    EXPECT_EQ(second.front(), kw::select_);
    EXPECT_EQ(second.back(), tok_semicolon);
    // Without a derived table both passes see the same tokens.
    ParseRun plain(u"SELECT T.A FROM T WHERE T.B > 1 ORDER BY T.A");
    std::vector<int32_t> plainTrace;
    plain.parser->setTokenTrace(&plainTrace);
    plain.select();
    auto mark = std::find(plainTrace.begin(), plainTrace.end(), -2);
    ASSERT_NE(mark, plainTrace.end());
    EXPECT_EQ(std::vector<int32_t>(plainTrace.begin(), mark), std::vector<int32_t>(mark + 1, plainTrace.end()));
    EXPECT_EQ(plain.stream.reads, core::wstring(u"SELECT T.A FROM T WHERE T.B > 1 ORDER BY T.A").size())
        << "each character once";
}

TEST(SqlSelectParse, SourceKeyColumnOfATableAndOfANestedTable) {
    ParseRun run(u"SELECT T.A FROM T");
    run.select();
    run.parser->setCurrentQueryBlock(run.first());
    SqlExpr* key = run.parser->makeSourceKeyColumn(run.item(0));
    EXPECT_EQ(key->text(), u"T.A.ID");
    ASSERT_EQ(key->type.size(), 1u);
    EXPECT_TRUE(key->type[0].isSelfRef());
    EXPECT_EQ(key->lastField()->name(), u"ID");
    EXPECT_EQ(run.parser->makeSourceKeyColumn(run.item(0)), key) << "registered once";
    // A nested table's column gives the key of its owner, read through the line's source.
    ParseRun nested(u"SELECT T.Lines.L FROM T");
    nested.select();
    nested.parser->setCurrentQueryBlock(nested.first());
    SqlExpr* owner = nested.parser->makeSourceKeyColumn(nested.item(0));
    EXPECT_EQ(owner->lastField(), nested.schema->tableByName(u"T")->fieldByName(u"ID"));
}

// The columns of "*" and "alias.*" in a select list are numbered by the block's two position
// words: each column of a main-level source is a group of its own, the columns of a nested table
// (a further query level) one group, numbered within it.
TEST(SqlSelectParse, ExpandedColumnsAreNumberedByTheirSourceLevel) {
    auto words = [](const SqlQueryBlock& block) {
        core::wstring out;
        for (const auto& e : block.selectItems)
            out += core::ascii_to_wide(std::to_string(e->itemPosition[0]) + "." + std::to_string(e->itemPosition[1]) +
                                       " ");
        return out;
    };
    const struct {
        const char16_t* statement;
        const char16_t* words;
    } cases[] = {
        {u"SELECT U.* FROM U", u"1.0 2.0 3.0 4.0 "},
        {u"SELECT U.F, U.* FROM U", u"0.0 2.0 3.0 4.0 5.0 "},
        {u"SELECT * FROM U", u"1.0 2.0 3.0 4.0 "},
        {u"SELECT U.F, T.Lines.* FROM T, U", u"0.0 1.1 "},
        {u"SELECT T.Lines.*, T.A FROM T", u"0.1 1.0 "},
        // The table's own columns, then its nested table as one further group.
        {u"SELECT X.* FROM T X", u"1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 10.0 11.0 12.0 13.1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        ParseRun run(c.statement);
        ASSERT_EQ(message_of([&] { run.select(); }), 0);
        EXPECT_EQ(words(*run.first()), c.words);
    }
}

// A subquery used as a value gives one column of its main query level; aggregates beside the
// nested rows of a further level read those rows, whatever the order of the items; a followed
// reference stays on its source's level and is aggregated like any column there.
TEST(SqlSelectParse, ValueSubqueriesAndAggregatesBesideFurtherLevels) {
    const SelectErrorCase cases[] = {
        {u"SELECT T.A FROM T WHERE T.F IN (SELECT X.Lines.L FROM T X)", 257},
        {u"SELECT T.A FROM T WHERE T.F IN (SELECT SUM(X.Lines.L) FROM T X)", 257},
        {u"SELECT T.A FROM T WHERE T.F IN (SELECT X.F FROM T X WHERE X.Lines.L > 1)", 0},
        // A SELECT stands as a value only after IN.
        {u"SELECT T.A FROM T WHERE T.F > (SELECT MAX(U.F) FROM U)", 198},
        {u"SELECT T.Lines.L, SUM(T.A) FROM T", 277},
        {u"SELECT SUM(T.A), T.Lines.L FROM T", 277},
        {u"SELECT COUNT(*), T.Lines.L FROM T", 277},
        {u"SELECT SUM(T.A) + SUM(T.Lines.L) FROM T", 277},
        {u"SELECT T.Lines.L, COUNT(*) FROM T", 277},
        {u"SELECT T.Lines.L, MAX(T.A + 1) FROM T", 277},
        {u"SELECT T.Lines.L, SUM(T.Lines.L) FROM T", 0},
        // An aggregate of a subquery belongs to the subquery's own block.
        {u"SELECT T.Lines.L FROM T WHERE T.A IN (SELECT MAX(U.F) FROM U)", 0},
        {u"SELECT T.Lines.L, (SELECT MAX(U.F) FROM U) AS M FROM T", 198},
        {u"SELECT SUM(T.Lines.L), T.A FROM T", 0},
        {u"SELECT T.A, SUM(T.Lines.L), T.Lines.L FROM T", 0},
        {u"SELECT SUM(T.R.F) FROM T", 0},
        {u"SELECT T.R.G, SUM(T.A) FROM T GROUP BY T.R.G", 0},
        {u"SELECT DISTINCT T.R.G FROM T", 0},
        {u"SELECT DISTINCT T.R.G, SUM(T.A) FROM T GROUP BY T.R.G", 0},
        {u"SELECT DISTINCT CAST(T.RA AS REF(U)).G FROM T", 0},
        {u"SELECT DISTINCT T.ID.S, COUNT(DISTINCT T.ID.A) FROM T GROUP BY T.ID.S", 0},
        {u"SELECT DISTINCT T.A, T.Lines.L FROM T", 228},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        EXPECT_EQ(select_error(c.statement, c.scopes), c.message);
    }
    ParseRun grouped(u"SELECT T.R.G, SUM(T.A) FROM T GROUP BY T.R.G");
    grouped.select();
    grouped.parser->setCurrentQueryBlock(grouped.first());
    EXPECT_EQ(message_of([&] { grouped.parser->checkSelectList(false); }), 0);
}

// The first part of a statement level whose rows are described by a table or delivered as a value
// (SELECT ... INTO, a derived table, a subquery after IN) gives its columns their types: a bare NULL there
// is refused when UNION parts follow, whose values it would turn into NULL. Computed items and a
// NULL elsewhere stay accepted.
TEST(SqlSelectParse, FirstPartsOfStoredRowsNeedTypedColumns) {
    const SelectErrorCase cases[] = {
        {u"SELECT X.N FROM (SELECT NULL AS N FROM T UNION ALL SELECT T.A FROM T) X", 281},
        {u"SELECT X.N FROM (SELECT CONSTTABLE.(N) UNION ALL SELECT T.A FROM T) X", 281},
        {u"SELECT T.A FROM T WHERE T.F IN (SELECT NULL FROM U UNION ALL SELECT U.F FROM U)", 281},
        {u"SELECT NULL AS N INTO #X FROM T UNION ALL SELECT T.A FROM T", 281, 1},
        {u"SELECT SUM(T.A) FROM T", 0},
        {u"SELECT T.A + 1, 5 FROM T", 0},
        {u"SELECT NULL AS N FROM T UNION ALL SELECT T.A FROM T", 0},
        {u"SELECT X.N FROM (SELECT NULL AS N FROM T) X", 0},
        {u"SELECT X.N FROM (SELECT T.A AS N FROM T UNION ALL SELECT NULL FROM T) X", 0},
        {u"SELECT X.N FROM (SELECT SUM(T.A) + 1 AS N FROM T UNION ALL SELECT 2 FROM T) X", 0},
        {u"SELECT T.A FROM T WHERE T.F IN (SELECT MAX(U.F) FROM U UNION ALL SELECT 1 FROM U)", 0},
        {u"SELECT T.A + 1, T.B + 1 INTO #X FROM T", 0, 1},
        // Every kind of delivery: NOT IN, and the contexts nested in a derived table.
        {u"SELECT T.A FROM T WHERE T.F NOT IN (SELECT NULL FROM U UNION SELECT U.F FROM U)", 281},
        {u"SELECT X.N FROM (SELECT T.A AS N FROM T WHERE T.F IN (SELECT NULL FROM U UNION ALL "
         u"SELECT U.F FROM U)) X",
         281},
        {u"SELECT Y.N FROM (SELECT X.N FROM (SELECT NULL AS N FROM T UNION ALL SELECT T.A FROM T) X) Y", 281},
        {u"SELECT X.N FROM (SELECT T.A AS N FROM T UNION ALL SELECT NULL FROM T UNION ALL SELECT T.B FROM T) X", 0},
        // A NULL in a later part, or in a first part with nothing after it, passes.
        {u"SELECT T.A AS N INTO #X FROM T UNION ALL SELECT NULL FROM T", 0, 1},
        {u"SELECT NULL AS N INTO #X FROM T", 0, 1},
        {u"SELECT T.A FROM T WHERE T.F IN (SELECT U.F FROM U UNION ALL SELECT NULL FROM U)", 0},
        {u"SELECT T.A FROM T WHERE T.F IN (SELECT NULL FROM U)", 0},

        {u"SELECT X.N FROM (SELECT CONSTTABLE.(N) AS N) X", 0},
        {u"SELECT NULL AS N FROM T UNION ALL SELECT NULL FROM T UNION ALL SELECT T.A FROM T", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        EXPECT_EQ(select_error(c.statement, c.scopes), c.message);
    }
    ParseRun named(u"SELECT X.N FROM (SELECT NULL AS N FROM T UNION ALL SELECT T.A FROM T) X");
    try {
        named.select();
        ADD_FAILURE() << "no error";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.detail(), u"M281 N (pos=34)");
    }
}

}  // namespace
