// Batches through the statement runner against the recording engine connection: the statement
// loop, the generation statements with the structure manager's stored objects, and the data
// definition statements.
#include "database/run/batch_runner.h"

#include <gtest/gtest.h>

#include "database/structure/change_list.h"
#include "database/structure/structure_manager.h"
#include "fakes/marked_messages.h"
#include "fakes/recording_engine_connection.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"
#include "schema/schema_text.h"

using namespace korvane;
using korvane::testing::RecordingEngineConnection;

namespace {

// Gives every test its own recording engine, structure manager and runner. Batches run within one
// test share them, so a table made by one batch is there for the next, and the order of the
// batches in a test matters.
class Batches : public ::testing::Test {
protected:
    void SetUp() override {
        auto empty = DBSchema::create();
        // A connection with no stored schema is refused with 486 at its first batch, so an empty
        // one is stored before the tests start. The call list is then cleared, or this write would
        // be counted among the calls that the tests compare.
        engine->writeStoredObject(u"DBSchema", empty.get());
        engine->calls.clear();
        runner.setEngine(engine.get());
    }

    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::WideStringStream source(text);
        return runner.run(source);
    }
    // The message id of the error of a batch (0 when it runs), with the detail.
    int32_t errorOf(const core::wstring& text, core::wstring* detail = nullptr) {
        // The detail is written when the batch fails and otherwise keeps its earlier value. An
        // exception of another type is not caught here and fails the test.
        try {
            run(text);
        } catch (const DataBaseException& e) {
            if (detail != nullptr) *detail = e.detail();
            return e.messageId();
        }
        return 0;
    }
    std::vector<int32_t> integers(IRecordReader* r) {
        std::vector<int32_t> out;
        r->reset();
        while (r->next()) {
            // Starts at -1 so that a read that leaves the value alone stands out from the counts 1
            // and 2 the tests expect.
            int32_t v = -1;
            EXPECT_TRUE(r->getInt32(0, v));
            out.push_back(v);
        }
        return out;
    }
    // Returns a plain pointer into the schema that is current now. A batch may replace or drop the
    // table, so the tests look it up again after each batch instead of keeping the pointer.
    IDBTable* current(const core::wstring& name) { return manager->currentSchema()->tableByName(name); }

    core::InterfacePtr<RecordingEngineConnection> engine = RecordingEngineConnection::create();
    // Must stay declared before the runner: members are initialised in the order of declaration,
    // and the runner's initialiser takes this pointer.
    core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
    SqlBatchRunner runner{manager.get()};
};

TEST_F(Batches, StatementLoop) {
    // A batch without statements still answers a reader, with one column and no rows, so callers
    // get no null for it.
    auto empty = run(u"  -- nothing here\n");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->columnCount(), 1);
    EXPECT_EQ(empty->rowCount(), 0);

    // Each GET adds one row to the batch's result, hence {1, 1} for two of them. The last
    // statement may end with or without ";", and a closing ";" adds no row.
    auto two = run(u"GET NGENERATIONS; GET NGENERATIONS");
    EXPECT_EQ(integers(two.get()), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(integers(run(u"GET NGENERATIONS;").get()), (std::vector<int32_t>{1}));

    core::wstring detail;
    // The second ";" stands where a statement should begin, so it gets 118, the same message as a
    // statement that nobody handles.
    EXPECT_EQ(errorOf(u"GET NGENERATIONS;;"), 118);
    // "GET " takes 4 characters and "NGENERATIONS" 12, so with the space after them the second GET
    // begins at offset 17, counted from zero. The detail gives the place of the unexpected word,
    // not that of the statement.
    EXPECT_EQ(errorOf(u"GET NGENERATIONS GET", &detail), 121);
    EXPECT_EQ(detail, u"M121 (pos=17)");
    EXPECT_EQ(errorOf(u"GET GENERATION", &detail), 495);
    EXPECT_EQ(errorOf(u"SELECT 1"), 118) << "no data statement handler is installed";
    // An incomplete or misworded control statement gets a message for the word that is wrong.
    // RESTORE is complete by itself, so the X after it counts as a rest and gives 121, as the
    // second GET did above.
    EXPECT_EQ(errorOf(u"SET NEW"), 280);
    EXPECT_EQ(errorOf(u"SET GENERATION ALL"), 279);
    EXPECT_EQ(errorOf(u"COMMIT GENERATION"), 485);
    EXPECT_EQ(errorOf(u"REMOVE ALL GENERATION"), 279);
    EXPECT_EQ(errorOf(u"RESTORE X"), 121);
    EXPECT_EQ(errorOf(u"CREATE TABLE A (FIELD F BOOLEAN); DROP TABLE A"), 0)
        << "DROP is neutral (mode 3) beside CREATE";
}

