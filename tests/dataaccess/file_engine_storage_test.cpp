// The file-engine storage over the real engine: table definitions, missing tables, names that are
// refused, statements with their result rows, record numbers, record locks and error mapping.
#include "dataaccess/file_engine_storage.h"

#include <gtest/gtest.h>

#include "dataaccess/engine_error_mapping.h"
#include "dataaccess/storage_test_support.h"
#include "platform/core/exception_object.h"
#include "platform/core/guid_text.h"
#include "platform/core/numeric.h"
#include "schema/database_exception.h"
#include "schema/record_buffer.h"

namespace {

using namespace korvane;
using korvane::testing::StorageFixture;

// Drives a FileEngineStorage against a database from StorageFixture and checks the definition
// texts sent to the engine, the rows read back and the codes of the errors thrown. Tables are
// described with stored_column, and rows go through a RecordBuffer in a fixed order: begin with
// the column names, put the values, endRow for each row, reset, then insertRecords. Results come
// back through execute as a record reader, or through findByKey as a record lock. error_kind turns
// a refused call into a number that can be compared.
PhysicalColumn stored_column(int32_t kind, const char16_t* name, int32_t length = 0, int32_t scale = 0,
                             bool varying = false, bool nullable = false) {
    PhysicalColumn c;
    c.kind = kind;
    c.name = name;
    c.length = length;
    c.scale = scale;
    c.varying = varying ? 1 : 0;
    c.nullable = nullable ? 1 : 0;
    return c;
}

// Runs f and gives the code of the DataBaseException it throws, or -1 when it returns normally. An
// exception of another class is not caught here and fails the test that made the call.
int32_t error_kind(const std::function<void()>& f) {
    try {
        f();
    } catch (const DataBaseException& e) {
        return e.code();
    }
    return -1;
}

TEST(EngineErrorMapping, KindsDetailAndInnerObject) {
    // The last row holds engine codes that share kind 4. Several of them are neighbours of codes
    // with a kind of their own, such as 33 and 35 beside 34, or 126 and 130 beside 127 to 129, so
    // a range that is one too wide is noticed.
    const struct {
        int32_t engineCode;
        int32_t kind;
    } cases[] = {{34, 2}, {36, 1}, {40, 5}, {127, 5}, {128, 5}, {129, 5}, {52, 6},  {12, 1},
                 {33, 4}, {35, 4}, {39, 4}, {41, 4},  {126, 4}, {130, 4}, {131, 4}, {2, 4}};
    for (const auto& c : cases) {
        try {
            map_engine_exception(lodrix::DatabaseException8(c.engineCode, u"engine text"));
            // The mapping reports by throwing. A normal return would skip the checks in the
            // handler, so it has to be marked as a failure here.
            ADD_FAILURE() << "no exception";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.code(), c.kind) << c.engineCode;
            EXPECT_EQ(e.detail(), u"engine text");
            ASSERT_TRUE(e.inner());
            // Several engine codes fall into one kind, so the kind alone cannot tell them apart:
            // 127 and 128 both become 5. The inner object keeps the engine's exception, and the
            // cast shows that its class and code came through whole.
            const core::Exception* inner = e.inner()->exception();
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(inner->kind(), lodrix::DatabaseException8::kind_id);
            auto* engine = dynamic_cast<const lodrix::DatabaseException8*>(inner);
            ASSERT_NE(engine, nullptr);
            EXPECT_EQ(engine->code(), c.engineCode);
        }
    }
}

// A statement beyond the engine's limits is an engine error (kind 4) whose detail is the engine's
// text, which names the limit.
TEST(EngineErrorMapping, AStatementBeyondTheEnginesLimitsIsAnEngineError) {
    try {
        map_engine_exception(lodrix::DatabaseException8(lodrix::error_too_complex, u"parser stack overflow"));
        ADD_FAILURE() << "no exception";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.code(), db_error_internal);
        EXPECT_EQ(e.messageId(), 0);
        EXPECT_EQ(e.detail(), u"parser stack overflow");
        ASSERT_TRUE(e.inner());
        auto* engine = dynamic_cast<const lodrix::DatabaseException8*>(e.inner()->exception());
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->text(), u"parser stack overflow");
    }
}

class FileEngineStorageTest : public StorageFixture {};

