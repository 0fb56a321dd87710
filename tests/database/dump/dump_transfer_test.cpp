// The dump and transfer component: INSERT texts of record sets (literal forms, separators, column
// lists, parameters, values without a literal) and the reading and writing of dump entries.
#include "database/dump/dump_transfer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "database/record_reader_support.h"
#include "fakes/infobase_stand_in.h"
#include "fakes/recording_engine_connection.h"
#include "platform/core/date.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/numeric.h"
#include "platform/core/persistence_storage.h"
#include "schema/database_exception.h"
#include "schema/record_buffer.h"

using namespace korvane;
using korvane::testing::reader_of;
using korvane::testing::RecordingEngineConnection;

namespace {

// One row of one column named A holding the value that `put` writes.
template <class Put>
core::InterfacePtr<IRecordReader> one_value(Put&& put) {
    // A row is built in a fixed order: begin names the columns, one put per column fills them from
    // left to right, and endRow closes the row. `put` must therefore write exactly one value here.
    auto buffer = RecordBuffer::create();
    buffer->begin({u"A"});
    put(*buffer);
    buffer->endRow();
    return reader_of(buffer);
}

// Starts from an empty rope, so the text has no leading line feed. Without a list from the caller,
// parameters go into a local one and are dropped; a value that unexpectedly became a parameter
// then shows up only as a ? in the returned text.
core::wstring insert_text(IRecordReader* rows, std::list<DumpParameter>* parameters = nullptr) {
    DumpTransfer transfer;
    core::WideRope out;
    std::list<DumpParameter> own;
    transfer.writeInsertValues(u"T", rows, out, parameters != nullptr ? *parameters : own);
    return out.str();
}

// Puts each value alone in a one-row, one-column table, so the expected text is the same INSERT
// frame around the literal. Several forms are not plain copies of the value: -12.50 loses its
// trailing zero, year 999 is padded to four digits, a quote inside a string is doubled, and a row
// version is written as NULL although it holds a value.
TEST(DumpTransferInsert, EachValueKindHasItsLiteral) {
    struct Case {
        const char* what;
        std::function<void(RecordBuffer&)> put;
        const char16_t* literal;
    };
    // All sixteen bytes differ, so a literal that swapped or reversed part of the id would not
    // match. The expected digits are these bytes in memory order, both for the id alone and inside
    // the reference, where the table number 0x102 comes first as the four bytes 00 00 01 02.
    const uint8_t id[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                            0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    core::GUID guid{};
    // Copying the raw bytes keeps their order in memory, whatever fields the GUID type is made of.
    std::memcpy(&guid, id, 16);
    const Case cases[] = {
        {"null", [](RecordBuffer& b) { b.putNull(); }, u"NULL"},
        {"true", [](RecordBuffer& b) { b.putBoolean(true); }, u"1"},
        {"false", [](RecordBuffer& b) { b.putBoolean(false); }, u"0"},
        {"numeric", [](RecordBuffer& b) { b.putNumeric(core::Numeric::fromString(u"-12.50")); }, u"-12.5"},
        {"date of year 999", [](RecordBuffer& b) { b.putDateTime(core::Date(999, 3, 5, 7, 8, 9)); },
         u"{ts '0999-03-05 07:08:09'}"},
        {"quote", [](RecordBuffer& b) { b.putString(u"it's"); }, u"N'it''s'"},
        {"empty string", [](RecordBuffer& b) { b.putString(u""); }, u"N''"},
        {"binary",
         [](RecordBuffer& b) {
             // The leading zero byte must survive: each byte gives two digits, so 00, AF and 10
             // become 0x00AF10.
             b.putBinary(std::vector<uint8_t>{0x00, 0xAF, 0x10});
         },
         u"0x00AF10"},
        {"empty binary", [](RecordBuffer& b) { b.putBinary(std::vector<uint8_t>{}); }, u"0x"},
        {"row version", [](RecordBuffer& b) { b.putRowVersion(1, 2); }, u"NULL"},
        {"id", [&](RecordBuffer& b) { b.putGuid(guid); }, u"0x0123456789ABCDEF1032547698BADCFE"},
        {"four bytes K",
         [](RecordBuffer& b) {
             b.putBytes4K({0x00, 0x00, 0x01, 0xFF});
         },
         u"0x000001FF"},
        {"four bytes A",
         [](RecordBuffer& b) {
             b.putBytes4A({0xAB, 0x00, 0x00, 0x07});
         },
         u"0xAB000007"},
        {"type code", [](RecordBuffer& b) { b.putTypeCode(8); }, u"0x08"},
        {"integer", [](RecordBuffer& b) { b.putInt32(-42); }, u"-42"},
        {"reference", [&](RecordBuffer& b) { b.putReference(TableRecordRef(0x102, id)); },
         u"0x000001020123456789ABCDEF1032547698BADCFE"},
    };
    for (const Case& c : cases) {
        auto rows = one_value(c.put);
        EXPECT_EQ(insert_text(rows.get()), core::wstring(u"INSERT INTO T (A) VALUES(") + c.literal + u")") << c.what;
    }
}

// The line feed goes in front of a statement when the rope already holds text, not after each
// statement. Two calls with two rows each thus give four statements with three line feeds between
// them and none at the end, even across the change of table.
TEST(DumpTransferInsert, RowsAreSeparatedBySingleLineFeeds) {
    auto buffer = RecordBuffer::create();
    buffer->begin({u"A", u"B"});
    for (int i = 1; i <= 2; ++i) {
        buffer->putInt32(i);
        buffer->putString(u"x");
        buffer->endRow();
    }
    DumpTransfer transfer;
    core::WideRope out;
    std::list<DumpParameter> parameters;
    auto rows = reader_of(buffer);
    EXPECT_EQ(transfer.writeInsertValues(u"T", rows.get(), out, parameters), 2);
    // The first call has read the rows to their end; without the reset the second call would find
    // none and return 0.
    rows->reset();
    EXPECT_EQ(transfer.writeInsertValues(u"U", rows.get(), out, parameters), 2);
    EXPECT_EQ(out.str(),
              u"INSERT INTO T (A,B) VALUES(1,N'x')\nINSERT INTO T (A,B) VALUES(2,N'x')\n"
              u"INSERT INTO U (A,B) VALUES(1,N'x')\nINSERT INTO U (A,B) VALUES(2,N'x')");
    // Integers and short strings have literals, so the caller's list stays untouched.
    EXPECT_TRUE(parameters.empty());
}

// With no rows the result is 0 and the rope keeps its text exactly: not even the separating line
// feed is added after "before".
TEST(DumpTransferInsert, NoRowsWriteNothingAndNamelessColumnsNoList) {
    DumpTransfer transfer;
    std::list<DumpParameter> parameters;
    auto empty = RecordBuffer::create();
    empty->begin({u"A"});
    auto rows = reader_of(empty);
    core::WideRope out(u"before");
    EXPECT_EQ(transfer.writeInsertValues(u"T", rows.get(), out, parameters), 0);
    EXPECT_EQ(transfer.writeInsertTemplate(u"T", rows.get(), out), 0);
    EXPECT_EQ(out.str(), u"before");

    auto nameless = RecordBuffer::create();
    // With both names empty the whole column list goes, parentheses included, while VALUES still
    // gets one item per column.
    nameless->begin({u"", u""});
    nameless->putInt32(1);
    nameless->putNull();
    nameless->endRow();
    auto namelessRows = reader_of(nameless);
    EXPECT_EQ(insert_text(namelessRows.get()), u"INSERT INTO T VALUES(1,NULL)");
}

// A template takes the column names from the reader but none of the values: 1, 2 and 3 do not
// appear in the text. The rope starts with X to show that templates use the same separating line
// feed as value texts.
TEST(DumpTransferInsert, TemplatesHaveOneMarkPerColumn) {
    auto buffer = RecordBuffer::create();
    buffer->begin({u"A", u"B", u"C"});
    buffer->putInt32(1);
    buffer->putInt32(2);
    buffer->putInt32(3);
    buffer->endRow();
    auto rows = reader_of(buffer);
    DumpTransfer transfer;
    core::WideRope out(u"X");
    EXPECT_EQ(transfer.writeInsertTemplate(u"T", rows.get(), out), 1);
    EXPECT_EQ(out.str(), u"X\nINSERT INTO T (A,B,C) VALUES(?,?,?)");
}

// Each value without a literal form leaves a ? in the text and adds one entry to the list in
// column order, so the front entry belongs to A and the back one to B.
TEST(DumpTransferInsert, LargeValuesAndStreamsBecomeParameters) {
    auto stream = core::create_memory_file();
    // The stream is not rewound after this write, and its parameter is still expected to report
    // all 3 bytes.
    stream->write("abc", 3);
    auto buffer = RecordBuffer::create();
    buffer->begin({u"A", u"B"});
    // The reference holds a share of this block next to a raw pointer into it, so `data` stays
    // valid as long as `buffer` is set. The block has only two bytes: what makes it a parameter is
    // being put with putBinaryData, since the three bytes given to putBinary in the literal test
    // are written out as 0x00AF10.
    auto block = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{7, 8});
    BinaryDataRef large;
    large.buffer = block;
    large.data = block->data();
    large.size = 2;
    buffer->putBinaryData(large);
    buffer->putStream(stream.get());
    buffer->endRow();
    auto rows = reader_of(buffer);
    std::list<DumpParameter> parameters;
    EXPECT_EQ(insert_text(rows.get(), &parameters), u"INSERT INTO T (A,B) VALUES(?,?)");
    // Stops the test here when the count is wrong, because front() and back() on an empty list are
    // undefined.
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters.front().header, 1);
    EXPECT_EQ(parameters.front().valueType, cell_binary_data);
    EXPECT_EQ(parameters.front().value.size, 2u);
    EXPECT_EQ(parameters.back().valueType, cell_stream);
    // The parameter must carry the very same stream object, not a copy of its content.
    EXPECT_EQ(parameters.back().value.stream.get(), stream.get());
    EXPECT_EQ(parameters.back().value.size, 3u);
}

