// An engine connection that only counts what the database component asks of it.
#pragma once

#include <string>

#include "interfaces/engine_connection.h"
#include "platform/core/object.h"
#include "platform/engine/database_exception.h"

namespace korvane::testing {

// Answers the component's calls from public fields and counts its transaction and scope calls, so
// a test sets the answers first, runs the component and then reads the counters. A begin or commit
// that is told to fail throws before it is counted, while one that answers false is still counted.
// Data calls keep nothing: tables, indexes and files are accepted and forgotten, lookups answer
// false, and calls that hand out a reader or a lock set it to null. Nothing here checks that
// begins are paired with commits or rollbacks, so a test compares the counters itself.
class CountingEngineConnection final : public core::Implements<IEngineConnection> {
public:
    // Returned unchanged by dbmsKind, so the component sees a file engine unless a test sets
    // another kind.
    int32_t kind = dbms_file_engine;
    int32_t server = 0;
    // The answer of canHold; no other method reads it.
    bool exclusive = false;
    // When false, commitTransaction reports failure through its result and the commit still
    // counts; failCommit makes it throw instead.
    bool commitAnswer = true;
    bool beginAnswer = true;
    // Wins over beginAnswer: when this is set, beginTransaction throws and reaches neither the
    // count nor the answer.
    bool failBegin = false;
    bool failCommit = false;
    int begins = 0, commits = 0, rollbacks = 0, starts = 0, finishes = 0;

    void createTable(const core::wstring&, const std::vector<PhysicalColumn>&) override {}
    void createIndex(const core::wstring&, const core::wstring&, int32_t, const std::vector<core::wstring>&) override {}
    void dropTable(const core::wstring&) override {}
    void dropIndex(const core::wstring&, const core::wstring&) override {}
    void renameTable(const core::wstring&, const core::wstring&) override {}
    void resetTable(const core::wstring&) override {}
    bool tableExists(const core::wstring&) override { return false; }
    void writeStoredObject(const core::wstring&, core::ISerializableObject*) override {}
    // The object passed in is left untouched, and writeStoredObject keeps nothing, so a schema
    // stored here cannot be read back.
    bool readStoredObject(const core::wstring&, core::ISerializableObject*) override { return false; }
    bool readFile(const core::wstring&, const core::wstring&, StoredFileContent&) override { return false; }
    void createFile(const core::wstring&, const core::wstring&) override {}
    void removeFiles(const core::wstring&, const core::wstring&, const std::vector<core::wstring>&) override {}
    void listFiles(const core::wstring&, const core::wstring&, std::vector<StoredFileEntry>&) override {}
    void setFileProperty(const core::wstring&, const core::wstring&, int32_t, const void*, uint32_t) override {}
    bool hasLocale(const std::string&) override { return false; }
    void setLocale(const std::string&) override {}
    void executeBatch(core::InterfacePtr<IRecordReader>& out, const std::vector<core::wstring>&,
                      const std::vector<std::vector<int32_t>>&, const RecordSetList&,
                      const std::vector<EngineParameter>&) override {
        // Clears the reader the caller's pointer may still hold, so an earlier result is not taken
        // for this one.
        out = nullptr;
    }
    void execute(core::InterfacePtr<IRecordReader>& out, const core::wstring&, const std::vector<int32_t>&,
                 const RecordSetList&, const std::vector<EngineParameter>&) override {
        out = nullptr;
    }
    int32_t dbmsKind() override { return kind; }
    uint32_t highestLineNumber(const core::wstring&, const core::wstring&, const core::wstring&, const core::wstring&,
                               const uint8_t (&)[16]) override {
        return 0;
    }
    bool beginTransaction() override {
        if (failBegin) throw lodrix::DatabaseException8(12, u"busy");
        ++begins;
        return beginAnswer;
    }
    bool commitTransaction() override {
        if (failCommit) throw lodrix::DatabaseException8(40, u"i/o");
        ++commits;
        return commitAnswer;
    }
    void rollbackTransaction() override { ++rollbacks; }
    bool canHold() override { return exclusive; }
    void insertRecords(const core::wstring&, IRecordReader*, bool, const std::vector<EngineColumnType>&) override {}
    void findByKey(core::InterfacePtr<IRecordLock>& out, const core::wstring&, const core::wstring&,
                   const core::wstring&, int32_t, const core::wstring&) override {
        out = nullptr;
    }
    void setOption(int32_t) override {}
    int32_t serverValue() override { return server; }
    void saveTableData(const core::wstring&, const std::vector<int32_t>&, int32_t,
                       core::IOutPersistenceStorage*) override {}
    void loadTableData(core::IInPersistenceStorage*, int32_t, const std::vector<int32_t>&,
                       const core::wstring&) override {}
    void noteChangedTables(const std::set<core::wstring>&) override {}
    void enterScope() override { ++starts; }
    void leaveScope() override { ++finishes; }
    void copyFile(const core::wstring&, const core::wstring&, const core::wstring&, const core::wstring&) override {}
    void moveFile(const core::wstring&, const core::wstring&, const core::wstring&, const core::wstring&) override {}
    core::wstring locale;  // what setLocale answers
    // Hands back the field whatever locale is asked for; the other overload takes the request and
    // answers nothing.
    void setLocale(const std::string&, core::wstring& out) override { out = locale; }
};

}  // namespace korvane::testing
