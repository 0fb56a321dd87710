// The keyset cursor: its page statements, compared whole, against a scripted database component.
#include "dataaccess/keyset_cursor.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "dataaccess/cursor_position.h"
#include "fakes/fake_select_database.h"
#include "fakes/marked_messages.h"
#include "platform/core/numeric.h"
#include "schema/schema_builders.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Rows of numbers (or Null for an empty optional) under the given names.
core::InterfacePtr<IRecordReader> number_rows(const std::vector<core::wstring>& names,
                                              const std::vector<std::vector<std::optional<int>>>& rows) {
    auto buffer = RecordBuffer::create();
    buffer->begin(names);
    for (const auto& row : rows) {
        for (const auto& value : row) {
            if (value) buffer->putNumeric(core::Numeric(static_cast<int64_t>(*value)));
            else buffer->putNull();
        }
        buffer->endRow();
    }
    return core::InterfacePtr<IRecordReader>(buffer.get());
}

// Rewinds first, so a page can be read again for another column. A null page and a page without
// rows both give an empty list, which is why the tests check the page pointer itself where no page
// is expected.
std::vector<std::optional<int>> column_values(IRecordReader* rows, int32_t column) {
    std::vector<std::optional<int>> values;
    if (rows == nullptr) return values;
    rows->reset();
    while (rows->next()) {
        core::Numeric n;
        if (rows->getNumeric(column, n)) values.emplace_back(static_cast<int>(n.toInt64()));
        else values.emplace_back(std::nullopt);
    }
    return values;
}

// A schema with T (A NUMERIC nullable, B NUMERIC, ID REF SELF) and the cursor's database, whose
// answers are given in order (the probe gets the column names and no rows).
class ScriptedCursor : public ::testing::Test {
protected:
    void SetUp() override {
        schema_ = DBSchema::create();
        auto t = make_table(u"T");
        // A may be Null and B may not, and the predicates show it: going down from a value, A gets
        // "OR T.A IS NULL" while B has the plain comparison, as in T.B < 1.
        add_field(t.get(), u"A", {numeric_t(10, 0)}, true);
        add_field(t.get(), u"B", {numeric_t(10, 0)});
        add_field(t.get(), u"ID", {self_t()});
        schema_->addTable(t.get());
    }

    // Opening already runs one statement, the probe, so names_ must be set first and the answers
    // queued only after this call: one queued earlier would be taken by the probe. Each call makes
    // a new database, so the recorded statements start again, but answers left in the queue would
    // carry over.
    void open(const core::wstring& text, const std::vector<core::wstring>& names, const std::vector<KeySpec>& keys) {
        names_ = names;
        database_ = core::InterfacePtr<FakeSelectDatabase>(
            new FakeSelectDatabase(core::InterfacePtr<IDBSchema>(schema_.get()), [this](const core::wstring&) {
                // An empty queue answers with the column names and no rows. That serves the probe,
                // and it is also how a test plays the end of the data.
                if (answers_.empty()) return number_rows(names_, {});
                auto next = answers_.front();
                answers_.pop_front();
                return next;
            }));
        cursor_ = core::make_object<KeysetCursor, IKeysetCursorOpen>();
        cursor_->open(text, keys, database_.get());
        keyset_ = cursor_.query<IKeysetCursor>();
    }
    void answer(const std::vector<std::vector<std::optional<int>>>& rows) {
        answers_.push_back(number_rows(names_, rows));
    }
    // All statement texts since the last open(), in the order they ran; the first is the probe.
    const std::vector<core::wstring>& statements() const { return database_->statements; }

    core::InterfacePtr<DBSchema> schema_;
    std::vector<core::wstring> names_;
    std::deque<core::InterfacePtr<IRecordReader>> answers_;
    core::InterfacePtr<FakeSelectDatabase> database_;
    // Two interfaces of one object: the first opens the cursor, the second fetches from it.
    core::InterfacePtr<IKeysetCursorOpen> cursor_;
    core::InterfacePtr<IKeysetCursor> keyset_;
};