// The first row and the first column of the second are valid, and the failure comes only at the
// last cell. The rope must still read "kept", so text of rows already converted may not reach it
// before the whole set has succeeded.
TEST(DumpTransferInsert, AValueWithoutALiteralIsAnErrorAndWritesNothing) {
    auto inner = RecordBuffer::create();
    inner->begin({u"X"});
    auto buffer = RecordBuffer::create();
    buffer->begin({u"A", u"B"});
    buffer->putInt32(1);
    buffer->putString(u"first row");
    buffer->endRow();
    buffer->putInt32(2);
    // The nested table has a column but no rows; being empty does not earn it a literal.
    buffer->putTable(inner.get());
    buffer->endRow();
    auto rows = reader_of(buffer);
    DumpTransfer transfer;
    core::WideRope out(u"kept");
    std::list<DumpParameter> parameters;
    try {
        transfer.writeInsertValues(u"T", rows.get(), out, parameters);
        FAIL() << "a nested table has no literal";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.code(), db_error_internal);
    }
    EXPECT_EQ(out.str(), u"kept");
}

// --- dump entries ---

// A database whose dump is one string, loaded back into `loaded`.
class StringDataBase final : public core::Implements<IDataBase, core::ISerializableObject> {
public:
    // What save writes; a dump of this database is expected to hold this string after the entry's
    // name.
    core::wstring content = u"payload";
    core::wstring loaded;
    const core::GUID* classId() override { return &CLSID_DataBase; }
    // Writes one string and nothing around it: the braces and the "DataBase" name in the finished
    // entry come from the transfer.
    void save(core::IOutPersistenceStorage* storage) override { storage->stream().put(content); }
    core::wstring refusal;  // not empty: load raises a database error with this detail
    // Takes one string from the entry and leaves the rest, so skipping further elements falls to
    // the caller. The string is stored before the refusal is raised, which means `loaded` is set
    // even when the load fails.
    void load(core::IInPersistenceStorage* storage) override {
        loaded = storage->stream().getString();
        if (!refusal.empty()) throw DataBaseException(db_error_internal, refusal);
    }
    // IDataBase is not used by the entries.
    int32_t openMode() override { return 0; }
    // This stub and those below leave their output arguments as the caller passed them and raise
    // nothing, so code that began to use one would get no result and no error.
    void currentSchema(core::InterfacePtr<IDBSchema>&) override {}
    void executeStatement(core::InterfacePtr<IRecordReader>&, const LiteralTextBuffer&) override {}
    void executeRope(core::InterfacePtr<IRecordReader>&, const core::WideRope&) override {}
    void executeStream(core::InterfacePtr<IRecordReader>&, core::WideInputStream&) override {}
    void executeString(core::InterfacePtr<IRecordReader>&, const core::wstring&) override {}
    int32_t beginTransaction() override { return 0; }
    bool commitTransaction() override { return true; }
    void rollbackTransaction() override {}
    int32_t transactionDepth() override { return 0; }
    void applyRecordSet(const core::wstring&, IRecordReader*, core::IUnknown*) override {}
    int32_t beginHold() override { return 0; }
    int32_t endHold() override { return 0; }
    void applyRecordSetSimple(const core::wstring&, IRecordReader*) override {}
    void openCursorOnStatement(core::InterfacePtr<IKeysetCursor>&, const LiteralTextBuffer&,
                               const std::vector<KeySpec>&) override {}
    void openCursor(core::InterfacePtr<IKeysetCursor>&, const core::wstring&, const std::vector<KeySpec>&) override {}
    int32_t enterScope() override { return 0; }
    int32_t leaveScope() override { return 0; }
    int32_t scopeCount() override { return 0; }
    void executeStatementCollect(core::InterfacePtr<IRecordReader>&, const LiteralTextBuffer&,
                                 core::InterfacePtr<IChangeSet>&, uint8_t&) override {}
    void executeRopeCollect(core::InterfacePtr<IRecordReader>&, const core::WideRope&, core::InterfacePtr<IChangeSet>&,
                            uint8_t&) override {}
    void executeStreamCollect(core::InterfacePtr<IRecordReader>&, core::WideInputStream&,
                              core::InterfacePtr<IChangeSet>&, uint8_t&) override {}
    void executeStringCollect(core::InterfacePtr<IRecordReader>&, const core::wstring&, core::InterfacePtr<IChangeSet>&,
                              uint8_t&) override {}
    void takeChangeSet(core::InterfacePtr<IChangeSet>&) override {}
};

