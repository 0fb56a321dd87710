// Sending a SELECT: one statement on the file engine, the temporary tables of a statement with
// nested record sets made before and dropped after, one batch on SQL Server, nothing at all for
// TOP 0; and the rows that come back, nested rows tied to their main row.
#include "database/run/select_statement_runner.h"

#include <gtest/gtest.h>

#include "database/select_model_support.h"
#include "fakes/recording_engine_connection.h"
#include "platform/core/numeric.h"
#include "schema/database_exception.h"

using namespace korvane;
using korvane::testing::make_block;
using korvane::testing::make_expr_item;
using korvane::testing::make_text_item;
using korvane::testing::RecordingEngineConnection;

namespace {

const SqlType numeric_10_2 = {SqlTypeComponent(sql_numeric, 10, 2, false, 0, u"", 0)};

// A SQL Server stand-in that records each batch (statements and their result kinds) and answers
// one row per statement with the scripted record set of each statement that has result kinds.
class RecordingBatchConnection : public RecordingEngineConnection {
public:
    static core::InterfacePtr<RecordingBatchConnection> create() {
        return core::InterfacePtr<RecordingBatchConnection>(new RecordingBatchConnection());
    }
    core::HRESULT queryInterface(const core::GUID& riid, void** out) override {
        return RecordingEngineConnection::queryInterface(riid, out);
    }
    uint32_t addRef() override { return RecordingEngineConnection::addRef(); }
    uint32_t release() override { return RecordingEngineConnection::release(); }

    std::vector<core::wstring> batches;
    // Used up from the front, and only by statements that have result kinds. A test therefore
    // queues answers for the reading statements alone and none for those that make or drop a
    // table.
    std::deque<core::InterfacePtr<RecordBuffer>> answers;

    void runBatch(core::InterfacePtr<IRecordReader>& out, const std::vector<BatchStatement>& statements,
                  const std::vector<EngineParameter>&) override {
        core::wstring text;
        auto list = RecordBuffer::create();
        list->begin({u""});
        for (const auto& s : statements) {
            // Each statement is followed by a line with its result kinds, and statements are
            // parted by a blank line. One that returns no columns ends in a bare "--kinds:".
            text += (text.empty() ? u"" : u"\n\n") + s.text + u"\n--kinds:";
            for (int32_t k : s.columnKinds) text += u" " + core::ascii_to_wide(std::to_string(k));
            core::InterfacePtr<RecordBuffer> rows;
            if (!s.columnKinds.empty() && !answers.empty()) {
                rows = answers.front();
                answers.pop_front();
            } else {
                // A statement without kinds, or one for which no answer is left, still gets a row
                // in the list with an empty record set, so that list rows and statements stay in
                // step.
                rows = RecordBuffer::create();
                rows->begin({u""});
            }
            list->putTable(rows.get());
            list->endRow();
        }
        batches.push_back(text);
        out = core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(list.get()));
    }

protected:
    // Kind 1 is set in the constructor, so that the runner finds a SQL Server connection from its
    // first question on.
    RecordingBatchConnection() { setKind(1); }
    void* findInterface(const core::GUID& riid) override { return RecordingEngineConnection::findInterface(riid); }
};

// One unnamed numeric column with a row for each value. An empty list gives a record set that has
// its column but no rows.
core::InterfacePtr<RecordBuffer> numeric_rows(std::initializer_list<const char*> values) {
    auto rows = RecordBuffer::create();
    rows->begin({u""});
    for (const char* v : values) {
        rows->putNumeric(core::Numeric::fromAscii(v));
        rows->endRow();
    }
    return rows;
}

