// The plans a database component keeps for batches that are one SELECT: a repeated text is read
// and planned once; every change of the schema, the generations or the parameters' types, in this
// component or in another over the same structure manager, makes it planned again; the answers
// are always those of the schema in force.
#include "database/plan/select_plan_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "file_engine_test.h"
#include "platform/core/numeric.h"
#include "schema/database_exception.h"

using namespace korvane;

namespace {

// Goods (key, Name, Code) with rows "one" (Code 0x0001) and "two" (0x0002), and Other (key).
class SelectPlans : public FileEngineTest {
protected:
    void SetUp() override {
        FileEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        side_ = attach(*db_, manager_.get());
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, FIELD Code BINARY(2) VARYING); "
            u"CREATE TABLE Other (FIELD ID REF SELF)");
        engineSql(u"INSERT INTO _Goods (_IDRRef, _Name, _Code)\nSELECT 0x" + core::wstring(31, u'0') +
                  u"1, 'one', 0x0001\nUNION ALL\nSELECT 0x" + core::wstring(31, u'0') + u"2, 'two', 0x0002");
    }
    void TearDown() override {
        for (auto& db : {db_, other_})
            if (db) db->detach();
        db_ = nullptr;
        other_ = nullptr;
        FileEngineTest::TearDown();
    }
    SqlStatementSide* attach(DataBaseImpl& db, DBStructureManager* manager) {
        auto side = std::make_unique<SqlStatementSide>(db, manager);
        SqlStatementSide* kept = side.get();
        db.setStatementSide(std::move(side));
        EXPECT_EQ(db.attach(storage_.get(), nullptr), 0);
        return kept;
    }
    core::InterfacePtr<IRecordReader> run(const core::wstring& text, DataBaseImpl* db = nullptr) {
        core::InterfacePtr<IRecordReader> result;
        (db != nullptr ? db : db_.get())->executeString(result, text);
        return result;
    }
    core::wstring rows(const core::wstring& text, DataBaseImpl* db = nullptr) {
        return first_result_rows(run(text, db).get());
    }
    // The rows of a one-statement batch run with one parameter @P.
    core::wstring rowsWith(const core::wstring& text, std::vector<uint8_t> p) {
        LiteralTextBuffer statement;
        statement.append(text);
        StatementParameter parameter;
        parameter.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(p));
        statement.parameters[u"P"] = parameter;
        core::InterfacePtr<IRecordReader> result;
        db_->executeStatement(result, statement);
        return first_result_rows(result.get());
    }
    uint64_t planned(const SqlStatementSide* side = nullptr) const {
        return (side != nullptr ? side : side_)->selectHandler().plannedStatements();
    }

    // "<number of Goods>:", the start of a reference literal of a Goods record.
    core::wstring goods() const {
        core::InterfacePtr<IDBSchema> schema;
        db_->currentSchema(schema);
        return core::ascii_to_wide(std::to_string(schema->tableByName(u"Goods")->tableNumber())) + u":";
    }

    static constexpr const char16_t* names = u"SELECT G.Name AS Name FROM Goods G ORDER BY G.Name";

    core::InterfacePtr<DataBaseImpl> db_{new DataBaseImpl()};
    core::InterfacePtr<DataBaseImpl> other_;
    SqlStatementSide* side_ = nullptr;
};

TEST_F(SelectPlans, ARepeatedTextIsReadAndPlannedOnce) {
    EXPECT_EQ(rows(names), u"one;two");
    core::wstring position;
    db_->positionText(position);
    EXPECT_EQ(planned(), 1u);
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(planned(), 1u);
    core::wstring again;
    db_->positionText(again);
    EXPECT_EQ(again, position) << "the position after a reused plan is the one after reading it";

    // Another text, and a batch of more than one statement, are read and planned each time.
    EXPECT_EQ(rows(u"SELECT G.Name AS Name FROM Goods G WHERE G.Name = \"two\""), u"two");
    EXPECT_EQ(planned(), 2u);
    for (int i = 0; i < 2; ++i) {
        auto result =
            run(u"SELECT G.Name AS Name FROM Goods G WHERE G.Name = \"one\"; SELECT G.Name AS N FROM Goods G");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->rowCount(), 2);
    }
    EXPECT_EQ(planned(), 6u);
}

