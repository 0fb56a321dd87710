// UPDATE and DELETE in the statement parser: the statement block with its target, FROM tree,
// WHERE and lock key, the SET list's assignments, the dependent DELETE, UPDATE and INSERT of a
// SET list with their key table, and the statements' errors.
#include <gtest/gtest.h>

#include "database/parser/parse_support.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Parses one UPDATE or DELETE and keeps its result alive for the checks. parse() hands back a raw
// pointer into context, so the block lives only as long as this object. Members are destroyed in
// reverse order, which drops the statement context before the ParseRun whose parser built it.
struct ChangeRun {
    explicit ChangeRun(const core::wstring& text) : run(text) {}
    SqlQueryBlock* parse() {
        // The parser has to stand on the first token before a statement method is chosen. Any
        // first token other than UPDATE goes to the DELETE path, so a text that starts otherwise
        // would be tested as a DELETE.
        run.parser->next();
        context =
            run.parser->token() == tok_update ? run.parser->parseUpdateStatement() : run.parser->parseDeleteStatement();
        return context->parts.front().get();
    }
    ParseRun run;
    SqlPtr<SqlStatementContext> context;
};

// Gives the message number the parse raises, or 0 when it succeeds. Each call builds its own
// ChangeRun, so a parser left halfway through a refused text cannot affect the next case.
int32_t change_error(const core::wstring& text) {
    ChangeRun change(text);
    return message_of([&] { change.parse(); });
}

// The FROM tree as text: leaves by alias, joins as (left kind right).
core::wstring tree_of(const SqlSource* node) {
    if (node == nullptr) return u"-";
    // The star marks the leaf that carries tableFlag, which in these tests is the table being
    // changed: `(_U CROSS _T*)` reads from _U and changes _T.
    if (node->isLeaf()) return node->ref.alias + (node->ref.tableFlag ? u"*" : u"");
    // The names are picked by the numeric value of joinType, so their order has to follow that
    // enumeration. A kind added there without a name here would index past the array.
    static const char16_t* kinds[] = {u"INNER", u"LEFT", u"RIGHT", u"FULL", u"CROSS"};
    return u"(" + tree_of(node->left.get()) + u" " + kinds[node->join.joinType] + u" " + tree_of(node->right.get()) +
           u")";
}