// The infobase as the dump entries reach its database: openDatabase, database, closeDatabase.
class RecordingInfoBase final : public korvane::testing::InfoBaseStandIn {
public:
    core::InterfacePtr<StringDataBase> db{new StringDataBase()};
    // Opening and closing are logged in order, while database() leaves no trace; the tests
    // therefore check the open and close pair, not how often the database is fetched.
    std::vector<core::wstring> calls;
    void openDatabase(int32_t mode) override {
        calls.push_back(u"openDatabase " + core::ascii_to_wide(std::to_string(mode)));
    }
    // Hands out the same object on each call, so a test can see through `db` what an entry loaded.
    core::InterfacePtr<IDataBase> database() override {
        return core::InterfacePtr<IDataBase>(static_cast<IDataBase*>(db.get()));
    }
    void closeDatabase() override { calls.push_back(u"closeDatabase"); }
};

class DumpEntries : public ::testing::Test {
protected:
    // Reads the entries of `text` (the list text of a storage without binary objects).
    void read(const core::wstring& text) {
        // The text is wrapped as a stored dump would be: a UTF-8 byte order mark, then the entries
        // side by side without outer braces. Nothing is caught here, so errors of readEntries
        // reach the test itself.
        auto file = core::create_memory_file();
        const std::string utf8 = "\xEF\xBB\xBF" + core::to_utf8(text);
        file->write(utf8.data(), static_cast<uint32_t>(utf8.size()));
        // Writing has moved the position to the end; the storage has to start at the byte order
        // mark.
        file->seek(0, core::seek_begin);
        auto storage = core::open_in_persistence_storage(file.get());
        transfer.readEntries(infoBase.get(), engine.get(), storage.get());
    }