TEST_F(SelectPlans, InsideATransactionThePlanIsMadeForItsDepth) {
    EXPECT_EQ(rows(names), u"one;two");
    db_->beginTransaction();
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(planned(), 2u);
    EXPECT_TRUE(db_->commitTransaction());
    // One plan per text: the transaction's replaced the first.
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(planned(), 3u);
}

struct SchemaChange {
    const char16_t* name;
    const char16_t* batch;
};
// Shown by its name, so that the listed test names stay the same from build to build.
void PrintTo(const SchemaChange& c, std::ostream* out) { *out << core::to_utf8(c.name); }

class SelectPlansAfterASchemaChange : public SelectPlans, public ::testing::WithParamInterface<SchemaChange> {};

TEST_P(SelectPlansAfterASchemaChange, ThePlanIsMadeAgain) {
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(rows(names), u"one;two");
    ASSERT_EQ(planned(), 1u);
    run(GetParam().batch);
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(planned(), 2u);
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(planned(), 2u) << "kept again under the new schema";
}

INSTANTIATE_TEST_SUITE_P(
    Statements, SelectPlansAfterASchemaChange,
    ::testing::Values(SchemaChange{u"Create", u"CREATE TABLE Third (FIELD ID REF SELF)"},
                      SchemaChange{u"Drop", u"DROP TABLE Other"},
                      SchemaChange{u"Rename", u"RENAME TABLE Other TO Another"},
                      SchemaChange{u"NewGeneration",
                                   u"CREATE NEW GENERATION TABLE Other (FIELD ID REF SELF, FIELD F BOOLEAN)"},
                      SchemaChange{u"Restructure",
                                   u"CREATE NEW GENERATION TABLE Other (FIELD ID REF SELF, FIELD F BOOLEAN); "
                                   u"COMMIT NEW GENERATION; REMOVE OLD GENERATION"},
                      SchemaChange{u"GenerationView", u"SET GENERATION OLD"}),
    [](const ::testing::TestParamInfo<SchemaChange>& info) { return core::to_utf8(info.param.name); });

TEST_F(SelectPlans, APlanOfADroppedTableIsNeverSentAgain) {
    EXPECT_EQ(rows(names), u"one;two");
    run(u"DROP TABLE Goods; CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name NUMERIC(5,0))");
    engineSql(u"INSERT INTO _Goods (_IDRRef, _Name) VALUES (0x" + core::wstring(31, u'0') + u"3, 7)");
    EXPECT_EQ(rows(names), u"7");
    EXPECT_EQ(planned(), 2u);
}

TEST_F(SelectPlans, AChangeThroughAnotherComponentOfTheSameManagerMakesThePlanAgain) {
    other_ = core::InterfacePtr<DataBaseImpl>(new DataBaseImpl());
    SqlStatementSide* otherSide = attach(*other_, manager_.get());
    EXPECT_EQ(rows(names), u"one;two");
    // Each component plans for itself: no plan passes from one to the other.
    EXPECT_EQ(rows(names, other_.get()), u"one;two");
    EXPECT_EQ(planned(otherSide), 1u);

    run(u"DROP TABLE Goods; CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name NUMERIC(5,0))", other_.get());
    engineSql(u"INSERT INTO _Goods (_IDRRef, _Name) VALUES (0x" + core::wstring(31, u'0') + u"3, 7)");
    EXPECT_EQ(rows(names), u"7");
    EXPECT_EQ(planned(), 2u);
    EXPECT_EQ(rows(names, other_.get()), u"7");
    EXPECT_EQ(planned(otherSide), 2u);
}

TEST_F(SelectPlans, AParameterOfAnotherTypeMakesThePlanAgain) {
    const core::wstring byCode = u"SELECT G.Name AS Name FROM Goods G WHERE G.Code = @P";
    EXPECT_EQ(rowsWith(byCode, {0x00, 0x01}), u"one");
    // The same type (BINARY(2)) with another value: the plan is reused, the value is the new one.
    EXPECT_EQ(rowsWith(byCode, {0x00, 0x02}), u"two");
    EXPECT_EQ(planned(), 1u);
    EXPECT_EQ(rowsWith(byCode, {0x00, 0x00, 0x02}), u"");
    EXPECT_EQ(planned(), 2u);
    EXPECT_EQ(rowsWith(byCode, {0x00, 0x01}), u"one");
    EXPECT_EQ(planned(), 3u) << "one plan per text: the last type's replaced the first";
}