TEST_F(Batches, DataStatementsAreHandedToTheComponent) {
    std::vector<int32_t> seen;
    // The handler gets the token of the statement's first word. It has to set the statement mode
    // itself and read its statement to the end; its answer tells the runner whether it took the
    // statement.
    runner.setDataStatementHandler([&](int32_t token) {
        seen.push_back(token);
        runner.setStatementMode(2);
        // Stops with ";" as the current token, leaving it for the runner's loop. The test for the
        // end is needed too, since the last statement of a batch has no ";" and the loop would not
        // finish.
        while (runner.lexer().nextToken() != tok_semicolon && runner.lexer().token() != tok_end) {
        }
        return token == tok_select;
    });
    EXPECT_EQ(errorOf(u"SELECT a FROM T; SELECT b FROM T"), 0);
    // The SELECT has put the batch into mode 2, and COMMIT does not go with that mode: data
    // statements and generation statements cannot share a batch.
    EXPECT_EQ(errorOf(u"SELECT a FROM T; COMMIT NEW GENERATION"), 304);
    // The handler answers false for everything but SELECT, and the runner then reports 118 just as
    // if no handler were installed.
    EXPECT_EQ(errorOf(u"UPDATE T"), 118);
    // Two SELECTs from the first batch, one from the second and the UPDATE make 4; COMMIT is the
    // runner's own statement and is not handed over.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(Batches, ModesFromTheStoredObjects) {
    EXPECT_EQ(integers(run(u"GET NGENERATIONS").get()), (std::vector<int32_t>{1}));
    EXPECT_EQ(manager->mode(), generation_normal);

    // A committed generation: "DBSchema", "DBSchemaOG" and "DBChanges" are stored.
    auto other = RecordingEngineConnection::create();
    auto schema = DBSchema::create();
    auto changes = DBChangeList::create();
    other->writeStoredObject(u"DBSchema", schema.get());
    other->writeStoredObject(u"DBSchemaOG", schema.get());
    other->writeStoredObject(u"DBChanges", changes.get());
    // The mode is worked out from the stored objects when a manager first meets them, so another
    // connection needs a manager and a runner of its own.
    core::InterfacePtr<DBStructureManager> fresh{new DBStructureManager()};
    SqlBatchRunner second(fresh.get());
    second.setEngine(other.get());
    core::WideStringStream get(u"GET NGENERATIONS");
    EXPECT_EQ(integers(second.run(get).get()), (std::vector<int32_t>{2}));
    EXPECT_EQ(fresh->mode(), generation_committed);
    core::WideStringStream create(u"CREATE TABLE A (FIELD F BOOLEAN)");
    try {
        second.run(create);
        ADD_FAILURE() << "statements other than GET, REMOVE and RESTORE are refused in mode 2";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.messageId(), 487);
    }

    // Nothing is stored here, not even an empty schema, so even GET, which changes nothing, is
    // refused.
    auto nothing = RecordingEngineConnection::create();
    core::InterfacePtr<DBStructureManager> third{new DBStructureManager()};
    SqlBatchRunner runner3(third.get());
    runner3.setEngine(nothing.get());
    core::WideStringStream text(u"GET NGENERATIONS");
    try {
        runner3.run(text);
        ADD_FAILURE();
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.messageId(), 486);
    }
}