TEST_F(FileEngineStorageTest, CreateTableWritesEachColumnTypeAsTheEngineReadsIt) {
    // Kind, length and varying together pick the engine type. For kind 5, length 50 with varying
    // gives NVARCHAR(50), length 10 without it gives NCHAR(10), and length 0 gives NTEXT. Kind 6
    // follows the same pattern with VARBINARY, BINARY and IMAGE. A nullable column gets NULL after
    // the collation word.
    const struct {
        PhysicalColumn column;
        const char16_t* definition;
    } cases[] = {
        {stored_column(2, u"L"), u"T (L LOGICAL)"},
        {stored_column(3, u"N", 10, 2), u"T (N NUMERIC(10,2))"},
        {stored_column(4, u"D"), u"T (D DATETIME)"},
        {stored_column(5, u"S", 50, 0, true), u"T (S NVARCHAR(50) NOCASE)"},
        {stored_column(5, u"S", 10), u"T (S NCHAR(10) NOCASE)"},
        {stored_column(5, u"S", 0, 0, true), u"T (S NTEXT NOCASE)"},
        {stored_column(6, u"B", 0), u"T (B IMAGE)"},
        {stored_column(6, u"B", 8, 0, true), u"T (B VARBINARY(8))"},
        {stored_column(6, u"B", 8), u"T (B BINARY(8))"},
        {stored_column(7, u"V"), u"T (V ROWVERSION)"},
        {stored_column(8, u"R", 16), u"T (R BINARY(16))"},
        {stored_column(5, u"S", 5, 0, false, true), u"T (S NCHAR(5) NOCASE NULL)"},
    };
    for (const auto& c : cases) {
        // Each case uses the name T again, so the previous table goes first. The recorder is
        // cleared after the drop, which leaves exactly one definition to compare.
        storage_->dropTable(u"T");
        recorder_->definitions.clear();
        storage_->createTable(u"T", {c.column});
        ASSERT_EQ(recorder_->definitions.size(), 1u);
        EXPECT_EQ(recorder_->definitions[0], c.definition);
        EXPECT_TRUE(storage_->tableExists(u"T"));
    }
}

TEST_F(FileEngineStorageTest, KeyColumnsGetRecordLocksAndAnIndexEach) {
    PhysicalColumn key = stored_column(8, u"_IDRRef", 16);
    // The key flags lead to both effects checked below: the RECORDLOCK option on the table, and an
    // index named after the column with IDX added, _IDRRefIDX. One definition is recorded, so the
    // index is not part of the table's text.
    key.keyFlag = key.keyFlag2 = 1;
    storage_->createTable(u"_Goods", {key, stored_column(5, u"_Code", 9)});
    ASSERT_EQ(recorder_->definitions.size(), 1u);
    EXPECT_EQ(recorder_->definitions[0], u"_Goods (_IDRRef BINARY(16), _Code NCHAR(9) NOCASE) OPTIONS (RECORDLOCK ON)");
    auto goods = table(u"_Goods");
    ASSERT_TRUE(goods);
    EXPECT_TRUE(goods->isRecordLocked());
    core::InterfacePtr<lodrix::IIndex> index;
    goods->index(index, u"_IDRRefIDX");
    EXPECT_TRUE(index);
    // Created again, the table of that name is replaced.
    storage_->createTable(u"_Goods", {stored_column(2, u"_Flag")});
    // One column instead of two shows that the old table was replaced and not extended. The record
    // lock setting went with it, because the new table has no key column.
    EXPECT_EQ(table(u"_Goods")->columnCount(), 1);
    EXPECT_FALSE(table(u"_Goods")->isRecordLocked());
}

