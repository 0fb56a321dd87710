// A SQL Server connection made outside the module, written only against the operations of
// IEngineConnection in their slot order: every kind of statement runs through the database
// component on it, and the slots that such a connection fills are the ones the component calls.
#include <gtest/gtest.h>

#include <map>

#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "infobase/object_lock_table.h"
#include "interfaces/engine_connection.h"
#include "platform/core/file.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "record_reader_support.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"
#include "schema/record_buffer.h"
#include "support/vtable_slot.h"

using namespace korvane;
using korvane::testing::count_result;
using korvane::testing::reader_of;
using test_support::slot_of;

namespace {

// What findByKey hands out for whatever key it is given. Since it always reports a record, the
// LOCK case succeeds for a reference that no stored row backs.
class FoundRecord final : public core::Implements<IRecordLock> {
public:
    bool recordExists() override { return true; }
};

// Kind 1. Records each call as its operation's name; statements answer a count of 1, a SELECT an
// empty record set of its columns; stored objects live in memory; every key lookup finds its
// record. Nothing but IEngineConnection is offered.
class OutsideConnection final : public core::Implements<IEngineConnection> {
public:
    // One entry per noted operation, while texts takes one entry per statement and only from
    // execute and executeBatch: a batch of two statements adds one call and two texts. Both lists
    // only grow, so a test clears the one it compares just before the part it looks at.
    std::vector<std::string> calls;
    std::vector<core::wstring> texts;