TEST_F(Batches, CreateDropAndTheStoredSchema) {
    run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(50) VARYING NULL, "
        u"FIELD Price (NUMERIC(15,2), STRING(10), REF ANY), "
        u"TABLE Lines (FIELD Qty NUMERIC(10,3)), INDEX ByName (Name) UNIQUE)");
    ASSERT_NE(current(u"goods"), nullptr);
    // ID, Name and Price: a field with several types counts once, and the nested table and the
    // index are not fields.
    EXPECT_EQ(current(u"Goods")->fields().size(), 3u);
    EXPECT_EQ(engine->callsOf({u"writeStoredObject"}), (std::vector<core::wstring>{u"writeStoredObject(DBSchema)"}))
        << "the batch end stores the schema exactly once";
    // The two tables, and the table of the right to restructure.
    EXPECT_EQ(engine->callsOf({u"createTable"}).size(), 3u);
    EXPECT_TRUE(engine->tables.count(u"DBRestructure"));
    EXPECT_TRUE(engine->tables.count(u"_Goods"));
    EXPECT_TRUE(engine->tables.count(u"_Goods_Lines"));

    // CREATE of an existing table replaces it.
    engine->calls.clear();
    run(u"CREATE TABLE Goods (FIELD ID REF SELF)");
    EXPECT_EQ(current(u"Goods")->fields().size(), 1u);
    // Compares the first drop alone: the table itself goes first, whatever is dropped after it.
    EXPECT_EQ(engine->callsOf({u"dropTable"}).front(), u"dropTable(_Goods)");

    engine->calls.clear();
    // Dropping a table that does not exist is no error. The schema is written at the end of the
    // batch and not after each statement, so two DROPs give one write.
    run(u"DROP TABLE Goods; DROP TABLE Unknown");
    EXPECT_EQ(current(u"Goods"), nullptr);
    EXPECT_EQ(engine->callsOf({u"writeStoredObject"}).size(), 1u);

    engine->calls.clear();
    run(u"GET NGENERATIONS");
    EXPECT_TRUE(engine->callsOf({u"writeStoredObject"}).empty()) << "an unchanged schema is not stored";
}

TEST_F(Batches, DefinitionErrors) {
    struct Case {
        const char16_t* text;
        int32_t message;
    };
    // The pairs around a limit show where it lies: STRING(1024) and BINARY(2048) pass, one more
    // gives 367. 4294967296 is 2 to the power 32, one past what 32 bits hold, so the number itself
    // is refused with 348. In a list of types NUMERIC may stand without a precision. Field names
    // are compared without regard to case, so F and f clash (163).
    const Case cases[] = {
        {u"CREATE TABLE A (FIELD S STRING(1025))", 367},
        {u"CREATE TABLE A (FIELD S STRING(1024), FIELD B BINARY(2048))", 0},
        {u"CREATE TABLE A (FIELD B BINARY(2049))", 367},
        // Any precision and scale are read; the engine judges them when it makes the table.
        {u"CREATE TABLE A (FIELD N NUMERIC(39,2))", 0},
        {u"CREATE TABLE A (FIELD N NUMERIC(5,6))", 0},
        {u"CREATE TABLE A (FIELD N NUMERIC(4294967296))", 348},
        {u"CREATE TABLE A (FIELD N (NUMERIC, STRING(5)))", 0},
        {u"CREATE TABLE A (FIELD N (STRING, NUMERIC))", 135},
        {u"CREATE TABLE A (FIELD N (ROWVERSION))", 133},
        {u"CREATE TABLE A (FIELD N (REF SELF))", 131},
        {u"CREATE TABLE A (FIELD N (NUMERIC(5), NUMERIC(6)))", 165},
        {u"CREATE TABLE #X (FIELD F BOOLEAN)", 380},
        {u"CREATE TABLE A (FIELD F BOOLEAN, FIELD f STRING(3))", 163},
        {u"CREATE TABLE A ()", 127},
        {u"CREATE TABLE A REF (FIELD F BOOLEAN)", 374},
        {u"CREATE TABLE A (FIELD F BOOLEAN; ", 123},
        {u"CREATE A", 119},
        {u"CREATE NEW TABLE A (FIELD F BOOLEAN)", 288},
        {u"CREATE TABLE A (FIELD F ROWVERSION NULL)", 306},
        {u"CREATE TABLE A (FIELD F REF(B NULL)", 132},
        {u"CREATE TABLE A (FIELD F DECIMAL)", 129},
        {u"DROP X", 147},
        {u"RENAME TABLE A B", 146},
        // This connection renames no columns: a table with nested tables, whose rows name their
        // owner in a column named after it, is not renamed; one without is.
        {u"CREATE TABLE R1 (FIELD ID REF SELF, TABLE L (FIELD Q BOOLEAN)); RENAME TABLE R1 TO R2", 168},
        {u"CREATE TABLE R3 (FIELD ID REF SELF); RENAME TABLE R3 TO R4", 0},
    };
    // All cases run on one connection in the order of the list, so a later CREATE TABLE A may
    // replace the A of an earlier case. The two renames use names of their own and do not meet.
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.message) << core::to_utf8(c.text);
}