// A lookup by reference: the texts differ only in the record, so the plan made for the first is
// sent for the others with their record written into it.
TEST_F(SelectPlans, LookupsThatDifferOnlyInTheRecordArePlannedOnce) {
    const core::wstring byRef = u"SELECT G.Name AS Name FROM Goods G WHERE G.ID = " + goods();
    struct Lookup {
        const char16_t* digits;
        const char16_t* rows;
    };
    const Lookup lookups[] = {
        {u"00000000000000000000000000000001", u"one"},
        {u"00000000000000000000000000000002", u"two"},
        {u"0000000000000000000000000000000a", u""},  // lower-case digits, no such record
        {u"00000000000000000000000000000001", u"one"},
    };
    core::wstring position;
    for (const Lookup& lookup : lookups) {
        EXPECT_EQ(rows(byRef + lookup.digits), lookup.rows) << core::to_utf8(lookup.digits);
        EXPECT_EQ(planned(), 1u) << core::to_utf8(lookup.digits);
        core::wstring now;
        db_->positionText(now);
        if (position.empty()) position = now;
        EXPECT_EQ(now, position) << "the position after a reused plan is the one after reading it";
    }
    // The same digits at the same place, inside a string: another statement, read and planned.
    core::wstring inString = u"SELECT G.Name AS Name FROM Goods G WHERE G.Name=\"";
    ASSERT_LE(inString.size() + 1, byRef.size());
    inString += core::wstring(byRef.size() - inString.size() - 1, u'x') + u":00000000000000000000000000000002\"";
    EXPECT_EQ(rows(inString), u"");
    EXPECT_EQ(planned(), 2u);
    EXPECT_EQ(rows(byRef + u"00000000000000000000000000000002"), u"two");
    EXPECT_EQ(planned(), 2u);

    run(u"CREATE TABLE Third (FIELD ID REF SELF)");
    EXPECT_EQ(rows(byRef + u"00000000000000000000000000000002"), u"two");
    EXPECT_EQ(planned(), 3u) << "a schema change makes the plan again";
}

// Units in the places of a kept lookup's digits that are no hexadecimal digits (among them units
// above 127 whose low seven bits are those of a digit) do not make a text of its shape: the text is
// read whole and refused, and the kept plan still serves the lookups after it.
TEST_F(SelectPlans, OtherUnitsInThePlacesOfTheDigitsAreReadWhole) {
    const core::wstring byRef = u"SELECT G.Name AS Name FROM Goods G WHERE G.ID = " + goods();
    EXPECT_EQ(rows(byRef + u"00000000000000000000000000000001"), u"one");
    EXPECT_EQ(planned(), 1u);
    const core::wstring zeros(31, u'0');
    const core::wstring others[] = {
        zeros + u"g",      zeros + u"\u0131", zeros + u"\u0441", zeros + u"\u0130",
        u"\u0131" + zeros, zeros + u" ",      zeros + u":",      zeros + u"\uFF11",
    };
    uint64_t read = 1;
    for (const core::wstring& digits : others) {
        SCOPED_TRACE(core::to_utf8(digits));
        EXPECT_THROW(run(byRef + digits), DataBaseException);
        EXPECT_EQ(planned(), ++read) << "read whole";
    }
    EXPECT_EQ(rows(byRef + u"00000000000000000000000000000002"), u"two");
    EXPECT_EQ(planned(), read) << "the kept plan";
}

// A lookup of the same shape under another key (inside a transaction, after a schema change) is
// planned for it, and the plan of the key before is not sent.
TEST_F(SelectPlans, ALookupOfTheSameShapeUnderAnotherKeyIsPlannedForIt) {
    const core::wstring byRef = u"SELECT G.Name AS Name FROM Goods G WHERE G.ID = " + goods() + core::wstring(31, u'0');
    const struct {
        const char* step;
        const char16_t* before;  // a batch run first (null: none)
        bool begin;
        bool commit;
        char16_t digit;
        const char16_t* rows;
        uint64_t planned;
    } steps[] = {
        {"first", nullptr, false, false, u'1', u"one", 1},
        {"same shape", nullptr, false, false, u'2', u"two", 1},
        {"in a transaction", nullptr, true, false, u'1', u"one", 2},
        {"again in it", nullptr, false, false, u'2', u"two", 2},
        {"after the commit", nullptr, false, true, u'1', u"one", 3},
        {"after a schema change", u"CREATE TABLE Third (FIELD ID REF SELF)", false, false, u'2', u"two", 4},
        {"again", nullptr, false, false, u'1', u"one", 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.before != nullptr) run(step.before);
        if (step.begin) db_->beginTransaction();
        if (step.commit) {
            EXPECT_TRUE(db_->commitTransaction());
        }
        EXPECT_EQ(rows(byRef + step.digit), step.rows);
        EXPECT_EQ(planned(), step.planned);
    }
}