    void createTable(const core::wstring&, const std::vector<PhysicalColumn>&) override { note("createTable"); }
    void createIndex(const core::wstring&, const core::wstring&, int32_t, const std::vector<core::wstring>&) override {
        note("createIndex");
    }
    void dropTable(const core::wstring& name) override {
        note("dropTable");
        objects_.erase(name);
    }
    void dropIndex(const core::wstring&, const core::wstring&) override { note("dropIndex"); }
    // Only stored objects have content here, so renaming a table of records finds nothing in
    // objects_ and ends after the note.
    void renameTable(const core::wstring& oldName, const core::wstring& newName) override {
        note("renameTable");
        auto it = objects_.find(oldName);
        if (it == objects_.end()) return;
        // The bytes are moved out before the erase, which destroys the entry that the iterator
        // points to. An object already stored under the new name is replaced.
        auto bytes = std::move(it->second);
        objects_.erase(it);
        objects_[newName] = std::move(bytes);
    }
    void resetTable(const core::wstring&) override { note("resetTable"); }
    // Answers from objects_, which createTable does not fill. A table of records is therefore
    // reported as absent even after its createTable call; only names given to writeStoredObject,
    // or renamed from such a name, are found.
    bool tableExists(const core::wstring& name) override {
        note("tableExists");
        return objects_.count(name) != 0;
    }
    void writeStoredObject(const core::wstring& name, core::ISerializableObject* object) override {
        note("writeStoredObject");
        auto file = core::create_memory_file();
        auto storage = core::open_out_persistence_storage(file.get());
        object->save(storage.get());
        // Closed before the file is measured, so that the size also covers anything written by the
        // closing itself.
        core::close_persistence_storage(storage.get());
        // Seeking to the end yields the length; the second seek goes back to the start, without
        // which the read would begin at the end and get nothing.
        const uint64_t size = file->seek(0, core::seek_end);
        file->seek(0, core::seek_begin);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (size != 0) file->read(bytes.data(), static_cast<uint32_t>(size));
        objects_[name] = std::move(bytes);
    }
    bool readStoredObject(const core::wstring& name, core::ISerializableObject* object) override {
        note("readStoredObject");
        auto it = objects_.find(name);
        // An unknown name leaves the object as it was and is reported by false, not by an
        // exception.
        if (it == objects_.end()) return false;
        auto file = core::create_memory_file();
        if (!it->second.empty()) file->write(it->second.data(), static_cast<uint32_t>(it->second.size()));
        // The write left the position behind the last byte, so loading needs the file set back to
        // its start.
        file->seek(0, core::seek_begin);
        auto storage = core::open_in_persistence_storage(file.get());
        object->load(storage.get());
        core::close_persistence_storage(storage.get());
        return true;
    }
    bool readFile(const core::wstring&, const core::wstring&, StoredFileContent&) override {
        note("readFile");
        return false;
    }
    void createFile(const core::wstring&, const core::wstring&) override { note("createFile"); }
    void removeFiles(const core::wstring&, const core::wstring&, const std::vector<core::wstring>&) override {
        note("removeFiles");
    }
    void listFiles(const core::wstring&, const core::wstring&, std::vector<StoredFileEntry>&) override {
        note("listFiles");
    }
    void setFileProperty(const core::wstring&, const core::wstring&, int32_t, const void*, uint32_t) override {
        note("setFileProperty");
    }
    bool hasLocale(const std::string&) override {
        note("hasLocale");
        return true;
    }
    void setLocale(const std::string&) override { note("setLocale"); }
    // The answer is a record set of one table column with one row per statement, in statement
    // order, each row holding that statement's own result. Two statements thus give two rows, even
    // when one of them is a SELECT that found nothing.
    void executeBatch(core::InterfacePtr<IRecordReader>& out, const std::vector<core::wstring>& statements,
                      const std::vector<std::vector<int32_t>>& columnKinds, const RecordSetList&,
                      const std::vector<EngineParameter>&) override {
        note("executeBatch");
        // This expectation does not stop the call when it fails, which is why the loop still
        // checks the index before it takes a statement's column kinds.
        EXPECT_EQ(columnKinds.size(), statements.size());
        auto answer = RecordBuffer::create();
        answer->begin({u""});
        for (size_t i = 0; i < statements.size(); ++i) {
            texts.push_back(statements[i]);
            answer->putTable(
                result(statements[i], i < columnKinds.size() ? columnKinds[i] : std::vector<int32_t>{}).get());
            answer->endRow();
        }
        out = reader_of(answer);
    }
    void execute(core::InterfacePtr<IRecordReader>& out, const core::wstring& text,
                 const std::vector<int32_t>& columnKinds, const RecordSetList&,
                 const std::vector<EngineParameter>&) override {
        note("execute");
        texts.push_back(text);
        out = result(text, columnKinds);
    }
    // Answers without a note, as canHold and serverValue do, so questions about the connection's
    // abilities never show up in the compared call lists.
    int32_t dbmsKind() override { return dbms_sql_server; }
    uint32_t highestLineNumber(const core::wstring&, const core::wstring&, const core::wstring&, const core::wstring&,
                               const uint8_t (&)[16]) override {
        note("highestLineNumber");
        return 0;
    }
    bool beginTransaction() override {
        note("beginTransaction");
        return true;
    }
    bool commitTransaction() override {
        note("commitTransaction");
        return true;
    }
    // Undoes nothing: objects_ keeps whatever was written since beginTransaction. A test that
    // needs the earlier stored state back after a rollback cannot get it from this connection.
    void rollbackTransaction() override { note("rollbackTransaction"); }
    bool canHold() override { return true; }
    // The rows are dropped, so a later SELECT still answers an empty record set. The tests can
    // check which operations are called, but not what was stored.
    void insertRecords(const core::wstring&, IRecordReader*, bool, const std::vector<EngineColumnType>&) override {
        note("insertRecords");
    }
    void findByKey(core::InterfacePtr<IRecordLock>& out, const core::wstring&, const core::wstring&,
                   const core::wstring&, int32_t, const core::wstring&) override {
        note("findByKey");
        out = core::InterfacePtr<IRecordLock>(new FoundRecord());
    }
    void setOption(int32_t) override { note("setOption"); }
    int32_t serverValue() override { return 0; }
    void saveTableData(const core::wstring&, const std::vector<int32_t>&, int32_t,
                       core::IOutPersistenceStorage*) override {
        note("saveTableData");
    }
    void loadTableData(core::IInPersistenceStorage*, int32_t, const std::vector<int32_t>&,
                       const core::wstring&) override {
        note("loadTableData");
    }
    void noteChangedTables(const std::set<core::wstring>&) override { note("noteChangedTables"); }
    void enterScope() override { note("enterScope"); }
    void leaveScope() override { note("leaveScope"); }
    void copyFile(const core::wstring&, const core::wstring&, const core::wstring&, const core::wstring&) override {
        note("copyFile");
    }
    void moveFile(const core::wstring&, const core::wstring&, const core::wstring&, const core::wstring&) override {
        note("moveFile");
    }
    // Notes the same name as the overload with one argument, so a call list cannot tell the two
    // apart. The text handed out is whatever the locale member holds at the moment of the call.
    void setLocale(const std::string&, core::wstring& out) override {
        note("setLocale");
        out = locale;
    }
    core::wstring locale;

private:
    void note(const char* name) { calls.emplace_back(name); }
    static core::InterfacePtr<IRecordReader> result(const core::wstring& text, const std::vector<int32_t>& kinds) {
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix. SELECT ... INTO counts as a SELECT too and gets an empty record set, while
        // INSERT, UPDATE, DELETE and DROP answer the count.
        if (text.rfind(u"SELECT", 0) != 0) return count_result(1);
        auto rows = RecordBuffer::create();
        // One nameless column per kind, and a single column when no kinds are given, so the record
        // set never lacks columns.
        rows->begin(std::vector<core::wstring>(kinds.empty() ? 1 : kinds.size()));
        return reader_of(rows);
    }
    std::map<core::wstring, std::vector<uint8_t>> objects_;
};

// A database component attached to the outside connection, with the table Goods and its nested
// Lines already created. The constructor's own calls stay in the connection's lists, so tests
// clear them before comparing.
struct OutsideComponent {
    OutsideComponent() {
        auto empty = DBSchema::create();
        // Stored before attach, because readStoredObject answers false for a name that was never
        // written; the component starts from an empty schema.
        engine->writeStoredObject(u"DBSchema", empty.get());
        db->setStatementSide(std::make_unique<SqlStatementSide>(*db, manager.get()));
        // A fatal assertion returns from its function with a value and cannot stand in a
        // constructor, so a failed attach is only recorded here and the statements below still
        // run.
        EXPECT_EQ(db->attach(engine.get(), nullptr), 0);
        db->setTransactionListener(locks.get());
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD Q NUMERIC(5,0)))");
        core::InterfacePtr<IDBSchema> schema;
        db->currentSchema(schema);
        // The table number is the first half of a reference's text, "number:32 hex digits", which
        // the tests build from it.
        goods = schema->tableByName(u"Goods")->tableNumber();
    }
    // Runs while all members still exist, so the component lets go of the connection before
    // anything is destroyed.
    ~OutsideComponent() { db->detach(); }

    void run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        db->executeString(result, text);
    }

    // Members are destroyed in reverse order, so db goes first and the connection last. The
    // component was given plain pointers to the connection, the manager and the lock table; keep
    // db declared after them.
    core::InterfacePtr<OutsideConnection> engine{new OutsideConnection()};
    core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
    core::InterfacePtr<ObjectLockTable> locks{new ObjectLockTable()};
    core::InterfacePtr<DataBaseImpl> db{new DataBaseImpl()};
    int32_t goods = 0;
};