    DumpTransfer transfer;
    core::InterfacePtr<RecordingInfoBase> infoBase{new RecordingInfoBase()};
    core::InterfacePtr<RecordingEngineConnection> engine = RecordingEngineConnection::create();
};

TEST_F(DumpEntries, WritingFoldersAndTheDataBase) {
    auto file = core::create_memory_file();
    auto storage = core::open_out_persistence_storage(file.get());
    transfer.writeFolder(u"Config", engine.get(), storage.get());
    transfer.writeDataBase(infoBase.get(), storage.get());
    // Closed before the file is read back, so the comparison covers the finished output.
    core::close_persistence_storage(storage.get());
    file->seek(0, core::seek_begin);
    std::string bytes(static_cast<size_t>(file->size()), '\0');
    file->read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The folder entry holds just its name because the recording connection logs the save without
    // writing table data. Entries are joined by a comma with no list around them.
    EXPECT_EQ(bytes, "\xEF\xBB\xBF{\"Folder\",\"Config\"},{\"DataBase\",\"payload\"}");
    EXPECT_EQ(engine->calls, std::vector<core::wstring>{u"saveTableData(Config, 2)"});
    // The database is opened once, with mode 0, and closed again after its content is written.
    EXPECT_EQ(infoBase->calls, (std::vector<core::wstring>{u"openDatabase 0", u"closeDatabase"}));
}