TEST_F(FileEngineStorageTest, DropsAndRenamesOfMissingTablesDoNothing) {
    EXPECT_NO_THROW(storage_->dropTable(u"Missing"));
    // Here even the table is missing; further down the table exists and just the index does not.
    // Neither is an error, so a caller may drop without asking first.
    EXPECT_NO_THROW(storage_->dropIndex(u"Missing", u"Idx"));
    EXPECT_NO_THROW(storage_->renameTable(u"Missing", u"Other"));
    EXPECT_FALSE(storage_->tableExists(u"Other"));

    storage_->createTable(u"A", {stored_column(2, u"F")});
    storage_->createTable(u"B", {stored_column(3, u"G", 5)});
    storage_->createIndex(u"AF", u"A", 0, {u"F"});
    EXPECT_NO_THROW(storage_->dropIndex(u"A", u"NoSuchIndex"));
    storage_->dropIndex(u"A", u"AF");
    core::InterfacePtr<lodrix::IIndex> index;
    // The lookup fills its first argument and leaves it empty for an unknown name, so the pointer
    // itself is the answer.
    table(u"A")->index(index, u"AF");
    EXPECT_FALSE(index);
    // Renaming onto an existing name drops the table of that name first.
    storage_->createIndex(u"BG", u"B", 0, {u"G"});
    // B had column G and an index on it. Finding F in B afterwards proves that the data of A took
    // over the name, and the index on the old B does not hinder the rename.
    storage_->renameTable(u"A", u"B");
    EXPECT_FALSE(storage_->tableExists(u"A"));
    ASSERT_TRUE(table(u"B"));
    core::InterfacePtr<lodrix::IColumn> column;
    table(u"B")->column(column, u"F");
    EXPECT_TRUE(column) << "B is the renamed A";
    storage_->dropTable(u"B");
    EXPECT_FALSE(storage_->tableExists(u"B"));
}

TEST_F(FileEngineStorageTest, NamesThatCouldChangeADefinitionNeverReachTheEngine) {
    // Names are written into the definition text as they are, as in "T (L LOGICAL)". A space,
    // comma, bracket or semicolon in a name would therefore change what the engine parses.
    const char16_t* badNames[] = {u"", u"T (X LOGICAL); DROP", u"a b", u"T,U", u"x)", u"##T"};
    for (const char16_t* name : badNames) {
        recorder_->definitions.clear();
        EXPECT_EQ(error_kind([&] { storage_->createTable(name, {stored_column(2, u"F")}); }), 3) << core::to_utf8(name);
        EXPECT_EQ(error_kind([&] { storage_->createTable(u"T", {stored_column(2, name)}); }), 3);
        EXPECT_EQ(error_kind([&] { storage_->createIndex(name, u"T", 0, {u"F"}); }), 3);
        // The refusal has to come before a definition is sent, so the recorder must stay empty
        // after the three calls. Asking whether such a table exists is answered with false and
        // does not throw.
        EXPECT_TRUE(recorder_->definitions.empty());
        EXPECT_FALSE(storage_->tableExists(name));
    }
    // The limits differ by use: a table name of 129 characters is refused, while a file name is
    // already refused at 114 and accepted at 113.
    EXPECT_EQ(error_kind([&] { storage_->createTable(std::u16string(129, u'a'), {}); }), 3);
    EXPECT_EQ(error_kind([&] { storage_->createFile(std::u16string(114, u'a'), u"f"); }), 3);
    EXPECT_NO_THROW(storage_->createFile(std::u16string(113, u'a'), u"f"));
    // Missing tables and indexes that an operation needs are the module's errors.
    EXPECT_EQ(error_kind([&] { storage_->resetTable(u"Missing"); }), 3);
    const uint8_t id[16] = {};
    EXPECT_EQ(error_kind([&] { storage_->highestLineNumber(u"_OwnerRRef", u"_KeyField", u"Idx", u"Missing", id); }), 3);
}

TEST_F(FileEngineStorageTest, EngineFailuresComeBackAsDatabaseErrors) {
    storage_->createTable(u"T", {stored_column(3, u"N", 2)});
    auto buffer = RecordBuffer::create();
    buffer->begin({u"N"});
    buffer->putNumeric(core::Numeric(12345));  // does not fit NUMERIC(2,0)
    buffer->endRow();
    buffer->reset();
    // The value is turned down when the row is written, not when it is put into the buffer, so the
    // error comes from insertRecords.
    EXPECT_EQ(error_kind([&] { storage_->insertRecords(u"T", buffer.get(), true, {}); }), 6);
    // T exists, so the storage finds the table and it is the engine that rejects the column. That
    // gives kind 4, where a table missing from the storage's own lookup gives kind 3.
    EXPECT_EQ(error_kind([&] { storage_->createIndex(u"I", u"T", 0, {u"NoSuchColumn"}); }), 4);
}