// Each kind of statement runs on the connection, through the operations it answers (compared
// whole, in order).
TEST(OutsideConnection, EveryKindOfStatementRunsThroughTheConnectionsOperations) {
    OutsideComponent component;
    const core::wstring ref =
        core::ascii_to_wide(std::to_string(component.goods)) + u":0102030405060708090A0B0C0D0E0F10";
    using Calls = std::vector<std::string>;
    const Calls write = {"enterScope", "beginTransaction", "execute", "commitTransaction", "leaveScope"};
    // What the generation statements below do: they read the stored schema inside a transaction
    // but write nothing back.
    const Calls schema = {"beginTransaction", "tableExists", "tableExists", "readStoredObject", "commitTransaction"};
    // The operation stands between two reads of the stored schema: the old one is read, the table
    // is changed, the new schema is written and then read again, all in one transaction.
    auto schemaChange = [](const char* operation) {
        return Calls{"beginTransaction",  "tableExists", "tableExists", "readStoredObject", operation,
                     "writeStoredObject", "tableExists", "tableExists", "readStoredObject", "commitTransaction"};
    };
    struct Case {
        core::wstring statement;
        Calls calls;
    };
    // The cases share one component and depend on their order: Colours is created, renamed to
    // Paints and then dropped, UNLOCK releases what LOCK took, and Sizes is created between SET
    // GENERATION NEW and COMMIT NEW GENERATION. The INSERT shows that rows are sent per table: one
    // record and two lines make two insertRecords calls, not three. Changing by reference takes
    // one execute, whereas a condition on N takes several statements.
    const Case cases[] = {
        {u"SELECT G.N AS N FROM Goods G", {"executeBatch"}},
        {u"INSERT INTO Goods (N, Lines.(Q)) VALUES (1, ((5), (6)))",
         {"enterScope", "beginTransaction", "insertRecords", "insertRecords", "commitTransaction", "leaveScope"}},
        {u"UPDATE Goods SET N = 3, (INSERT INTO Lines (Q) VALUES ((7), (8))) WHERE Goods.N = 1",
         {"enterScope", "beginTransaction", "execute", "execute", "execute", "executeBatch", "commitTransaction",
          "leaveScope"}},
        {u"UPDATE Goods SET N = 2 WHERE Goods.ID = " + ref, write},
        {u"DELETE FROM Goods WHERE Goods.N > 1",
         {"enterScope", "beginTransaction", "execute", "execute", "executeBatch", "commitTransaction", "leaveScope"}},
        {u"LOCK Goods (" + ref + u") WITH LOCK KEY (\"k\")", {"findByKey"}},
        {u"UNLOCK Goods (" + ref + u") WITH LOCK KEY (\"k\")", {}},
        {u"CREATE TABLE Colours (FIELD ID REF SELF)", schemaChange("createTable")},
        {u"RENAME TABLE Colours TO Paints", schemaChange("renameTable")},
        {u"DROP TABLE Paints", schemaChange("dropTable")},
        {u"GET NGENERATIONS", {}},
        {u"SET GENERATION NEW", {}},
        {u"CREATE TABLE Sizes (FIELD N NUMERIC(5,0))", schemaChange("createTable")},
        {u"COMMIT NEW GENERATION", schema},
        {u"REMOVE OLD GENERATION", schema},
        {u"RESTORE", schema},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        // Removes the calls of the constructor and of the previous case, so each list is compared
        // from its statement's first call.
        component.engine->calls.clear();
        try {
            component.run(c.statement);
        } catch (const core::Exception& e) {
            ADD_FAILURE() << core::to_utf8(e.text());
            // A statement that threw has only part of its calls, so the comparison is skipped and
            // the next case runs.
            continue;
        }
        EXPECT_EQ(component.engine->calls, c.calls);
    }
}