// Checks how the target gets into the FROM tree. A target absent from the second FROM is cross
// joined on the right of the other sources, while one already listed there is marked in place.
// With `DELETE X FROM T X` the target is found by its alias, and the alias shows in both the leaf
// name and the column text.
TEST(SqlChangeParse, DeleteTargetsAndConditions) {
    const struct {
        const char16_t* text;
        const char16_t* tree;
        const char16_t* where;
    } cases[] = {
        {u"DELETE FROM T", u"_T*", u""},
        {u"DELETE T WHERE A > 1", u"_T*", u"T.A > 1"},
        {u"DELETE FROM T FROM U WHERE T.R = U.ID", u"(_U CROSS _T*)", u"T.R = U.ID"},
        // A FROM source named like the target is the target (no join of the table with itself).
        {u"DELETE FROM T FROM T, U WHERE T.F = U.F", u"(_T* CROSS _U)", u"T.F = U.F"},
        {u"DELETE X FROM T X WHERE X.A = 1", u"_T_X*", u"T:X.A = 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        ChangeRun change(c.text);
        SqlQueryBlock* block = nullptr;
        // Fatal on purpose: after an exception block is still null and the checks below would
        // dereference it.
        ASSERT_EQ(message_of([&] { block = change.parse(); }), 0);
        EXPECT_EQ(block->operandMode, 2);
        EXPECT_EQ(block->targetTable->name(), u"T");
        EXPECT_EQ(block->targetKeyField->name(), u"ID");
        EXPECT_EQ(tree_of(block->from.root.get()), c.tree);
        // A statement without WHERE leaves whereExpr null, which the table writes as an empty
        // text.
        EXPECT_EQ(block->whereExpr ? block->whereExpr->text() : u"", c.where);
        // Standing on the end token shows that the whole text was consumed, so a clause the parser
        // silently stopped at would fail here.
        EXPECT_EQ(change.run.parser->token(), tok_end);
    }
}

// A DELETE is read once: its IN (SELECT ...) is read twice on its own and becomes a value.
TEST(SqlChangeParse, DeleteWithASubqueryAfterIn) {
    // The AND after the closing parenthesis matters: reading the subquery twice must leave the
    // parser just behind it, or the second condition would be lost or misread.
    ChangeRun change(u"DELETE FROM T WHERE T.F IN (SELECT U.F FROM U WHERE U.Q = 1) AND T.A > 0");
    SqlQueryBlock* block = nullptr;
    ASSERT_EQ(message_of([&] { block = change.parse(); }), 0);
    ASSERT_TRUE(block->whereExpr);
    // An IN subquery prints just its select list, so its FROM and WHERE don't show in the outer
    // text. The inner condition is therefore checked on the nested block.
    EXPECT_EQ(block->whereExpr->text(), u"T.F IN (SELECT U.F) AND T.A > 0");
    // One context although the subquery is read twice: the second reading must not leave a
    // duplicate behind.
    ASSERT_EQ(block->nestedContexts.size(), 1u);
    const SqlQueryBlock& inner = *block->nestedContexts[0]->parts.at(0);
    ASSERT_EQ(inner.selectItems.size(), 1u);
    EXPECT_EQ(inner.selectItems[0]->text(), u"U.F");
    ASSERT_TRUE(inner.whereExpr);
    EXPECT_EQ(inner.whereExpr->text(), u"U.Q = 1");
    EXPECT_EQ(change.run.parser->token(), tok_end);
}

TEST(SqlChangeParse, UpdateAssignmentsAndLockKey) {
    ChangeRun change(
        u"UPDATE T SET A = A + 1, S = \"x\", F = U.F FROM U WHERE T.R = U.ID "
        u"WITH LOCK KEY (\"key\")");
    SqlQueryBlock* block = change.parse();
    EXPECT_EQ(block->operandMode, 3);
    EXPECT_EQ(block->lockKey, u"key");
    EXPECT_EQ(tree_of(block->from.root.get()), u"(_U CROSS _T*)");
    ASSERT_EQ(block->assignments.size(), 3u);
    // Assignments keep the order of the SET list. The expected texts show what parsing changes:
    // the bare A gains its table and becomes `T.A+1`, and the double-quoted string is printed with
    // single quotes.
    const char16_t* fields[] = {u"A", u"S", u"F"};
    const char16_t* values[] = {u"T.A+1", u"'x'", u"U.F"};
    for (size_t i = 0; i < 3; ++i) {
        const SqlAssignment& a = block->assignments[i];
        EXPECT_EQ(a.table->name(), u"T");
        EXPECT_EQ(a.field->name(), fields[i]);
        EXPECT_EQ(a.value->text(), values[i]);
        EXPECT_EQ(a.value->type, a.field->type()) << "the value is cast to the field's type";
    }
    EXPECT_EQ(change.run.parser->token(), tok_end);
}

// Dependent statements share the assignments list with plain ones, in text order: index 0 is `A =
// 1`, then the DELETE, the UPDATE and the INSERT. The first two are held in dependent as whole
// statement contexts, the last in nestedInsert.
TEST(SqlChangeParse, DependentStatementsActOnNestedTablesThroughTheKeyTable) {
    ChangeRun change(
        u"UPDATE T SET A = 1, (DELETE FROM Lines WHERE L = 2), "
        u"(UPDATE Lines SET L = L + 1), (INSERT INTO Lines (L) VALUES ((3), (4))) "
        u"WHERE A = 0");
    SqlQueryBlock* block = change.parse();
    ASSERT_EQ(block->assignments.size(), 4u);
    const SqlAssignment& removal = block->assignments[1];
    ASSERT_TRUE(removal.dependent);
    SqlQueryBlock* inner = removal.dependent->parts.front().get();
    EXPECT_EQ(inner->parent, block);
    EXPECT_EQ(inner->operandMode, 2);
    EXPECT_EQ(inner->targetTable->name(), u"Lines");
    // The dependent's own table is reached through an inner join with the key table, on the
    // parent's key field ID. That join limits the change to nested rows belonging to the selected
    // parents; the dependent's WHERE stays separate and narrows them further.
    EXPECT_EQ(tree_of(inner->from.root.get()), u"(#K5TmpTable INNER _T_Lines*)");
    ASSERT_TRUE(inner->keyTable);
    EXPECT_EQ(inner->keyTable->fields().front()->name(), u"ID");
    EXPECT_EQ(inner->from.root->join.on->text(), u"#K5TmpTable.ID = _T_Lines.ID");
    EXPECT_EQ(inner->whereExpr->text(), u"Lines.L = 2");

    const SqlAssignment& change2 = block->assignments[2];
    ASSERT_TRUE(change2.dependent);
    SqlQueryBlock* updated = change2.dependent->parts.front().get();
    EXPECT_EQ(updated->operandMode, 3);
    ASSERT_EQ(updated->assignments.size(), 1u);
    EXPECT_EQ(updated->assignments.front().value->text(), u"Lines.L+1");

    const SqlAssignment& insert = block->assignments[3];
    ASSERT_TRUE(insert.nestedInsert);
    EXPECT_EQ(insert.nestedInsert->target->table->name(), u"Lines");
    // The outer parentheses enclose the list of rows and the inner ones a row each, so `((3),
    // (4))` is two rows of one value.
    EXPECT_EQ(insert.nestedInsert->rows->rowCount(), 2);
    EXPECT_EQ(block->whereExpr->text(), u"T.A = 0");
    EXPECT_EQ(change.run.parser->token(), tok_end);
}

// The conditions of dependent statements read their subqueries in place, like an UPDATE's own:
// each subquery is a nested context of the dependent's block, read once more in the second pass
// (nothing is built while the enclosing UPDATE is first read).
TEST(SqlChangeParse, SubqueriesInTheConditionsOfDependentStatements) {
    ChangeRun change(
        u"UPDATE T SET A = 1, (DELETE FROM Lines WHERE L IN (SELECT U.F FROM U WHERE U.Q = 1)), "
        u"(UPDATE Lines SET L = 0 WHERE L NOT IN (SELECT U.F FROM U) AND L IN (SELECT MAX(U.F) FROM U)) "
        u"WHERE T.F IN (SELECT U.F FROM U)");
    SqlQueryBlock* block = nullptr;
    ASSERT_EQ(message_of([&] { block = change.parse(); }), 0);
    ASSERT_EQ(block->assignments.size(), 3u);
    const struct {
        const char16_t* where;
        std::vector<const char16_t*> subqueries;  // the select item of each nested context
    } dependents[] = {
        {u"Lines.L IN (SELECT U.F)", {u"U.F"}},
        {u"Lines.L NOT IN (SELECT U.F) AND Lines.L IN (SELECT MAX(U.F))", {u"U.F", u"MAX(U.F)"}},
    };
    // Entry i of the table belongs to assignment i + 1, because assignment 0 is the plain `A = 1`.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(block->assignments[i + 1].dependent);
        const SqlStatementContext& context = *block->assignments[i + 1].dependent;
        const SqlQueryBlock& inner = *context.parts.front();
        ASSERT_TRUE(inner.whereExpr);
        EXPECT_EQ(inner.whereExpr->text(), dependents[i].where);
        ASSERT_EQ(inner.nestedContexts.size(), dependents[i].subqueries.size());
        for (size_t n = 0; n < inner.nestedContexts.size(); ++n) {
            const SqlStatementContext& nested = *inner.nestedContexts[n];
            // Two parent links are checked: the subquery's context points to the dependent's
            // context, and its block to the dependent's block. A link to the outer UPDATE instead
            // would resolve names at the wrong level.
            EXPECT_EQ(nested.parent, &context);
            ASSERT_EQ(nested.parts.size(), 1u);
            EXPECT_EQ(nested.parts.front()->parent, &inner);
            ASSERT_EQ(nested.parts.front()->selectItems.size(), 1u);
            EXPECT_EQ(nested.parts.front()->selectItems[0]->text(), dependents[i].subqueries[n]);
        }
    }
    // The three subqueries inside the dependents are counted on their own blocks, so the outer
    // block holds just the one from its final WHERE.
    EXPECT_EQ(block->nestedContexts.size(), 1u) << "the UPDATE's own subquery";
    EXPECT_EQ(block->whereExpr->text(), u"T.F IN (SELECT U.F)");
    EXPECT_EQ(change.run.parser->token(), tok_end);

    // A SELECT stands as a value only after IN: a dependent UPDATE's SET value is no place for it.
    ChangeRun valued(u"UPDATE T SET (UPDATE Lines SET L = (SELECT MAX(U.F) FROM U)) WHERE A = 0");
    EXPECT_EQ(message_of([&] { valued.parse(); }), 198);

    // The 132 cases close the subquery but not the dependent statement around it. The last case
    // uses a column of the outer UPDATE's table inside a dependent's subquery: that table is not
    // visible there, so it gives the same 223 as a column that doesn't exist.
    const struct {
        const char16_t* text;
        int32_t message;
    } errors[] = {
        {u"UPDATE T SET (DELETE FROM Lines WHERE L IN (SELECT U.F, U.G FROM U))", 257},
        {u"UPDATE T SET (UPDATE Lines SET L = 0 WHERE L IN (SELECT U.F, U.G FROM U))", 257},
        {u"UPDATE T SET (DELETE FROM Lines WHERE L IN (SELECT N.F FROM Nope N))", 207},
        {u"UPDATE T SET (UPDATE Lines SET L = 0 WHERE L IN (SELECT U.F FROM U)", 132},
        {u"UPDATE T SET (DELETE FROM Lines WHERE L IN (SELECT U.F FROM U)", 132},
        {u"UPDATE T SET (DELETE FROM Lines WHERE L IN (SELECT U.F FROM U WHERE U.Nope = 1))", 223},
        {u"UPDATE T SET (UPDATE Lines SET L = 0 WHERE L IN (SELECT U.F FROM U WHERE T.A = 1))", 223},
    };
    for (const auto& c : errors) {
        SCOPED_TRACE(core::to_utf8(c.text));
        EXPECT_EQ(change_error(c.text), c.message);
    }
}