TEST_F(FileEngineStorageTest, ExecuteReadsResultRowsInTheGivenKinds) {
    storage_->createTable(u"T", {stored_column(3, u"N", 10), stored_column(5, u"S", 10, 0, true)});
    auto rows = RecordBuffer::create();
    rows->begin({u"N", u"S"});
    for (int i = 1; i <= 3; ++i) {
        rows->putNumeric(core::Numeric(i));
        rows->putString(i == 2 ? u"" : u"s");
        rows->endRow();
    }
    rows->reset();
    storage_->insertRecords(u"T", rows.get(), true, {});

    core::InterfacePtr<IRecordReader> result;
    // The kinds match the selected columns by position: N is read as a number and S as a string.
    // Reader columns count from 0, and next() must be called before the first value is read.
    storage_->execute(result, u"SELECT N, S FROM T ORDER BY N", {cell_numeric, cell_string}, {}, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rowCount(), 3);
    EXPECT_EQ(result->columnCount(), 2);
    ASSERT_TRUE(result->next());
    core::Numeric n;
    core::wstring s;
    EXPECT_TRUE(result->getNumeric(0, n));
    EXPECT_EQ(n, core::Numeric(1));
    EXPECT_TRUE(result->getString(1, s));
    EXPECT_EQ(s, u"s");

    // The same pointer takes the new result. A query that finds nothing still gives a reader, with
    // a row count of 0, and not an empty pointer.
    storage_->execute(result, u"SELECT N FROM T WHERE N > 100", {cell_numeric}, {}, {});
    EXPECT_EQ(result->rowCount(), 0);
    EXPECT_FALSE(result->next());

    // No kinds: one numeric stored_column (the count of a write, here).
    storage_->execute(result, u"DELETE FROM T WHERE N = 2", {}, {}, {});
    EXPECT_EQ(result->columnCount(), 1);
    ASSERT_TRUE(result->next());
    // N = 2 occurs in one of the three rows, so the count of deleted records is 1.
    EXPECT_TRUE(result->getNumeric(0, n));
    EXPECT_EQ(n, core::Numeric(1));
    EXPECT_EQ(error_kind([&] { storage_->execute(result, u"SELECT FROM", {}, {}, {}); }), 4);
}

TEST_F(FileEngineStorageTest, ExecutePassesValueAndStreamParameters) {
    storage_->createTable(u"P", {stored_column(3, u"N", 10), stored_column(6, u"B", 0)});
    core::InterfacePtr<core::IFile> content = core::create_memory_file();
    // A zero byte in the middle and 255 at the end show that the content is neither cut at a zero
    // nor changed as text.
    const uint8_t bytes[] = {1, 2, 3, 0, 255};
    content->write(bytes, sizeof bytes);
    // Writing leaves the position behind the fifth byte, so it goes back to the start for the
    // statement to read the content from there.
    content->seek(0, core::seek_begin);
    EngineParameter number{0, 5, 0, {}};
    // Three parameters meet two question marks. This one takes no place in the statement, so the 5
    // goes to N and the stream to B; if it were counted, the stream would miss its column.
    EngineParameter skipped{7, 1, 1, {}};
    EngineParameter stream{1, 0, 0, core::InterfacePtr<core::IUnknown>(content.get())};
    core::InterfacePtr<IRecordReader> result;
    storage_->execute(result, u"INSERT INTO P (N, B) VALUES (?, ?)", {}, {}, {number, skipped, stream});
    storage_->execute(result, u"SELECT N, B FROM P", {cell_numeric, cell_binary}, {}, {});
    ASSERT_TRUE(result && result->next());
    core::Numeric n;
    EXPECT_TRUE(result->getNumeric(0, n));
    EXPECT_EQ(n, core::Numeric(5));
    std::vector<uint8_t> read;
    EXPECT_TRUE(result->getBinaryBytes(1, read));
    EXPECT_EQ(read, std::vector<uint8_t>(std::begin(bytes), std::end(bytes)));
}