// The component's calls land in the slots that a connection built to the interface fills.
TEST(OutsideConnection, EachOperationHasItsSlot) {
    struct Case {
        const char* operation;
        size_t slot;
        size_t expected;
    };
    using C = IEngineConnection;
    // The expected numbers run from 3 to 38 without a gap, so an operation inserted, removed or
    // moved in the interface shifts those behind it and fails their rows. The casts pick one
    // setLocale overload each, since the bare name would be ambiguous; the two stand far apart, at
    // 18 and 38.
    const Case cases[] = {
        {"createTable", slot_of(&C::createTable), 3},
        {"createIndex", slot_of(&C::createIndex), 4},
        {"dropTable", slot_of(&C::dropTable), 5},
        {"dropIndex", slot_of(&C::dropIndex), 6},
        {"renameTable", slot_of(&C::renameTable), 7},
        {"resetTable", slot_of(&C::resetTable), 8},
        {"tableExists", slot_of(&C::tableExists), 9},
        {"writeStoredObject", slot_of(&C::writeStoredObject), 10},
        {"readStoredObject", slot_of(&C::readStoredObject), 11},
        {"readFile", slot_of(&C::readFile), 12},
        {"createFile", slot_of(&C::createFile), 13},
        {"removeFiles", slot_of(&C::removeFiles), 14},
        {"listFiles", slot_of(&C::listFiles), 15},
        {"setFileProperty", slot_of(&C::setFileProperty), 16},
        {"hasLocale", slot_of(&C::hasLocale), 17},
        {"setLocale(name)", slot_of(static_cast<void (C::*)(const std::string&)>(&C::setLocale)), 18},
        {"executeBatch", slot_of(&C::executeBatch), 19},
        {"execute", slot_of(&C::execute), 20},
        {"dbmsKind", slot_of(&C::dbmsKind), 21},
        {"highestLineNumber", slot_of(&C::highestLineNumber), 22},
        {"beginTransaction", slot_of(&C::beginTransaction), 23},
        {"commitTransaction", slot_of(&C::commitTransaction), 24},
        {"rollbackTransaction", slot_of(&C::rollbackTransaction), 25},
        {"canHold", slot_of(&C::canHold), 26},
        {"insertRecords", slot_of(&C::insertRecords), 27},
        {"findByKey", slot_of(&C::findByKey), 28},
        {"setOption", slot_of(&C::setOption), 29},
        {"serverValue", slot_of(&C::serverValue), 30},
        {"saveTableData", slot_of(&C::saveTableData), 31},
        {"loadTableData", slot_of(&C::loadTableData), 32},
        {"noteChangedTables", slot_of(&C::noteChangedTables), 33},
        {"enterScope", slot_of(&C::enterScope), 34},
        {"leaveScope", slot_of(&C::leaveScope), 35},
        {"copyFile", slot_of(&C::copyFile), 36},
        {"moveFile", slot_of(&C::moveFile), 37},
        {"setLocale(name, out)", slot_of(static_cast<void (C::*)(const std::string&, core::wstring&)>(&C::setLocale)),
         38},
    };
    for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.operation;
}