TEST_F(ScriptedCursor, PagesForwardWithTheAfterPredicate) {
    // The names carry a part after the colon, and the added clauses use that part: they say A and
    // B, not T.A and T.B.
    open(u"SELECT T.A, T.B FROM T", {u"T.A:A", u"T.B:B"}, {{0, 1}, {1, 0}});
    // The last row, A = 5 and B = 7, is where the next page starts. After it come smaller A, then
    // the Nulls of the descending A, and among rows with A = 5 those with B above 7. No second
    // answer is queued, so the next fetch gets no rows and the page is null.
    answer({{7, 1}, {5, 7}});
    core::InterfacePtr<IRecordReader> page;
    keyset_->fetchFirst(page, 2);
    EXPECT_EQ(column_values(page.get(), 0), (std::vector<std::optional<int>>{7, 5}));
    keyset_->fetchNext(page, 2);
    EXPECT_FALSE(page);
    const std::vector<core::wstring> expected = {
        u"SELECT TOP 0 T.A, T.B FROM T",
        u"SELECT TOP 2 T.A, T.B FROM T\nORDER BY A DESC, B ASC",
        u"SELECT TOP 2 T.A, T.B FROM T\nWHERE A < 5 OR A IS NULL OR (A = 5 AND (B > 7))\n"
        u"ORDER BY A DESC, B ASC",
    };
    EXPECT_EQ(statements(), expected);
}

TEST_F(ScriptedCursor, ThePredicateGoesBeforeTheStatementsOwnCondition) {
    // The trailing comment is gone from the page statements. Once a predicate is added, both
    // conditions stand in parentheses, so an OR inside either could not change the meaning of the
    // other.
    open(u"SELECT T.A, T.B FROM T WHERE T.B <> 0 -- mine", {u"T.A", u"T.B"}, {{1, 0}});
    answer({{1, 3}});
    answer({{1, 4}});
    core::InterfacePtr<IRecordReader> page;
    keyset_->fetchFirst(page, 1);
    keyset_->fetchNext(page, 1);
    ASSERT_EQ(statements().size(), 3u);
    EXPECT_EQ(statements()[1], u"SELECT TOP 1 T.A, T.B FROM T WHERE T.B <> 0\nORDER BY T.B ASC");
    EXPECT_EQ(statements()[2], u"SELECT TOP 1 T.A, T.B FROM T WHERE (T.B > 3) AND (T.B <> 0)\nORDER BY T.B ASC");
}

TEST_F(ScriptedCursor, NullKeyValues) {
    // One ascending key whose last value is Null: the next page asks for the values.
    open(u"SELECT T.A FROM T", {u"T.A"}, {{0, 0}});
    // Nulls come first in ascending order, so what follows a Null is every row that has a value.
    answer({{std::nullopt}});
    core::InterfacePtr<IRecordReader> page;
    keyset_->fetchFirst(page, 1);
    keyset_->fetchNext(page, 1);
    EXPECT_EQ(statements().back(), u"SELECT TOP 1 T.A FROM T\nWHERE T.A IS NOT NULL\nORDER BY T.A ASC");

    // One descending key whose last value is Null: nothing comes after, no statement runs.
    open(u"SELECT T.A FROM T", {u"T.A"}, {{0, 1}});
    answer({{std::nullopt}});
    keyset_->fetchFirst(page, 1);
    // Counted after the first page, so an equal count later proves that fetchNext sent nothing to
    // the database.
    const size_t before = statements().size();
    keyset_->fetchNext(page, 1);
    EXPECT_FALSE(page);
    EXPECT_EQ(statements().size(), before);

    // A descending nullable key keeps its Null rows after the last value, the last key included.
    open(u"SELECT T.A FROM T", {u"T.A"}, {{0, 1}});
    answer({{3}});
    keyset_->fetchFirst(page, 1);
    keyset_->fetchNext(page, 1);
    EXPECT_EQ(statements().back(), u"SELECT TOP 1 T.A FROM T\nWHERE T.A < 3 OR T.A IS NULL\nORDER BY T.A DESC");
}