// Every row of a result as text: values separated by "|", a nested set as "{row;row}".
core::wstring dump(IRecordReader& reader) {
    core::wstring out;
    // Starting from the beginning lets a test dump a reader that was already read. Afterwards the
    // reader stands past its last row.
    reader.reset();
    while (reader.next()) {
        if (!out.empty()) out += u";";
        for (int32_t c = 0; c < reader.columnCount(); ++c) {
            if (c != 0) out += u"|";
            core::InterfacePtr<IRecordReader> nested;
            // The nested set is tried first and written by the same function, so its rows are
            // parted by ";" as well, inside braces: "1|{10;11}".
            if (reader.getTable(c, nested)) {
                out += u"{" + dump(*nested) + u"}";
                continue;
            }
            core::Numeric n;
            // Numbers are written in their shortest form, so a scripted "1.50" appears as "1.5". A
            // cell that is neither a table, a number nor NULL adds no text.
            if (reader.getNumeric(c, n)) out += n.toString();
            else if (reader.valueKind(c) == cell_null) out += u"NULL";
        }
    }
    return out;
}

// SELECT T.A AS X FROM T: one part, level 0 holds the statement.
struct PlainSelect {
    SqlPtr<SqlStatementContext> context{new SqlStatementContext(nullptr)};
    SqlPtr<SqlQueryBlock> block;
    // Every part is a block of its own in the same context, with the same text and one item named
    // X. At least one part is needed, because block is taken from the front of the list.
    explicit PlainSelect(size_t parts = 1) {
        for (size_t i = 0; i < parts; ++i) {
            auto b = make_block(*context, 2, u"", u"SELECT\n_A f_1\nFROM\n_T T");
            auto item = make_expr_item(*b->levels[0], numeric_10_2, 0);
            item->expr->name = u"X";
            b->selectItems.push_back(item->expr);
        }
        block = context->parts.front();
    }
};

// Rows that come as the engine's record set holds them: from the second run of a form on (the
// first makes it), that record set becomes the result, named, instead of a copy; one that the
// engine still holds is copied and stays as it was.
TEST(SelectStatementRunner, TheEnginesRowsAsTheyAreAreTakenOnlyWhenNobodyElseHoldsThem) {
    auto engine = RecordingEngineConnection::create(0);
    PlainSelect s;
    SelectResultForm form;
    const struct {
        bool held;
        bool taken;
    } runs[] = {{false, false}, {false, true}, {true, false}, {false, true}};
    // One form serves all four runs. The first makes it and copies, the second takes the rows, the
    // third copies because the test still holds them, and the fourth takes them again, so a
    // copying run in between does not spoil the form.
    for (const auto& run : runs) {
        SCOPED_TRACE(&run - runs);
        core::InterfacePtr<RecordBuffer> rows = numeric_rows({"1.50", "376"});
        // Kept just to compare addresses: if the result has this same table, the rows were taken
        // over, otherwise they were copied.
        const TableData* table = rows->table();
        engine->scriptedResults.push_back(core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(rows.get())));
        // Lets go of the test's own reference before the run. In a held run it stays, and the
        // runner must notice the second holder.
        if (!run.held) rows = nullptr;
        SelectStatementRunner runner(engine.get(), nullptr, nullptr);
        auto result = runner.makeSelectResult(*s.context, nullptr, nullptr, nullptr, &form);
        EXPECT_EQ(result->columnNames(), (std::vector<core::wstring>{u"X"}));
        EXPECT_EQ(dump(*result), u"1.5;376");
        EXPECT_EQ(result->table() == table, run.taken);
        if (!run.held) continue;
        // The result's column is named X, but the record set still held here keeps its empty name.
        // Naming it in place would change rows that belong to someone else.
        EXPECT_EQ(rows->columnNames(), (std::vector<core::wstring>{u""}));
        EXPECT_EQ(dump(*rows), u"1.5;376");
    }
}

TEST(SelectStatementRunner, APlainSelectIsOneStatementOnTheFileEngine) {
    auto engine = RecordingEngineConnection::create(0);
    engine->scriptedResults.push_back(numeric_rows({"1.50", "376"}));
    PlainSelect s;
    SelectStatementRunner runner(engine.get(), nullptr, nullptr);
    auto result = runner.makeSelectResult(*s.context, nullptr, nullptr);
    // After the text come the result kinds, here 3 for the single numeric column, which is how the
    // engine is told what to return.
    EXPECT_EQ(engine->calls, (std::vector<core::wstring>{u"execute(SELECT\n_A f_1\nFROM\n_T T, 3, 0)"}));
    EXPECT_EQ(result->columnNames(), (std::vector<core::wstring>{u"X"}));
    EXPECT_EQ(dump(*result), u"1.5;376");
}