TEST_F(Batches, NewGenerationCommitAndRemoval) {
    run(u"CREATE TABLE T (FIELD ID REF SELF, FIELD A BOOLEAN)");
    engine->calls.clear();
    run(u"CREATE NEW GENERATION TABLE T (FIELD ID REF SELF, FIELD A BOOLEAN, FIELD B DATETIME)");
    // The new generation is built beside the current table under the name with "NG" added, so _T
    // stays in use until the commit.
    EXPECT_TRUE(engine->tables.count(u"_TNG"));
    EXPECT_TRUE(engine->callsOf({u"writeStoredObject"}).empty()) << "the new schema is stored by the commit";
    EXPECT_EQ(manager->changeList().at(u"_T"), (DBChangeEntry{true, true, u"T", 0}));
    // While a new generation is being built, a CREATE that does not say NEW GENERATION is refused,
    // so the current schema cannot change under it.
    EXPECT_EQ(errorOf(u"CREATE TABLE U (FIELD F BOOLEAN)"), 286);
    EXPECT_EQ(errorOf(u"RENAME NEW GENERATION TABLE T TO U"), 289);

    engine->calls.clear();
    run(u"COMMIT NEW GENERATION");
    // The order matters. The change list is written before the first rename, so a commit that
    // stops halfway leaves "DBChanges" without "DBSchemaOG", which a fresh manager recognises as
    // interrupted. _T has to move to _TOG before _TNG can take its name, and the schema is
    // exchanged last.
    EXPECT_EQ(
        engine->callsOf({u"writeStoredObject", u"renameTable"}),
        (std::vector<core::wstring>{u"writeStoredObject(DBChanges)", u"renameTable(_T, _TOG)", u"renameTable(_TNG, _T)",
                                    u"renameTable(DBSchema, DBSchemaOG)", u"writeStoredObject(DBSchema)"}));
    EXPECT_EQ(manager->mode(), generation_committed);
    EXPECT_EQ(integers(run(u"GET NGENERATIONS").get()), (std::vector<int32_t>{2}));

    engine->calls.clear();
    run(u"REMOVE OLD GENERATION");
    // "DBChanges" goes first and "DBSchemaOG" last. If the removal stops in between, "DBSchemaOG"
    // without "DBChanges" is left, which tells the next open that a removal has to be finished.
    EXPECT_EQ(engine->callsOf({u"dropTable"}),
              (std::vector<core::wstring>{u"dropTable(DBChanges)", u"dropTable(_TOG)", u"dropTable(DBSchemaOG)"}));
    EXPECT_EQ(manager->mode(), generation_normal);
    // ID, A and B: removing the old generation keeps the new definition.
    EXPECT_EQ(current(u"T")->fields().size(), 3u);
    EXPECT_FALSE(engine->tableExists(u"DBSchemaOG"));
}

TEST_F(Batches, RemovingANewGenerationBringsTheOldTablesBack) {
    run(u"CREATE TABLE T (FIELD ID REF SELF)");
    run(u"CREATE NEW GENERATION TABLE T (FIELD ID REF SELF, FIELD B BOOLEAN); COMMIT NEW GENERATION");
    engine->calls.clear();
    run(u"REMOVE NEW GENERATION");
    // The commit's renames are undone, the schema first and then the table. Only renames are
    // compared here, so the steps that clear the new generation's names out of the way do not show
    // in this list.
    EXPECT_EQ(engine->callsOf({u"renameTable"}),
              (std::vector<core::wstring>{u"renameTable(DBSchemaOG, DBSchema)", u"renameTable(_TOG, _T)"}));
    EXPECT_EQ(manager->mode(), generation_normal);
    // ID alone: field B went with the new generation.
    EXPECT_EQ(current(u"T")->fields().size(), 1u);
}