TEST_F(ScriptedCursor, PreviousFromTheSmallestValueKeepsThePage) {
    open(u"SELECT T.B FROM T", {u"T.B"}, {{0, 0}});
    answer({{1}, {2}});
    core::InterfacePtr<IRecordReader> page;
    keyset_->fetchFirst(page, 2);
    // Rows before the page are read in reversed order, so that TOP 2 takes those nearest to its
    // first key, 1. There are none, and the page is null.
    keyset_->fetchPrevious(page, 2);
    EXPECT_FALSE(page);
    EXPECT_EQ(statements().back(), u"SELECT TOP 2 T.B FROM T\nWHERE T.B < 1\nORDER BY T.B DESC");
    // The remembered keys are kept: the current page is read again from its first row.
    answer({{1}, {2}});
    // Reading the current page again starts at the first remembered key and includes it, hence >=
    // 1 and not > 1.
    keyset_->fetchCurrent(page, 2);
    EXPECT_EQ(statements().back(), u"SELECT TOP 2 T.B FROM T\nWHERE T.B >= 1\nORDER BY T.B ASC");
    EXPECT_EQ(column_values(page.get(), 0), (std::vector<std::optional<int>>{1, 2}));
}

TEST_F(ScriptedCursor, LastPageComesBackInKeyOrder) {
    open(u"SELECT T.B FROM T", {u"T.B"}, {{0, 0}});
    // TOP 3 under the descending order picks the three largest values; the cursor turns them round
    // before it hands out the page.
    answer({{10}, {9}, {8}});  // as the reversed order delivers them
    core::InterfacePtr<IRecordReader> page;
    keyset_->fetchLast(page, 3);
    EXPECT_EQ(statements().back(), u"SELECT TOP 3 T.B FROM T\nORDER BY T.B DESC");
    EXPECT_EQ(column_values(page.get(), 0), (std::vector<std::optional<int>>{8, 9, 10}));
    // The page's first row is 8: the previous page ends before it.
    keyset_->fetchPrevious(page, 3);
    EXPECT_EQ(statements().back(), u"SELECT TOP 3 T.B FROM T\nWHERE T.B < 8\nORDER BY T.B DESC");
}

TEST_F(ScriptedCursor, TopZeroStatementsNeverFetch) {
    open(u"SELECT TOP 0 T.B FROM T", {u"T.B"}, {{0, 0}});
    // The statement has its own TOP 0, so the probe is the text as it stands, with no second TOP
    // put in.
    EXPECT_EQ(statements(), std::vector<core::wstring>{u"SELECT TOP 0 T.B FROM T"});
    core::InterfacePtr<IRecordReader> page;
    keyset_->fetchFirst(page, 5);
    EXPECT_FALSE(page);
    keyset_->fetchLast(page, 5);
    EXPECT_FALSE(page);
    keyset_->fetchNext(page, 5);
    EXPECT_FALSE(page);
    // Still the probe alone: none of the three fetches reached the database.
    EXPECT_EQ(statements().size(), 1u);
}