// Texts whose plan may hold the reference otherwise than once in a condition are planned each
// time, with the answers of their own record.
TEST_F(SelectPlans, TextsThatHoldTheReferenceOtherwiseArePlannedEachTime) {
    const core::wstring one = goods() + u"00000000000000000000000000000001";
    const core::wstring two = goods() + u"00000000000000000000000000000002";
    const core::wstring empty = goods() + core::wstring(32, u'0');
    struct Pair {
        const char* form;
        core::wstring first;
        const char16_t* firstRows;
        core::wstring second;
        const char16_t* secondRows;
    };
    const core::wstring byName = u" AS R, G.Name AS Name FROM Goods G WHERE G.Name = \"one\"";
    const core::wstring byRef = u"SELECT G.Name AS Name FROM Goods G WHERE G.ID = ";
    const Pair pairs[] = {
        {"in the select list", u"SELECT " + one + byName, u"?|one", u"SELECT " + two + byName, u"?|one"},
        {"two references", byRef + one + u" OR G.ID = " + two, u"one;two", byRef + two + u" OR G.ID = " + two, u"two"},
        {"the empty reference", byRef + empty, u"", byRef + one, u"one"},
        {"the record named twice", byRef + one + u" AND G.ID = " + one, u"one", byRef + two + u" AND G.ID = " + two,
         u"two"},
    };
    uint64_t expected = 0;
    for (const Pair& pair : pairs) {
        EXPECT_EQ(rows(pair.first), pair.firstRows) << pair.form;
        EXPECT_EQ(rows(pair.second), pair.secondRows) << pair.form;
        expected += 2;
        EXPECT_EQ(planned(), expected) << pair.form;
    }
}

// Every cell of a result by its kind and value: "S:text", "N:number", "F:1", "B:hex bytes",
// "R:table:digits", "D:date", "0" for a null; cells separated by "|", rows by ";".
core::wstring typed_cells(IRecordReader& result) {
    core::wstring out;
    result.reset();
    for (bool first = true; result.next(); first = false) {
        if (!first) out += u";";
        for (int32_t c = 0; c < result.columnCount(); ++c) {
            if (c != 0) out += u"|";
            core::wstring s;
            core::Numeric n;
            bool f = false;
            std::vector<uint8_t> bytes;
            TableRecordRef ref;
            core::Date d;
            if (result.valueKind(c) == cell_null) out += u"0";
            else if (result.getString(c, s)) out += u"S:" + s;
            else if (result.getNumeric(c, n)) out += u"N:" + n.toString();
            else if (result.getBoolean(c, f)) out += f ? u"F:1" : u"F:0";
            else if (result.getReference(c, ref)) out += u"R:" + core::ascii_to_wide(std::to_string(ref.tableNumber));
            else if (result.getDateTime(c, d)) out += u"D:" + d.toString();
            else if (result.getBinaryBytes(c, bytes)) {
                out += u"B:";
                for (uint8_t b : bytes) out += core::ascii_to_wide(std::to_string(b)) + u".";
            } else out += u"?";
        }
    }
    return out;
}