TEST_F(FileEngineStorageTest, LastNumberReadsTheBigEndianNumberOfTheLastRecordOfAnId) {
    storage_->createTable(u"Numbers", {stored_column(6, u"ID", 16), stored_column(6, u"NUM", 4)});
    // With ID first and NUM second, the records of one id lie together in the index, ordered by
    // number. The last of them therefore carries the highest number.
    storage_->createIndex(u"ByID", u"Numbers", 0, {u"ID", u"NUM"});
    const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint8_t other[16] = {9};
    auto rows = RecordBuffer::create();
    rows->begin({u"ID", u"NUM"});
    // Read with the high byte first these are 7, 258 (1 * 256 + 2) and 9. The highest is neither
    // the first nor the last row inserted, so insertion order cannot give the expected 258.
    const uint8_t numbers[][4] = {{0, 0, 0, 7}, {0, 0, 1, 2}, {0, 0, 0, 9}};
    for (const auto& number : numbers) {
        rows->putBinary(id);
        rows->putBinary(number);
        rows->endRow();
    }
    rows->reset();
    storage_->insertRecords(u"Numbers", rows.get(), true, {});
    // The first two names are not columns of this table, whose columns are ID and NUM. The number
    // is still found, so the index passed in decides the lookup here.
    EXPECT_EQ(storage_->highestLineNumber(u"_OwnerRRef", u"_KeyField", u"ByID", u"Numbers", id), 258u);
    // An id without records gives 0 and no error, while an index that does not exist is refused
    // with kind 3.
    EXPECT_EQ(storage_->highestLineNumber(u"_OwnerRRef", u"_KeyField", u"ByID", u"Numbers", other), 0u);
    EXPECT_EQ(error_kind([&] { storage_->highestLineNumber(u"_OwnerRRef", u"_KeyField", u"NoIndex", u"Numbers", id); }),
              3);
}

TEST_F(FileEngineStorageTest, LockRecordHoldsTheRecordWhileTheLockLives) {
    PhysicalColumn key = stored_column(8, u"_IDRRef", 16);
    // The flags are what create the _IDRRefIDX index that findByKey names below.
    key.keyFlag = key.keyFlag2 = 1;
    storage_->createTable(u"_Doc", {key});
    const core::GUID id = core::make_guid("{8182374E-7600-47BF-974E-05F8E0432420}");
    auto rows = RecordBuffer::create();
    rows->begin({u"_IDRRef"});
    rows->putGuid(id);
    rows->endRow();
    rows->reset();
    storage_->insertRecords(u"_Doc", rows.get(), true, {});

    core::InterfacePtr<IRecordLock> lock;
    storage_->findByKey(lock, u"_Doc", u"_IDRRefIDX", u"_IDRRef", cell_reference, core::to_storage_hex(id));
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->recordExists());
    // No record has this id. The pointer that held the first lock comes back empty, so a missing
    // record is reported by the pointer and not by an exception.
    storage_->findByKey(lock, u"_Doc", u"_IDRRefIDX", u"_IDRRef", cell_reference,
                        core::to_storage_hex(core::make_guid("{00000000-0000-0000-0000-000000000001}")));
    EXPECT_FALSE(lock);
    // Lower-case digits are read; a text of fewer than 32 digits is refused.
    storage_->findByKey(lock, u"_Doc", u"_IDRRefIDX", u"_IDRRef", cell_reference, u"4e3782810076bf47974e05f8e0432420");
    EXPECT_TRUE(lock);
    EXPECT_EQ(
        error_kind([&] { storage_->findByKey(lock, u"_Doc", u"_IDRRefIDX", u"_IDRRef", cell_reference, u"4E37"); }), 4);
    // This text has the full 32 digits but ends in Z, so checking the length alone would let it
    // through.
    EXPECT_EQ(error_kind([&] {
                  storage_->findByKey(lock, u"_Doc", u"_IDRRefIDX", u"_IDRRef", cell_reference,
                                      u"4E3782810076BF47974E05F8E043242Z");
              }),
              4);
}