TEST_F(ScriptedCursor, TheRecordIdBecomesTheLastKeyWhenTheResultHasIt) {
    open(u"SELECT T.A, T.ID, T.B FROM T", {u"T.A", u"T.ID", u"T.B"}, {{2, 0}});
    // The key list is read from the class itself; the cast holds because open() creates a
    // KeysetCursor.
    auto* cursor = static_cast<KeysetCursor*>(keyset_.get());
    ASSERT_EQ(cursor->keys().size(), 2u);
    // The key asked for is column 2, T.B. T.ID from column 1 is put after it, ascending, and so
    // decides only between rows with equal B.
    EXPECT_EQ(cursor->keys()[1].expression, u"T.ID");
    EXPECT_EQ(cursor->keys()[1].column, 1);
    EXPECT_EQ(cursor->keys()[1].direction, 0);
    core::InterfacePtr<IRecordReader> page;
    keyset_->fetchFirst(page, 4);
    EXPECT_EQ(statements().back(), u"SELECT TOP 4 T.A, T.ID, T.B FROM T\nORDER BY T.B ASC, T.ID ASC");

    // Already a key: nothing is added.
    open(u"SELECT T.A, T.ID FROM T", {u"T.A", u"T.ID"}, {{1, 1}, {0, 0}});
    // T.ID is the first key here, descending; the count stays at the two keys given, so it is not
    // added a second time at the end.
    EXPECT_EQ(static_cast<KeysetCursor*>(keyset_.get())->keys().size(), 2u);
}

TEST_F(ScriptedCursor, PositionsRestoreKeysByColumn) {
    open(u"SELECT T.A, T.B FROM T", {u"T.A", u"T.B"}, {{0, 0}, {1, 0}});
    answer({{4, 6}, {4, 7}});
    core::InterfacePtr<IRecordReader> page;
    keyset_->fetchFirst(page, 2);
    core::InterfacePtr<ICursorPosition> position;
    // The position is taken from the page's first row, 4 and 6, and holds the column and direction
    // of each key beside its value.
    keyset_->currentPosition(position);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->descriptors(), (std::vector<KeySpec>{{0, 0}, {1, 0}}));
    EXPECT_EQ(column_values(position->values(), 1), (std::vector<std::optional<int>>{6}));

    answer({{4, 6}});
    // The position's own row belongs to the page, so the last key is compared with >=, while A,
    // the key before it, uses > and then equality.
    keyset_->fetchFromPosition(page, position.get(), 5);
    EXPECT_EQ(statements().back(),
              u"SELECT TOP 5 T.A, T.B FROM T\nWHERE T.A > 4 OR (T.A = 4 AND (T.B >= 6))\n"
              u"ORDER BY T.A ASC, T.B ASC");

    // A position without the second key restores it as Null.
    auto partial = core::make_object<CursorPosition, ICursorPosition>();
    // Holds a value for column 0 only, so B is missing when the keys are restored.
    partial->addNumeric(0, 0, core::Numeric(int64_t{4}));
    answer({{4, 6}});
    // Reading up to a position runs in reversed order and includes its row. Nothing sorts below a
    // Null B in ascending order, so among rows with A = 4 only equality is left for B, written as
    // IS NULL.
    keyset_->fetchToPosition(page, partial.get(), 5);
    EXPECT_EQ(statements().back(),
              u"SELECT TOP 5 T.A, T.B FROM T\nWHERE T.A < 4 OR T.A IS NULL OR (T.A = 4 AND (T.B IS NULL))\n"
              u"ORDER BY T.A DESC, T.B DESC");
}

TEST_F(ScriptedCursor, OpeningChecksTheKeys) {
    // The result has one column, so 0 is the only valid index: 1 lies past the end and -1 before
    // the start. In the third case the column is valid but the direction is neither 0 nor 1.
    EXPECT_THROW(open(u"SELECT T.A FROM T", {u"T.A"}, {{1, 0}}), DataBaseException);
    EXPECT_THROW(open(u"SELECT T.A FROM T", {u"T.A"}, {{-1, 0}}), DataBaseException);
    EXPECT_THROW(open(u"SELECT T.A FROM T", {u"T.A"}, {{0, 2}}), DataBaseException);
    try {
        // The key is resolved by the name the result gives its column, not by the select list: the
        // statement says T.A, yet X is looked up and is no table of the schema, hence 325.
        open(u"SELECT T.A FROM T", {u"X.A"}, {{0, 0}});
        ADD_FAILURE() << "no error";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.messageId(), 325);
    }
}

}  // namespace