TEST_F(Batches, AnInterruptedRemovalIsFinishedByTheNextOpen) {
    run(u"CREATE TABLE T (FIELD ID REF SELF)");
    run(u"CREATE NEW GENERATION TABLE T (FIELD ID REF SELF, FIELD B BOOLEAN); COMMIT NEW GENERATION");
    // The removal stopped after "DBChanges" was dropped: "DBSchemaOG" and "DBSchema" are present
    // without "DBChanges". The tables are swapped already: it can only be finished.
    engine->storedObjects.erase(u"DBChanges");
    core::InterfacePtr<DBStructureManager> reloaded{new DBStructureManager()};
    SqlBatchRunner again(reloaded.get());
    again.setEngine(engine.get());
    core::WideStringStream get(u"GET NGENERATIONS");
    // GET is enough to finish the removal: it is done when the stored objects are read, before the
    // statement answers, so the count is already 1.
    std::vector<int32_t> got = integers(again.run(get).get());
    EXPECT_EQ(got, (std::vector<int32_t>{1}));
    EXPECT_EQ(reloaded->mode(), generation_normal);
    EXPECT_FALSE(engine->tableExists(u"DBSchemaOG"));
    EXPECT_FALSE(engine->tableExists(u"_TOG"));
    // RESTORE after the repair finds nothing left to do and must leave the mode and the schema as
    // they are.
    core::WideStringStream restore(u"RESTORE");
    again.run(restore);
    EXPECT_EQ(reloaded->mode(), generation_normal);
    // ID and B: finishing the removal keeps the new generation, where REMOVE NEW GENERATION would
    // have brought back the single field.
    EXPECT_EQ(reloaded->currentSchema()->tableByName(u"T")->fields().size(), 2u);
}

// With "DBChanges" lost, the old copies of every table are dropped by name, the tables nested
// in nested tables too.
TEST_F(Batches, RestoreWithoutTheChangeListDropsTheOldCopiesAtEveryDepth) {
    // One text serves both generations, so they have the same four levels: Doc, Lines, Parts and
    // Notes.
    const core::wstring doc =
        u"TABLE Doc (FIELD ID REF SELF, TABLE Lines (FIELD LineID REF SELF, "
        u"TABLE Parts (FIELD PartID REF SELF, TABLE Notes (FIELD C BOOLEAN))))";
    run(u"CREATE " + doc);
    run(u"CREATE NEW GENERATION " + doc + u"; COMMIT NEW GENERATION");
    engine->storedObjects.erase(u"DBChanges");
    core::InterfacePtr<DBStructureManager> reloaded{new DBStructureManager()};
    SqlBatchRunner again(reloaded.get());
    again.setEngine(engine.get());
    engine->calls.clear();
    core::WideStringStream restore(u"RESTORE");
    again.run(restore);
    // The deepest table is dropped first and its owner after it. Each name is the path of the
    // owners joined by "_" with "OG" at the end, as in _Doc_Lines_PartsOG. The drop of "DBChanges"
    // is sent although the object is already gone, and "DBSchemaOG" stays until the old copies are
    // dropped, so a second stop could still be recognised.
    EXPECT_EQ(engine->callsOf({u"dropTable"}),
              (std::vector<core::wstring>{u"dropTable(DBChanges)", u"dropTable(_Doc_Lines_Parts_NotesOG)",
                                          u"dropTable(_Doc_Lines_PartsOG)", u"dropTable(_Doc_LinesOG)",
                                          u"dropTable(_DocOG)", u"dropTable(DBSchemaOG)"}));
    EXPECT_EQ(reloaded->mode(), generation_normal);
}

}  // namespace

namespace {

TEST(StoredSchemaNames, ANameThatIsNoIdentifierIsRefusedOnLoad) {
    // The schema is put together from objects and stored directly, because the name has to reach
    // the loader without passing through the statement parser.
    auto engine = RecordingEngineConnection::create();
    auto schema = DBSchema::create();
    auto table = DBTable::create();
    // Table names are written into statements for the engine, as in "DROP TABLE #Tmp", so a name
    // with ";" and a space could end one statement and begin another.
    table->setName(u"T; DROP");
    auto f = DBField::create();
    f->init(u"F", table.get());
    f->addTypeComponent(SqlTypeComponent(sql_boolean, 0, 0, false, 0, {}, 0));
    table->addField(f.get());
    schema->addTable(table.get());
    engine->writeStoredObject(u"DBSchema", schema.get());
    core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
    SqlBatchRunner runner(manager.get());
    runner.setEngine(engine.get());
    core::WideStringStream text(u"GET NGENERATIONS");
    try {
        // GET does not mention the table: the refusal comes from loading the schema, which the
        // first batch does whatever its statement is.
        runner.run(text);
        ADD_FAILURE();
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.messageId(), 162);
    }
}

}  // namespace