// A kept plan whose one statement's rows come from the engine as they are (strings, numbers,
// binaries, booleans) gives the rows, names and told columns of the run that made it, and so does
// one that converts them (a reference); each run's result stays its own after the next runs.
TEST_F(SelectPlans, AKeptPlanGivesTheRowsNamesAndColumnsOfItsFirstRun) {
    engineSql(u"INSERT INTO _Goods (_IDRRef, _Name) VALUES (0x" + core::wstring(31, u'0') + u"3, 'three   ')");
    const struct {
        const char16_t* text;
        const char16_t* names;
        const char16_t* cells;
    } cases[] = {
        {u"SELECT G.Name AS Name, G.Code FROM Goods G ORDER BY G.Name", u"Name,Goods:G.Code",
         u"S:one|B:0.1.;S:three   |B:;S:two|B:0.2."},
        {u"SELECT G.Name, 2.50 AS N, CASE WHEN G.Name = \"two\" THEN TRUE ELSE FALSE END AS F, "
         u"CASE WHEN G.Name = \"one\" THEN \"x\" END AS X FROM Goods G ORDER BY G.Name",
         u"Goods:G.Name,N,F,X", u"S:one|N:2.5|F:0|S:x;S:three   |N:2.5|F:0|0;S:two|N:2.5|F:1|0"},
        {u"SELECT G.Name AS Name FROM Goods G WHERE G.Name = \"none\"", u"Name", u""},
        {u"SELECT G.ID AS R, G.Name AS Name FROM Goods G WHERE G.Name = \"two\"", u"R,Name", nullptr},
    };
    uint64_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        std::vector<core::InterfacePtr<IRecordReader>> results;
        core::wstring firstCells;
        core::wstring firstColumns;
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            core::InterfacePtr<IRecordReader> batch = this->run(c.text);
            ASSERT_TRUE(batch && batch->rowCount() == 1 && batch->next());
            core::InterfacePtr<IRecordReader> result;
            ASSERT_TRUE(batch->getTable(0, result) && result);
            core::wstring names;
            for (const core::wstring& name : result->columnNames()) names += (names.empty() ? u"" : u",") + name;
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(result->columnIndex(result->columnNames().back()), result->columnCount() - 1);
            const core::wstring cells = typed_cells(*result);
            if (c.cells != nullptr) {
                EXPECT_EQ(cells, c.cells);
            }
            const auto columns = db_->resultColumns();
            ASSERT_EQ(columns.size(), 1u);
            if (run == 0) {
                firstCells = cells;
                firstColumns = describe_columns(columns[0]);
            }
            EXPECT_EQ(cells, firstCells);
            EXPECT_EQ(describe_columns(columns[0]), firstColumns);
            results.push_back(result);
        }
        EXPECT_EQ(planned(), ++expected);
        for (const auto& result : results) EXPECT_EQ(typed_cells(*result), firstCells);
    }
}

}  // namespace

namespace {

// The cache alone: a plan waits on trial until its text comes again, the kept plans are bounded
// (least recently used first out), a key that differs in anything finds nothing, and a new schema
// version empties the cache.
struct CacheStep {
    char op;  // 's' store, 'f' find
    const char16_t* text;
    uint64_t schemaVersion;
    bool found;  // for 'f'
};

TEST(SelectPlanCacheBounds, TrialKeptAndStalePlans) {
    const CacheStep steps[] = {
        // Five texts on trial (room for 4): the first falls out; a second run keeps a text.
        {'s', u"A", 1, false},
        {'s', u"B", 1, false},
        {'s', u"C", 1, false},
        {'s', u"D", 1, false},
        {'s', u"E", 1, false},
        {'f', u"A", 1, false},
        {'f', u"B", 1, true},
        {'f', u"C", 1, true},
        // Room for 2 kept: D pushes out the least recently used (B); C, used again, stays.
        {'f', u"C", 1, true},
        {'f', u"D", 1, true},
        {'f', u"B", 1, false},
        {'f', u"C", 1, true},
        {'f', u"E", 1, true},
        {'f', u"D", 1, false},
        // A new schema version empties the cache.
        {'s', u"F", 2, false},
        {'f', u"C", 2, false},
        {'f', u"E", 2, false},
        {'f', u"F", 2, true},
    };
    SelectPlanCache cache(2);
    int n = 0;
    for (const CacheStep& step : steps) {
        SelectPlanKey key;
        key.text = step.text;
        key.schemaVersion = step.schemaVersion;
        if (step.op == 's') {
            cache.store(key, std::make_shared<SelectPlan>());
        } else {
            EXPECT_EQ(cache.find(key) != nullptr, step.found) << "step " << n << ": " << core::to_utf8(step.text);
        }
        ++n;
    }
    EXPECT_LE(cache.size(), 2u + SelectPlanCache::trial_capacity);

    SelectPlanKey key;
    key.text = u"G";
    key.schemaVersion = 2;
    cache.store(key, std::make_shared<SelectPlan>());
    SelectPlanKey deeper = key;
    deeper.transactionDepth = 1;
    EXPECT_EQ(cache.find(deeper), nullptr) << "the same text planned at another transaction depth";
    EXPECT_NE(cache.find(key), nullptr);
}

}  // namespace