TEST(SelectStatementRunner, TopZeroInEveryPartSendsNothing) {
    struct Case {
        std::vector<uint32_t> tops;  // 99: no TOP
        size_t sent;
    } cases[] = {{{0}, 0}, {{0, 0}, 0}, {{0, 99}, 1}, {{5}, 1}};
    // Nothing is sent only if every part has TOP 0. In {0, 99} the second part has no TOP and may
    // give rows, so the statement goes out, as it does for TOP 5.
    for (const auto& c : cases) {
        auto engine = RecordingEngineConnection::create(0);
        engine->scriptedResults.push_back(numeric_rows({}));
        PlainSelect s(c.tops.size());
        for (size_t i = 0; i < c.tops.size(); ++i) {
            s.context->parts[i]->top = c.tops[i] != 99;
            // A part without TOP also has a count of 0, so the count means something only together
            // with the top flag. Testing the count alone would wrongly skip {0, 99}.
            s.context->parts[i]->topCount = c.tops[i] == 99 ? 0 : c.tops[i];
        }
        SelectStatementRunner runner(engine.get(), nullptr, nullptr);
        auto result = runner.makeSelectResult(*s.context, nullptr, nullptr);
        EXPECT_EQ(engine->calls.size(), c.sent);
        // The caller gets a proper result even if the engine was never asked: the column is there
        // with its name, and there are no rows.
        EXPECT_EQ(result->columnNames(), (std::vector<core::wstring>{u"X"}));
        EXPECT_EQ(result->rowCount(), 0);
    }
}

// SELECT T.A, T.Lines.Q FROM T: the main rows go through #K5TmpTable1, the nested rows come from
// level 2 with their "_KeyField" and the main row number.
struct NestedSelect {
    SqlPtr<SqlStatementContext> context{new SqlStatementContext(nullptr)};
    SqlPtr<SqlQueryBlock> block;
    // The nested item points to this source by a plain pointer, so the struct holds it for as long
    // as the statement is in use.
    SqlPtr<SqlSource> lines{new SqlSource(SqlSource::table_leaf)};
    NestedSelect() {
        // Three levels: level 0 fills the temporary table, level 1 reads the main rows from it,
        // and level 2 reads the nested rows. Both later levels need the table, so it can be
        // dropped only after the last of them.
        block = make_block(*context, 3, u"#K5TmpTable1", u"SELECT ... INTO #K5TmpTable1", 1);
        lines->ref.sourceNumber = 2;
        lines->ref.level = 1;
        auto& main = *block->levels[1];
        main.statementText = u"SELECT\nf_1,\nf_2\nFROM #K5TmpTable1";
        auto a = make_expr_item(main, numeric_10_2, 0);
        // The row number is read as a second column but is not among the select items, so it links
        // the rows and does not appear in the result.
        make_text_item(main, output_row_number, u"f_2", u"f_2", cell_int4c);
        auto& further = *block->levels[2];
        further.used = true;
        further.statementText = u"SELECT\nL._KeyField _KeyField,\nf_2,\nL._Q f_3\nFROM ...";
        // The order of these items is the order of the columns in the statement: key, row number,
        // value. It has to match the cells of nested_rows and gives the kinds 11, 14, 3 expected
        // below.
        make_text_item(further, output_key_link, u"L._KeyField", u"_KeyField", cell_bytes4k);
        make_text_item(further, output_row_number, u"#K5TmpTable1.f_2", u"f_2", cell_int4c);
        auto q = make_expr_item(further, numeric_10_2, 1);
        q->expr->source = lines.get();
        a->expr->name = u"A";
        q->expr->name = u"Q";
        // The alias names the column that holds the nested set in the main result, while the
        // expression's name Q names the column inside that set.
        q->expr->alias = u"Lines";
        block->selectItems = {a->expr, q->expr};
    }
};