namespace {

TEST(GeneratedTables, DroppedByTheEngineOrByStatementOnSqlServer) {
    // The kind of the connection decides how the drop is sent: kind 0 through the engine's
    // dropTable call, kind 1 as the text of a statement.
    for (int32_t kind : {0, 1}) {
        auto engine = RecordingEngineConnection::create(kind);
        auto empty = DBSchema::create();
        engine->writeStoredObject(u"DBSchema", empty.get());
        core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
        SqlBatchRunner runner(manager.get());
        runner.setEngine(engine.get());
        auto tmp = DBTable::create();
        tmp->setName(u"#Tmp");
        tmp->markGenerated();
        // Registers the table directly, without a SELECT INTO. The key is #Tmp while the statement
        // below writes #tmp: the lookup ignores case, and the engine is sent the table's own
        // spelling.
        runner.generatedTables()[u"#Tmp"] = core::InterfacePtr<IDBTable>(tmp.get());
        engine->calls.clear();
        core::WideStringStream text(u"DROP TABLE #tmp");
        runner.run(text);
        EXPECT_TRUE(runner.generatedTables().empty());
        if (kind == 0) EXPECT_EQ(engine->callsOf({u"dropTable"}), (std::vector<core::wstring>{u"dropTable(#Tmp)"}));
        else EXPECT_EQ(engine->callsOf({u"execute"}), (std::vector<core::wstring>{u"execute(DROP TABLE #Tmp, , 0)"}));
    }
}

}  // namespace