TEST(SqlChangeParse, Errors) {
    // Neighbouring cases differ by one detail to pin down which check fires. An unknown table is
    // 371 as the main target but 221 as a dependent's. In the lock clause a missing LOCK is 333, a
    // missing KEY 334 and a key that is no string 335. Dependents cannot hold dependents of their
    // own (270), nor take FOR UPDATE (436) or a lock key (336).
    const struct {
        const char16_t* text;
        int32_t message;
    } cases[] = {
        {u"DELETE FROM", 122},
        {u"DELETE FROM Nope", 371},
        {u"UPDATE T A = 1", 122},
        {u"UPDATE T SET Nope = 1", 208},
        {u"UPDATE T SET A 1", 269},
        {u"UPDATE T SET A = \"x\"", 271},
        {u"UPDATE T SET A = 1, A = 2", 273},
        {u"UPDATE T SET 5", 268},
        {u"UPDATE T SET (SELECT 1)", 274},
        {u"UPDATE T SET (DELETE FROM Lines", 132},
        {u"UPDATE T SET (DELETE FROM Nope)", 221},
        {u"UPDATE T SET (UPDATE Lines SET L = 1, (DELETE FROM Lines))", 270},
        {u"UPDATE T SET (UPDATE Lines SET L = 1 FOR UPDATE)", 436},
        {u"UPDATE T SET (DELETE FROM Lines FOR UPDATE)", 436},
        {u"UPDATE T SET (DELETE FROM Lines WITH LOCK KEY (\"k\"))", 336},
        {u"UPDATE T SET (INSERT REF INTO Lines (L) VALUES (1))", 424},
        {u"UPDATE T SET (INSERT INTO Nope (L) VALUES (1))", 221},
        {u"DELETE FROM T WITH LOCK Name", 334},
        {u"DELETE FROM T WITH KEY", 333},
        {u"DELETE FROM T WITH LOCK KEY \"k\"", 126},
        {u"DELETE FROM T WITH LOCK KEY (1)", 335},
        {u"DELETE FROM T WITH LOCK KEY (\"k\"", 132},
        {u"DELETE FROM T WHERE T.F IN (SELECT U.F, U.G FROM U)", 257},
        {u"DELETE FROM T WHERE T.F IN (SELECT U.F FROM U", 123},
        // The first part of a subquery gives its column a type (a bare NULL has none).
        {u"DELETE FROM T WHERE T.F IN (SELECT NULL FROM U UNION ALL SELECT U.F FROM U)", 281},
        {u"UPDATE T SET A = 1 WHERE T.F IN (SELECT NULL FROM U UNION ALL SELECT U.F FROM U)", 281},
        {u"UPDATE T SET (DELETE FROM Lines WHERE L IN (SELECT NULL FROM U UNION ALL SELECT U.F FROM U))", 281},
        {u"DELETE FROM T WHERE T.F IN (SELECT U.F FROM U UNION ALL SELECT NULL FROM U)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        EXPECT_EQ(change_error(c.text), c.message);
    }
}

TEST(SqlChangeParse, AFieldAssignedTwiceIsNamed) {
    // The two assignments to B are kept apart by one to A, so comparing neighbours alone would
    // miss the repetition.
    ChangeRun change(u"UPDATE T SET B = 1, A = 2, B = 3");
    try {
        change.parse();
        ADD_FAILURE();
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.messageId(), 273);
        // The eight characters compared hold the message number, the field and the table, in that
        // order; what follows them is left open.
        EXPECT_EQ(e.detail().substr(0, 8), u"M273 B T");
    }
}