// Two main rows with the values 1 and 2. The second cell is the row number that the link cells of
// nested_rows refer to.
core::InterfacePtr<RecordBuffer> main_rows() {
    auto rows = RecordBuffer::create();
    rows->begin({u"", u""});
    for (int32_t i = 1; i <= 2; ++i) {
        rows->putNumeric(core::Numeric::fromAscii(i == 1 ? "1" : "2"));
        rows->putInt4C(i);
        rows->endRow();
    }
    return rows;
}

core::InterfacePtr<RecordBuffer> nested_rows() {
    struct Row {
        uint8_t key;
        int32_t link;
        // Key 5 comes twice for main row 1 and gives a single 10, with 11 beside it. The two rows
        // with key 0 for main row 2 both stay, giving 12 and 13. The last row names main row 9,
        // which does not exist, so 99 appears nowhere.
        const char* q;
    } rows[] = {{5, 1, "10"}, {5, 1, "10"}, {6, 1, "11"}, {0, 2, "12"}, {0, 2, "13"}, {7, 9, "99"}};
    auto out = RecordBuffer::create();
    out->begin({u"", u"", u""});
    for (const auto& r : rows) {
        const uint8_t key[4] = {0, 0, 0, r.key};
        out->putBytes4K(key);
        out->putInt4C(r.link);
        out->putNumeric(core::Numeric::fromAscii(r.q));
        out->endRow();
    }
    return out;
}

TEST(SelectStatementRunner, NestedRowsJoinTheirMainRowOnce) {
    auto engine = RecordingEngineConnection::create(0);
    // Results are handed out in the order of the execute calls, so the statement that fills the
    // table needs its null here. Without it the main rows would go to the wrong statement.
    engine->scriptedResults.push_back(nullptr);  // the table made for the main rows
    engine->scriptedResults.push_back(main_rows());
    engine->scriptedResults.push_back(nested_rows());
    NestedSelect s;
    SelectStatementRunner runner(engine.get(), nullptr, nullptr);
    auto result = runner.makeSelectResult(*s.context, nullptr, nullptr);
    // The table is dropped before it is made and again after the last level has read it. The kinds
    // follow each level's columns: 3 14 for value and row number, 11 14 3 for key, row number and
    // value.
    EXPECT_EQ(engine->calls, (std::vector<core::wstring>{
                                 u"dropTable(#K5TmpTable1)", u"execute(SELECT ... INTO #K5TmpTable1, , 0)",
                                 u"execute(SELECT\nf_1,\nf_2\nFROM #K5TmpTable1, 3 14, 0)",
                                 u"execute(SELECT\nL._KeyField _KeyField,\nf_2,\nL._Q f_3\nFROM ..., 11 14 3, 0)",
                                 u"dropTable(#K5TmpTable)", u"dropTable(#K5TmpTable1)"}));
    EXPECT_EQ(result->columnNames(), (std::vector<core::wstring>{u"A", u"Lines"}));
    EXPECT_EQ(dump(*result), u"1|{10;11};2|{12;13}");
    // The dump above left the reader past its end, so it has to be put on a row again before the
    // nested set can be fetched.
    ASSERT_TRUE(result->seek(1));
    core::InterfacePtr<IRecordReader> nested;
    ASSERT_TRUE(result->getTable(1, nested));
    EXPECT_EQ(nested->columnNames(), (std::vector<core::wstring>{u"Q"}));
}

TEST(SelectStatementRunner, NestedColumnsAreNamedOncePerExpression) {
    NestedSelect s;
    auto& further = *s.block->levels[2];
    // The very same item is listed twice. It must give one name, because names are counted by
    // expression and not by item.
    further.items.push_back(further.items.back());  // the same expression again
    for (const char16_t* name : {u"Q", u"q"}) {
        auto item = make_expr_item(further, numeric_10_2, 1);
        // The names clash without regard to case, and each newcomer gets the next number: Q stays,
        // the second Q becomes Q:1, and q becomes q:2 with its own spelling kept.
        item->expr->name = name;
    }
    // One list for each select item. The items made above carry index 1 and land in names[1],
    // while A at index 0 is no nested column and leaves its list empty.
    std::vector<std::vector<core::wstring>> names(2);
    collectLevelColumnNames(*s.block, names);
    EXPECT_EQ(names[1], (std::vector<core::wstring>{u"Q", u"Q:1", u"q:2"}));
    EXPECT_TRUE(names[0].empty());
}