namespace {

// What a schema or control statement may change: the manager's schemas, mode and change list, the
// component's generation view, and the engine's tables and stored objects.
core::wstring state_of(DBStructureManager& manager, SqlBatchRunner& runner, const RecordingEngineConnection& engine) {
    core::wstring out = u"current:\n" + writeSchemaText(manager.currentSchema().get());
    out += u"new:\n";
    // The new schema is asked for only when one is stored; otherwise "none" stands in its place,
    // so starting a new generation shows as a change.
    out += manager.storedNewSchema() ? writeSchemaText(manager.newSchema().get()) : u"none\n";
    out += u"mode " + core::ascii_to_wide(std::to_string(manager.mode()));
    out += runner.newGenerationView() ? u", new view" : u", old view";
    out += runner.generationViewChanged() ? u" (changed)\nchanges:" : u"\nchanges:";
    for (const auto& entry : manager.changeList()) out += u" " + entry.first;
    out += u"\ntables:";
    for (const auto& name : engine.tables) out += u" " + name;
    out += u"\nobjects:";
    for (const auto& object : engine.storedObjects) out += u" " + object.first;
    return out;
}

// A schema or control statement followed by more than ";" is refused (121) once it is read and
// before it changes anything: no engine call, nothing changed in the manager or the component.
// The same statement without the rest then runs (and changes what the case says it does).
TEST(StatementEnd, AStatementFollowedByMoreChangesNothing) {
    // The state each case starts from: plain has table T, building adds a new generation of T that
    // is not committed, committed has it committed, and interrupted is a commit that stopped
    // before its end.
    enum Ground { plain, building, committed, interrupted };
    const struct {
        Ground ground;
        const char16_t* text;
        int32_t message;  // of the statement without the rest
        // Kept apart from the message because a statement may succeed without changing anything:
        // COMMIT NEW GENERATION on plain ground gives 0 and leaves the state as it was.
        bool changes;     // the statement without the rest changes the state
    } cases[] = {
        {plain, u"CREATE TABLE X (FIELD A NUMERIC(5,0))", 0, true},
        {plain, u"CREATE (TABLE X (FIELD A BOOLEAN), TABLE Y (FIELD ID REF SELF, TABLE L (FIELD Q BOOLEAN)))", 0, true},
        {plain, u"CREATE TABLE T (FIELD ID REF SELF)", 0, true},
        {plain, u"CREATE NEW GENERATION TABLE X (FIELD A BOOLEAN)", 0, true},
        {plain, u"DROP TABLE T", 0, true},
        {plain, u"DROP (TABLE Unknown, TABLE T)", 0, true},
        {plain, u"DROP ALL", 0, true},
        {plain, u"DROP NEW GENERATION TABLE T", 0, true},
        {plain, u"RENAME TABLE T TO U", 0, true},
        {plain, u"RENAME (TABLE T TO U)", 0, true},
        {plain, u"RENAME NEW GENERATION TABLE T TO U", 289, false},
        {plain, u"SET GENERATION NEW", 0, true},
        {plain, u"GET NGENERATIONS", 0, false},
        {plain, u"COMMIT NEW GENERATION", 0, false},
        {plain, u"RESTORE", 0, false},
        {building, u"CREATE NEW GENERATION TABLE X (FIELD A BOOLEAN)", 0, true},
        {building, u"DROP NEW GENERATION TABLE T", 0, true},
        {building, u"DROP NEW GENERATION ALL", 0, true},
        {building, u"SET GENERATION OLD", 0, true},
        {building, u"COMMIT NEW GENERATION", 0, true},
        {building, u"REMOVE NEW GENERATION", 0, true},
        {building, u"REMOVE OLD GENERATION", 0, true},
        {committed, u"REMOVE OLD GENERATION", 0, true},
        {committed, u"REMOVE NEW GENERATION", 0, true},
        {committed, u"GET NGENERATIONS", 0, false},
        {interrupted, u"RESTORE", 0, true},
    };
    const core::wstring table = u"CREATE TABLE T (FIELD ID REF SELF, FIELD A BOOLEAN)";
    const core::wstring built = table +
                                u"; CREATE NEW GENERATION TABLE T (FIELD ID REF SELF, FIELD A BOOLEAN, "
                                u"FIELD B DATETIME)";
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text) + " (ground " + std::to_string(c.ground) + ")");
        auto engine = RecordingEngineConnection::create();
        auto empty = DBSchema::create();
        engine->writeStoredObject(u"DBSchema", empty.get());
        core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
        // Held by pointer because the interrupted ground replaces the runner together with its
        // manager.
        auto runner = std::make_unique<SqlBatchRunner>(manager.get());
        runner->setEngine(engine.get());
        // Captures the runner by reference, so after the exchange below the same function works on
        // the new runner.
        auto run = [&](const core::wstring& text) {
            core::WideStringStream source(text);
            runner->run(source);
        };
        run(c.ground == plain ? table : c.ground == building ? built : built + u"; COMMIT NEW GENERATION");
        if (c.ground == interrupted) {
            // A commit that stopped before "DBSchema" was renamed, found by a fresh manager.
            engine->storedObjects.erase(u"DBSchemaOG");
            // The runner was given a plain pointer to the manager, so it is destroyed before the
            // manager is replaced.
            runner.reset();
            manager = core::InterfacePtr<DBStructureManager>{new DBStructureManager()};
            runner = std::make_unique<SqlBatchRunner>(manager.get());
            runner->setEngine(engine.get());
            // Setting the engine alone does not settle the mode; this batch makes the new manager
            // read the stored objects and find the interrupted commit.
            run(u"GET NGENERATIONS");
            ASSERT_EQ(manager->mode(), generation_interrupted);
        }
        engine->calls.clear();
        // Taken after the ground is laid and the calls are cleared, so what is compared below
        // comes from the tested statement alone.
        const core::wstring before = state_of(*manager, *runner, *engine);

        try {
            // Without ";" before it, the extra word belongs to the same statement, so the end
            // check must catch it before the statement takes effect.
            run(core::wstring(c.text) + u" Junk");
            ADD_FAILURE() << "the statement ran";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.messageId(), 121);
        }
        // Only the write lock and the right to restructure are taken and the stored objects read.
        std::vector<core::wstring> sent;
        // rfind with position 0 tests whether the call begins with the name, while "DBRestructure"
        // may stand anywhere in a call. What passes the filter would be a change sent to the
        // engine.
        for (const core::wstring& call : engine->calls)
            if (call.rfind(u"beginTransaction", 0) != 0 && call.rfind(u"commitTransaction", 0) != 0 &&
                call.rfind(u"tableExists", 0) != 0 && call.rfind(u"readStoredObject", 0) != 0 &&
                call.find(u"DBRestructure") == core::wstring::npos)
                sent.push_back(call);
        EXPECT_EQ(sent, std::vector<core::wstring>{}) << "nothing is sent";
        EXPECT_EQ(state_of(*manager, *runner, *engine), before);

        int32_t message = 0;
        try {
            // Runs on the same runner and manager as the refused text, so it also shows that the
            // refusal left nothing behind that hinders the next batch.
            run(core::wstring(c.text) + u";");
        } catch (const DataBaseException& e) {
            message = e.messageId();
        }
        EXPECT_EQ(message, c.message);
        // Compares with the state before both runs. The refused text was shown to change nothing,
        // so a difference comes from this run.
        EXPECT_EQ(state_of(*manager, *runner, *engine) != before, c.changes);
    }
}

}  // namespace