// The connection's locale text follows every string column that a statement stores into a table
// (SELECT ... INTO, a level's temporary table), and only those.
TEST(OutsideConnection, TheLocaleTextFollowsStringColumnsStoredIntoATable) {
    OutsideComponent component;
    // One string and one numeric column, so a single statement shows both the column that takes
    // the locale text and the one that does not.
    component.run(u"CREATE TABLE Names (FIELD S STRING(10), FIELD K NUMERIC(5,0))");
    // Must be set before the component's setLocale below, because the connection gives this text
    // out only through its own setLocale with two arguments.
    component.engine->locale = u"COLLATE Cyrillic_General_CI_AS";
    component.db->setLocale("ru");
    component.db->beginTransaction();
    component.engine->texts.clear();
    component.run(u"SELECT N.S AS S, N.K AS K INTO #Kept FROM Names N");
    component.run(u"SELECT N.S AS S FROM Names N");
    // Called before the comparison because the expected texts include the drop of #Kept, which
    // comes after the second SELECT.
    component.db->rollbackTransaction();
    // In the first text the locale text stands between the string column and its alias, and _K has
    // none. The second SELECT reads the same string column but stores nothing, so its text goes
    // without.
    EXPECT_EQ(component.engine->texts,
              (std::vector<core::wstring>{
                  u"SELECT\n_Names_N._S COLLATE Cyrillic_General_CI_AS _S,\n_Names_N._K _K\nINTO #Kept\nFROM\n"
                  u"_Names _Names_N WITH(SERIALIZABLE)",
                  u"SELECT\n_Names_N._S _S\nFROM\n_Names _Names_N WITH(SERIALIZABLE)", u"DROP TABLE #Kept"}));
}

}  // namespace