TEST(SqlChangeParse, NamesAlongANestedSourceAndItsParents) {
    ParseRun run(u"SELECT N.L FROM T.Lines N");
    run.select();
    SqlQueryBlock* block = run.first();
    // The lookups below are called directly, outside a parse, so the block they work on has to be
    // set first.
    run.parser->setCurrentQueryBlock(block);
    // This pointer is used again after the root has changed. Adding the parent's join puts a join
    // node at the root and keeps this same leaf below it.
    SqlSource* lines = block->from.root.get();
    ASSERT_TRUE(lines->isLeaf());
    SqlTerm term;
    term.currentSource = lines;
    // A field of the nested table itself leaves the tree as it is.
    EXPECT_EQ(run.parser->findFieldInSources(u"L", term)->name(), u"L");
    EXPECT_TRUE(block->from.root->isLeaf());
    // A field of the parent table puts the parent's join into the tree and moves the term there.
    IDBField* a = run.parser->findFieldInSources(u"A", term);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(tree_of(block->from.root.get()), u"(_T INNER _T_Lines_N)");
    EXPECT_EQ(term.currentTable->name(), u"T");
    // The term now stands on the parent source, and an unknown name gives null there instead of
    // raising an error.
    EXPECT_EQ(run.parser->findFieldInSources(u"Nope", term), nullptr);
    // A fresh term is needed because the lookup of A moved the first one to the parent; this one
    // starts at the nested table again.
    SqlTerm again;
    again.currentSource = lines;
    EXPECT_EQ(run.parser->findTableInSources(u"Lines", again)->name(), u"Lines");
    EXPECT_EQ(run.parser->findTableInSources(u"T", again)->name(), u"T");
    // A column of the main query level is used as it is.
    SqlExpr* column = run.item(0);
    EXPECT_EQ(run.parser->rebaseReferenceExpr(column), column);
    run.parser->finishStatement();
}