// The set that travels with a statement holds record sets (record locks); the data file of the
// connection that holds each one is read with the statement, this connection's own adds nothing,
// and a record set made elsewhere brings no file.
TEST_F(FileEngineStorageTest, ExecuteReadsTheDataFilesOfTheRecordSetsItIsGiven) {
    // A second database file with a storage of its own, so that a record set can come from a
    // connection other than the fixture's.
    core::InterfacePtr<lodrix::IDatabase> farFile = lodrix::create_database();
    farFile->create(core::from_utf8((dir_ / "far.z7d").string()), core::Locale("ru_RU"));
    core::InterfacePtr<FileEngineStorage> far = FileEngineStorage::create();
    far->setEngineConnection(farFile.get());
    PhysicalColumn key = stored_column(8, u"_IDRRef", 16);
    key.keyFlag = key.keyFlag2 = 1;
    const core::GUID id = core::make_guid("{8182374E-7600-47BF-974E-05F8E0432420}");
    // Both files get one table with one record of the same id. The table names differ, so whether
    // a statement can read _Far tells whether the second file was brought in.
    for (FileEngineStorage* storage : {storage_.get(), far.get()}) {
        storage->createTable(storage == far.get() ? u"_Far" : u"_Near", {key});
        auto rows = RecordBuffer::create();
        rows->begin({u"_IDRRef"});
        rows->putGuid(id);
        rows->endRow();
        rows->reset();
        storage->insertRecords(storage == far.get() ? u"_Far" : u"_Near", rows.get(), true, {});
    }
    core::InterfacePtr<IRecordLock> farLock;
    far->findByKey(farLock, u"_Far", u"_IDRRefIDX", u"_IDRRef", cell_reference, core::to_storage_hex(id));
    core::InterfacePtr<IRecordLock> nearLock;
    storage_->findByKey(nearLock, u"_Near", u"_IDRRefIDX", u"_IDRRef", cell_reference, core::to_storage_hex(id));
    ASSERT_TRUE(farLock && nearLock);
    // Implements the lock interface without coming from a FileEngineStorage, so there is no
    // connection behind it from which a data file could be taken.
    class ForeignRecordSet final : public core::Implements<IRecordLock> {
    public:
        bool recordExists() override { return true; }
    };
    const core::InterfacePtr<IRecordLock> foreign(new ForeignRecordSet());

    struct Case {
        const char* name;
        RecordSetList set;
        const char16_t* table;
        bool read;  // false: the table is unknown to the statement
    };
    // The fifth case names farLock twice along with the own lock. Neither the repeat nor the
    // mixture may make the statement fail or change the row count.
    const Case cases[] = {
        {"no set: own table", {}, u"_Near", true},
        {"no set: other file's table", {}, u"_Far", false},
        {"other connection's record set", {farLock}, u"_Far", true},
        {"own record set adds nothing", {nearLock}, u"_Far", false},
        {"own and other record sets", {nearLock, farLock, farLock}, u"_Far", true},
        {"a record set made elsewhere", {foreign}, u"_Far", false},
    };
    for (const Case& c : cases) {
        core::InterfacePtr<IRecordReader> result;
        const core::wstring text = core::wstring(u"SELECT _IDRRef FROM ") + c.table;
        if (!c.read) {
            // A table whose file was not brought in is simply unknown to the engine, which is
            // reported as kind 4.
            EXPECT_EQ(error_kind([&] { storage_->execute(result, text, {cell_binary}, c.set, {}); }), 4) << c.name;
            continue;
        }
        storage_->execute(result, text, {cell_binary}, c.set, {});
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->rowCount(), 1) << c.name;
    }
    farLock = nullptr;
    nearLock = nullptr;
    far = nullptr;
    farFile->close();
}

TEST_F(FileEngineStorageTest, SmallOperations) {
    EXPECT_EQ(storage_->dbmsKind(), 0);
    EXPECT_EQ(storage_->serverValue(), 0);
    EXPECT_FALSE(storage_->canHold());
    // Locale names are compared without regard to case. This holds for the locale the storage
    // starts with and for the one set two lines below.
    EXPECT_TRUE(storage_->hasLocale("RU_ru"));
    EXPECT_FALSE(storage_->hasLocale("en_US"));
    storage_->setLocale("en_US");
    EXPECT_TRUE(storage_->hasLocale("en_us"));
    core::wstring data = u"x";
    // This overload also takes a string and hands it back empty, whatever it held before.
    storage_->setLocale("en_US", data);
    EXPECT_TRUE(data.empty());
    core::InterfacePtr<IRecordReader> reader;
    // The batch holds a SELECT, yet no reader is handed out.
    storage_->executeBatch(reader, {u"SELECT 1"}, {{}}, {}, {});
    EXPECT_FALSE(reader);
    core::wstring literal;
    // Fourteen digits are split as 4-2-2 for the date and 2-2-2 for the time. The thirteen digits
    // further down cannot be split that way and are refused with kind 4.
    appendTimestampLiteral(u"20040305070809", literal);
    EXPECT_EQ(literal, u"{ts '2004-03-05 07:08:09'}");
    EXPECT_EQ(error_kind([&] { appendTimestampLiteral(u"2004030507080", literal); }), 4);

    // Without an engine connection the fixed answers still work, but an operation on tables fails
    // with kind 4. That differs from dropping a missing table on a connected storage, which does
    // nothing.
    auto unbound = FileEngineStorage::create();
    EXPECT_EQ(unbound->dbmsKind(), 0);
    EXPECT_EQ(error_kind([&] { unbound->dropTable(u"T"); }), 4);
}

}  // namespace