// The column kinds a folder is dumped with follow the connection's kind; a restore reads them
// with the file engine's kinds whatever the connection.
class KindsRecordingConnection : public RecordingEngineConnection {
public:
    std::vector<int32_t> dumped;
    std::vector<int32_t> loaded;
    // Keeps the kinds, which the base class's call text leaves out, then passes the call on so
    // that it is still logged.
    void saveTableData(const core::wstring& tableName, const std::vector<int32_t>& kinds, int32_t options,
                       core::IOutPersistenceStorage* storage) override {
        dumped = kinds;
        RecordingEngineConnection::saveTableData(tableName, kinds, options, storage);
    }
    void loadTableData(core::IInPersistenceStorage* storage, int32_t options, const std::vector<int32_t>& kinds,
                       const core::wstring& tableName) override {
        loaded = kinds;
        RecordingEngineConnection::loadTableData(storage, options, kinds, tableName);
    }
};

// Kinds 0 and 1 give six columns that differ in the fourth and fifth, 3 against 17. For 2 and -1
// those two columns are missing and four remain. The same loop then restores a folder and expects
// the six kinds with 3 in each case, so a dump and its restore may use different lists.
TEST(DumpFolderKinds, TheNumberColumnsTakeTheConnectionsKind) {
    const struct {
        int32_t dbmsKind;
        std::vector<int32_t> dumped;
    } cases[] = {
        {0, {5, 4, 4, 3, 3, 6}},
        {1, {5, 4, 4, 17, 17, 6}},
        {2, {5, 4, 4, 6}},
        {-1, {5, 4, 4, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dbmsKind);
        // A new connection per case keeps the lists recorded for one kind from passing for the
        // results of the next.
        core::InterfacePtr<KindsRecordingConnection> engine(new KindsRecordingConnection());
        engine->setKind(c.dbmsKind);
        DumpTransfer transfer;
        auto file = core::create_memory_file();
        auto storage = core::open_out_persistence_storage(file.get());
        transfer.writeFolder(u"Files", engine.get(), storage.get());
        core::close_persistence_storage(storage.get());
        EXPECT_EQ(engine->dumped, c.dumped);

        core::InterfacePtr<RecordingInfoBase> infoBase(new RecordingInfoBase());
        auto input = core::create_memory_file();
        const std::string utf8 = "\xEF\xBB\xBF{\"Folder\",\"Files\",{0}}";
        input->write(utf8.data(), static_cast<uint32_t>(utf8.size()));
        input->seek(0, core::seek_begin);
        auto in = core::open_in_persistence_storage(input.get());
        transfer.readEntries(infoBase.get(), engine.get(), in.get());
        EXPECT_EQ(engine->loaded, (std::vector<int32_t>{5, 4, 4, 3, 3, 6}));
    }
}

// Names are matched without regard to case, and leftovers are skipped at two levels: "extra",
// which the database does not read, and the whole "Other" entry with its nested list. Skipping
// must end exactly at the entry's closing brace, or the folder after it would be misread.
TEST_F(DumpEntries, EntriesInAnyOrderAndCaseAndUnknownOnesPassedOver) {
    read(u"{\"DATABASE\",\"restored\",\"extra\"},{\"Other\",{1,2}},{\"folder\",\"files\",{0}}");
    EXPECT_EQ(infoBase->db->loaded, u"restored");
    EXPECT_EQ(infoBase->calls, (std::vector<core::wstring>{u"openDatabase 0", u"closeDatabase"}));
    // The dump says "files", yet the engine is given "Files": the known spelling replaces the one
    // in the text. The order is checked too, with __aa__ created and removed before the table data
    // is loaded.
    EXPECT_EQ(engine->calls, (std::vector<core::wstring>{u"createFile(Files, __aa__)", u"removeFiles(Files, __aa__)",
                                                         u"loadTableData(Files, 2)"}));
}

// The entries are well formed, so the name alone causes the error. "Config x" shows that a
// folder's name at the start is not enough, and the empty name is refused as well. The empty call
// log proves that the refusal comes before the engine is touched.
TEST_F(DumpEntries, OnlyTheInfoBaseFoldersAreFilled) {
    for (const char16_t* name : {u"DBSchema", u"_Goods", u"Config x", u""}) {
        engine->calls.clear();
        EXPECT_THROW(read(u"{\"Folder\",\"" + core::wstring(name) + u"\",{0}}"), core::ListStreamException)
            << core::to_utf8(name);
        EXPECT_TRUE(engine->calls.empty());
    }
}

// The errors of an entry reach the caller as they were raised: a database's own error stays one,
// a list error keeps its own text.
TEST_F(DumpEntries, AnEntrysErrorsPassThroughUnchanged) {
    // The folder entry ahead of it is valid, so the error comes from the database's own load.
    infoBase->db->refusal = u"refused";
    try {
        read(u"{\"Folder\",\"Files\",{0}},{\"DataBase\",\"restored\"}");
        // Records the failure without leaving the test, so the checks below still run.
        ADD_FAILURE() << "the database's error was lost";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.text(), DataBaseException(db_error_internal, u"refused").text());
    }
    // closeDatabase is logged although load raised an error: the database must be closed on the
    // failing path too.
    EXPECT_EQ(infoBase->calls, (std::vector<core::wstring>{u"openDatabase 0", u"closeDatabase"}));
    core::wstring own;  // the reader's own text for a list that ends where a name is due
    try {
        // Reads the same broken list directly, with the same steps an entry needs, to obtain the
        // expected text without fixing its wording in the test.
        core::ListInStream direct(u"{\"Folder\"}");
        direct.getFirstString();
        direct.getString();
    } catch (const core::ListStreamException& e) {
        own = e.reason();
    }
    // If the direct read had raised nothing, `own` would be empty and the comparison below would
    // prove nothing.
    ASSERT_FALSE(own.empty());
    try {
        read(u"{\"Folder\"}");
        ADD_FAILURE() << "a folder entry without its name was read";
    } catch (const core::ListStreamException& e) {
        EXPECT_EQ(e.reason(), own);
    }
}

// The file is not quite empty, as read still writes the three bytes of the byte order mark; a
// storage with no entry after them must raise an error instead of passing as a restore with
// nothing to do.
TEST_F(DumpEntries, AnEmptyDumpIsAListError) {
    EXPECT_THROW(read(u""), core::ListStreamException);
    EXPECT_TRUE(engine->calls.empty());
}

}  // namespace