// A reference followed at a source of a further query level (source number 2 and up) whose last
// steps stand on a main-level source is read there: the join's condition takes the reference
// rebuilt on that source, not the further level's expression.
TEST(SqlChangeParse, AReferenceJoinOnAFurtherLevelReadsTheReferenceWhereItIsStored) {
    for (const int32_t number : {1, 2}) {
        SCOPED_TRACE(number);
        ParseRun run(u"SELECT N.L FROM T.Lines N");
        run.select();
        SqlQueryBlock* block = run.first();
        run.parser->setCurrentQueryBlock(block);
        SqlSource* lines = block->from.root.get();
        SqlTerm term;
        term.currentSource = lines;
        // This lookup is made for its side effect too: it joins the parent into the tree and moves
        // the term there, which yields the owner source needed for the binding below.
        IDBField* r = run.parser->findFieldInSources(u"R", term);
        ASSERT_NE(r, nullptr);
        SqlSource* owner = term.currentSource;
        ASSERT_EQ(owner->level(), 0);
        // The number is changed after the lookup, so the nested source counts as a further level
        // while its owner stays on the main one (level 0). With 1 both are main-level sources.
        lines->ref.sourceNumber = number;
        SqlPtr<SqlExpr> reference(new SqlExpr);
        reference->constant = false;
        // The reference is built by hand with a split: its source and text name the nested table,
        // but its binding points to the owner, where the field is stored. addReferenceJoin has to
        // choose between the two.
        reference->source = lines;
        reference->setText(u"N.R");
        reference->type = r->type();
        reference->bindings.emplace_back(new SqlColumnBinding(owner, r));

        SqlSource* joined = run.parser->addReferenceJoin(lines, reference.get(), run.schema->tableByName(u"U"));
        ASSERT_NE(joined, nullptr);
        ASSERT_NE(joined->parent, nullptr);
        // The new source is attached beside the nested table with a LEFT join, so rows whose
        // reference matches nothing are kept.
        EXPECT_EQ(tree_of(block->from.root.get()), u"(_T INNER (_T_Lines_N LEFT _U))");
        const SqlExpr* on = joined->parent->join.on.get();
        ASSERT_NE(on, nullptr);
        ASSERT_EQ(on->operands().size(), 2u);
        const SqlExpr* read = on->operands()[0].get();
        if (number == 1) {
            EXPECT_EQ(read->text(), u"N.R") << "the main levels use the reference as it is";
            EXPECT_EQ(read->source, lines);
        } else {
            EXPECT_EQ(read->text(), u"_T.R");
            EXPECT_EQ(read->source, owner);
            EXPECT_EQ(read->type, r->type());
            ASSERT_EQ(read->bindings.size(), 1u);
            EXPECT_EQ(read->bindings[0]->field.get(), r);
        }
        // The condition equates the reference with the ID reached through it: `N.R = N.R.ID` for
        // number 1 and `_T.R = _T.R.ID` for number 2.
        EXPECT_EQ(on->text(), read->text() + u" = " + read->text() + u".ID");
        // Following the same reference again reuses the join.
        EXPECT_EQ(run.parser->addReferenceJoin(lines, reference.get(), run.schema->tableByName(u"U")), joined);
        run.parser->finishStatement();
    }
}

}  // namespace