// A file engine whose execute of one text fails.
class FailingExecute : public RecordingEngineConnection {
public:
    core::wstring failingText;
    void execute(core::InterfacePtr<IRecordReader>& out, const core::wstring& text, const std::vector<int32_t>& kinds,
                 const RecordSetList& sets, const std::vector<EngineParameter>& parameters) override {
        // The call is recorded before the throw, so the refused statement still shows up in the
        // list the test compares.
        RecordingEngineConnection::execute(out, text, kinds, sets, parameters);
        if (text == failingText) throw DataBaseException(db_error_engine, u"refused");
    }
};

TEST(SelectStatementRunner, AFailingLevelStillDropsTheTemporaryTables) {
    core::InterfacePtr<FailingExecute> engine(new FailingExecute());
    NestedSelect s;
    // The failure is placed at level 1, when the temporary table has already been made and the
    // nested level has not been sent yet.
    engine->failingText = s.block->levels[1]->statementText;
    SelectStatementRunner runner(engine.get(), nullptr, nullptr);
    EXPECT_THROW(runner.makeSelectResult(*s.context, nullptr, nullptr), DataBaseException);
    // The statement of level 2 is missing because the error ends the run, yet both drops follow
    // and the exception still reaches the caller.
    EXPECT_EQ(engine->calls,
              (std::vector<core::wstring>{u"dropTable(#K5TmpTable1)", u"execute(SELECT ... INTO #K5TmpTable1, , 0)",
                                          u"execute(SELECT\nf_1,\nf_2\nFROM #K5TmpTable1, 3 14, 0)",
                                          u"dropTable(#K5TmpTable)", u"dropTable(#K5TmpTable1)"}));
}

TEST(SelectStatementRunner, SqlServerSendsOneBatchAndSkipsTheCreatingStatements) {
    {
        auto engine = RecordingBatchConnection::create();
        engine->answers.push_back(numeric_rows({"2.25"}));
        PlainSelect s;
        SelectStatementRunner runner(engine.get(), nullptr, nullptr);
        auto result = runner.makeSelectResult(*s.context, nullptr, nullptr);
        EXPECT_EQ(engine->batches, (std::vector<core::wstring>{u"SELECT\n_A f_1\nFROM\n_T T\n--kinds: 3"}));
        // The batch is the only thing sent: no single execute and no engine drop goes beside it.
        EXPECT_TRUE(engine->calls.empty());
        EXPECT_EQ(dump(*result), u"2.25");
    }
    {
        auto engine = RecordingBatchConnection::create();
        // Two answers for a batch of five statements. The check before the drop, the SELECT INTO
        // and the final drop have no kinds and get empty sets, so the runner has to pass over the
        // first two to find the main rows at the third place.
        engine->answers.push_back(main_rows());
        engine->answers.push_back(nested_rows());
        NestedSelect s;
        SelectStatementRunner runner(engine.get(), nullptr, nullptr);
        auto result = runner.makeSelectResult(*s.context, nullptr, nullptr);
        EXPECT_EQ(engine->batches, (std::vector<core::wstring>{
                                       u"IF OBJECT_ID(N'tempdb..#K5TmpTable1') IS NOT NULL DROP TABLE #K5TmpTable1"
                                       u"\n--kinds:\n\n"
                                       u"SELECT ... INTO #K5TmpTable1\n--kinds:\n\n"
                                       u"SELECT\nf_1,\nf_2\nFROM #K5TmpTable1\n--kinds: 3 14\n\n"
                                       u"SELECT\nL._KeyField _KeyField,\nf_2,\nL._Q f_3\nFROM ...\n--kinds: 11 14 3"
                                       u"\n\nDROP TABLE #K5TmpTable1\n--kinds:"}));
        // The same text as on the file engine: the way of sending must not change how nested rows
        // are joined, merged or left out.
        EXPECT_EQ(dump(*result), u"1|{10;11};2|{12;13}");
    }
}

}  // namespace
