// Files tables, serialized objects and table transfer of the file-engine storage, on the real
// engine.
#include <gtest/gtest.h>

#include "dataaccess/file_engine_storage.h"
#include "dataaccess/file_mask.h"
#include "dataaccess/storage_test_support.h"
#include "platform/core/exception.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/numeric.h"
#include "platform/core/object.h"
#include "schema/database_exception.h"
#include "schema/record_buffer.h"
#include "schema/schema_builders.h"

namespace {

using namespace korvane;
using korvane::testing::StorageFixture;

// In a mask, ? stands for exactly one character, a dot included, and * for a run of characters,
// even an empty one. Case is ignored, also in Cyrillic. An ending .* matches names that have no
// dot, so *.* takes abc, while an empty mask does not match abc.
TEST(FileMask, Cases) {
    const struct {
        const char16_t* name;
        const char16_t* mask;
        bool matches;
    } cases[] = {
        {u"a.b.c", u"*.c", true},   {u"a.b.c", u"a.b.*", true},
        {u"abc", u"abc.*", true},   {u"ab", u"abc", false},
        {u"abc", u"*.*", true},     {u"a.txt", u"*.*", true},
        {u"ABCdef", u"abc*", true}, {u"xabc", u"abc*", false},
        {u"abc", u"a?c", true},     {u"abc", u"a?", false},
        {u"a.b", u"a?b", true},     {u"a.b", u"a.b", true},
        {u"file", u"*", true},      {u"", u"*", true},
        {u"abc", u"", false},       {u"Привет.txt", u"пРИВЕТ.*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchFileMask(c.name, c.mask), c.matches) << core::to_utf8(c.name) << " / " << core::to_utf8(c.mask);
}

class StorageFilesTest : public StorageFixture {
protected:
    std::vector<core::wstring> names(const core::wstring& mask) {
        std::vector<StoredFileEntry> entries;
        storage_->listFiles(u"Files", mask, entries);
        std::vector<core::wstring> out;
        for (const auto& e : entries) out.push_back(e.name);
        return out;
    }
    // Creating a file that already exists changes nothing, so this helper both makes new files and
    // replaces the content of old ones.
    void write(const core::wstring& name, const std::vector<uint8_t>& bytes) {
        storage_->createFile(u"Files", name);
        storage_->setFileProperty(u"Files", name, file_property_content, bytes.data(),
                                  static_cast<uint32_t>(bytes.size()));
    }
};

TEST_F(StorageFilesTest, CreateListAndRead) {
    storage_->createFile(u"Files", u"abc.txt");
    // The first createFile also creates the missing table Files. The size is asserted because the
    // next check reads element 0.
    ASSERT_EQ(recorder_->definitions.size(), 1u);
    EXPECT_EQ(recorder_->definitions[0],
              u"Files (FileName NVarChar(128), Creation DateTime, Modified DateTime, "
              u"Attributes Numeric(5), DataSize Numeric(10), BinaryData image)");
    storage_->createFile(u"Files", u"abc.txt");  // changes nothing
    storage_->createFile(u"Files", u"ABD");
    storage_->createFile(u"Files", u"ab");
    EXPECT_EQ(recorder_->definitions.size(), 1u);
    using V = std::vector<core::wstring>;
    // The order ignores letter case: abc.txt comes before ABD because c sorts before d, whereas
    // plain character codes would put ABD first.
    EXPECT_EQ(names(u"*.*"), (V{u"ab", u"abc.txt", u"ABD"}));
    EXPECT_EQ(names(u"abc*"), (V{u"abc.txt"}));
    EXPECT_EQ(names(u"AB?"), (V{u"ABD"}));
    EXPECT_EQ(names(u"zz*"), V{});

    StoredFileContent content;
    // Names are looked up without regard to case, and the entry returns the spelling used at
    // creation. An empty file still has a data object, just one with no bytes.
    ASSERT_TRUE(storage_->readFile(u"Files", u"ABC.TXT", content));
    EXPECT_EQ(content.name, u"abc.txt");
    EXPECT_EQ(content.size, 0u);
    ASSERT_TRUE(content.data);
    EXPECT_TRUE(content.data->empty());
    // A missing file and a missing table are both plain false here, not an exception; listing a
    // missing table likewise gives no entries.
    EXPECT_FALSE(storage_->readFile(u"Files", u"none", content));
    EXPECT_FALSE(storage_->readFile(u"NoTable", u"abc.txt", content));
    std::vector<StoredFileEntry> entries;
    storage_->listFiles(u"NoTable", u"*", entries);
    EXPECT_TRUE(entries.empty());
}

TEST_F(StorageFilesTest, PropertiesAndContent) {
    std::vector<uint8_t> bytes(20000);
    // The cast keeps i * 7 modulo 256, so byte 37 is 259 - 256 = 3 and the content runs through
    // all byte values, zero included.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    write(u"big", bytes);
    StoredFileContent content;
    ASSERT_TRUE(storage_->readFile(u"Files", u"big", content));
    EXPECT_EQ(content.size, 20000u);
    EXPECT_EQ(*content.data, bytes);

    // Properties travel as raw memory plus a length: attributes as a 4-byte integer, the date as
    // its 8-byte tick count.
    const int32_t attributes = 33;
    storage_->setFileProperty(u"Files", u"big", file_property_attributes, &attributes, 4);
    const core::Date date = core::Date::fromTicks(123456789);
    const uint64_t ticks = date.ticks();
    storage_->setFileProperty(u"Files", u"big", file_property_modified, &ticks, 8);
    storage_->setFileProperty(u"Files", u"big", 5, &ticks, 8);  // nothing
    ASSERT_TRUE(storage_->readFile(u"Files", u"big", content));
    EXPECT_EQ(content.attributes, 33u);
    EXPECT_EQ(content.modified, date);
    EXPECT_EQ(*content.data, bytes);  // the content is untouched

    try {
        // A property of a missing file is an error, code 1 with the bare file name, but when the
        // whole table is missing the call does nothing, as the last check shows.
        storage_->setFileProperty(u"Files", u"none", file_property_attributes, &attributes, 4);
        ADD_FAILURE();
    } catch (const core::FileException& e) {
        EXPECT_EQ(e.code(), 1);
        EXPECT_EQ(e.urlText(), u"none");
    }
    EXPECT_NO_THROW(storage_->setFileProperty(u"NoTable", u"x", 2, &attributes, 4));
}

TEST_F(StorageFilesTest, DeleteKeepsOpenFilesAndThenReportsThem) {
    for (const char16_t* name : {u"a", u"b", u"c.log", u"d"}) storage_->createFile(u"Files", name);
    try {
        // The last argument lists names to keep, compared without case: B protects b. The other
        // files are still deleted, d after b included, before the exception with code 4 names the
        // kept one as stored.
        storage_->removeFiles(u"Files", u"*", {u"B"});
        ADD_FAILURE();
    } catch (const core::FileException& e) {
        EXPECT_EQ(e.code(), 4);
        EXPECT_EQ(e.urlText(), u"b");
    }
    EXPECT_EQ(names(u"*"), std::vector<core::wstring>{u"b"});
    EXPECT_NO_THROW(storage_->removeFiles(u"NoTable", u"*", {}));
}

TEST_F(StorageFilesTest, CopyAndMove) {
    write(u"one", {1, 2, 3});
    // Creates the table Other, because copying into a table that does not exist fails with code 2.
    storage_->createFile(u"Other", u"seed");
    storage_->copyFile(u"Files", u"one", u"Other", u"two");
    StoredFileContent content;
    ASSERT_TRUE(storage_->readFile(u"Other", u"two", content));
    EXPECT_EQ(*content.data, (std::vector<uint8_t>{1, 2, 3}));
    // The target seed already exists and is empty; the move replaces it, which the size of 3
    // shows.
    storage_->moveFile(u"Files", u"one", u"Other", u"seed");
    EXPECT_FALSE(storage_->readFile(u"Files", u"one", content));
    ASSERT_TRUE(storage_->readFile(u"Other", u"seed", content));
    EXPECT_EQ(content.size, 3u);

    // Within one table: a file moved onto its own name stays.
    storage_->moveFile(u"Other", u"seed", u"other", u"SEED");
    // Table names are compared without case too, so Other and other are one table, and source and
    // target are one file. It must not be deleted as its own target; it just takes the new
    // spelling SEED.
    ASSERT_TRUE(storage_->readFile(u"Other", u"seed", content));
    EXPECT_EQ(content.name, u"SEED");
    storage_->moveFile(u"Other", u"seed", u"Other", u"two");
    EXPECT_FALSE(storage_->readFile(u"Other", u"seed", content));
    ASSERT_TRUE(storage_->readFile(u"Other", u"two", content));
    EXPECT_EQ(content.size, 3u);

    // Code 2 is a missing table and its text names that table, even when it is the target; code 1
    // is a missing file in the source table. The file part is the source name two in all three
    // cases, not the target name x.
    const struct {
        const char16_t* fromTable;
        const char16_t* toTable;
        int code;
        const char16_t* url;
    } errors[] = {
        {u"NoTable", u"Other", 2, u"NoTable\\two"},
        {u"Other", u"NoTable", 2, u"NoTable\\two"},
        {u"Files", u"Other", 1, u"Files\\two"},
    };
    for (const auto& e : errors) {
        try {
            storage_->copyFile(e.fromTable, u"two", e.toTable, u"x");
            ADD_FAILURE();
        } catch (const core::FileException& f) {
            EXPECT_EQ(f.code(), e.code);
            EXPECT_EQ(f.urlText(), e.url);
        }
    }
}

// A move whose source is missing changes nothing: the file it would have replaced keeps its
// content, and the error names the missing source (within one table, in any letter case of its
// name, and between two tables).
TEST_F(StorageFilesTest, AMoveOfAMissingFileLeavesTheFileItWouldReplace) {
    const struct {
        const char16_t* fromTable;
        const char16_t* toTable;
        const char16_t* url;
    } cases[] = {
        {u"Files", u"Files", u"Files\\ghost"},
        {u"Files", u"FILES", u"Files\\ghost"},
        {u"Other", u"Files", u"Other\\ghost"},
    };
    // Other has to exist, or the third case would fail for its missing table instead of the
    // missing file.
    storage_->createFile(u"Other", u"seed");
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.fromTable) + " -> " + core::to_utf8(c.toTable));
        // Written anew in each round, so a content damaged by one case cannot decide the next.
        write(u"kept", {9, 8, 7});
        try {
            storage_->moveFile(c.fromTable, u"ghost", c.toTable, u"kept");
            ADD_FAILURE() << "a missing file was moved";
        } catch (const core::FileException& f) {
            EXPECT_EQ(f.code(), 1);
            EXPECT_EQ(f.urlText(), c.url);
        }
        StoredFileContent content;
        ASSERT_TRUE(storage_->readFile(u"Files", u"kept", content));
        EXPECT_EQ(*content.data, (std::vector<uint8_t>{9, 8, 7}));
    }
}

TEST_F(StorageFilesTest, FileNamesAreOnlyLengthChecked) {
    // Quotes, a bracket, a semicolon and a mask character are ordinary characters in a file name.
    const core::wstring odd = u"a'b\"c); DROP *";
    storage_->createFile(u"Files", odd);
    StoredFileContent content;
    EXPECT_TRUE(storage_->readFile(u"Files", odd, content));
    // The limit matches the width of the FileName column, NVarChar(128): 128 characters pass, 129
    // and none at all do not.
    EXPECT_THROW(storage_->createFile(u"Files", std::u16string(129, u'n')), core::FileException);
    EXPECT_THROW(storage_->createFile(u"Files", u""), core::FileException);
    EXPECT_NO_THROW(storage_->createFile(u"Files", std::u16string(128, u'n')));
}

// A stored object: a list of numbers.
class StoredNumberList final : public core::Implements<core::ISerializableObject> {
public:
    std::vector<int> values;
    const core::GUID* classId() override { return &core::null_guid; }
    void save(core::IOutPersistenceStorage* storage) override {
        auto& out = storage->stream();
        out.putBeginOfList();
        for (int v : values) out.put(v);
        out.putEndOfList();
    }
    void load(core::IInPersistenceStorage* storage) override {
        auto& in = storage->stream();
        // Loading replaces the object's content; without the clear, a second load would append to
        // the first.
        values.clear();
        in.getBeginOfList();
        while (in.hasMoreItems()) values.push_back(in.getInt());
        in.getEndOfList();
    }
};

TEST_F(StorageFilesTest, StoredObjectsRoundTrip) {
    auto saved = core::InterfacePtr<StoredNumberList>(new StoredNumberList());
    auto loaded = core::InterfacePtr<StoredNumberList>(new StoredNumberList());
    EXPECT_FALSE(storage_->readStoredObject(u"DBSchema", loaded.get()));
    saved->values = {1, 2, 3};
    storage_->writeStoredObject(u"DBSchema", saved.get());
    saved->values = {4, 5};
    storage_->writeStoredObject(u"DBSchema", saved.get());  // replaces
    // One record after two writes: the second replaced the first instead of joining it.
    EXPECT_EQ(table(u"DBSchema")->recordCount(), 1);
    ASSERT_TRUE(storage_->readStoredObject(u"DBSchema", loaded.get()));
    EXPECT_EQ(loaded->values, (std::vector<int>{4, 5}));
}

TEST_F(StorageFilesTest, TheSchemaRoundTripsUnderDBSchema) {
    using namespace korvane::testing;
    auto schema = DBSchema::create();
    auto goods = make_table(u"Goods");
    add_field(goods.get(), u"ID", {self_t(u"Goods")});
    add_field(goods.get(), u"Code", {string_t(9, true)});
    DBTable* prices = add_nested(goods.get(), u"Prices");
    add_field(prices, u"Price", {numeric_t(15, 2)});
    schema->assignTableNumber(goods.get());
    schema->addTable(goods.get());
    storage_->writeStoredObject(u"DBSchema", schema.get());
    auto loaded = DBSchema::create();
    ASSERT_TRUE(storage_->readStoredObject(u"DBSchema", loaded.get()));
    auto text = [](const DBSchema* s) {
        core::ListOutStream out;
        s->saveTo(out);
        return out.text();
    };
    EXPECT_EQ(text(loaded.get()), text(schema.get()));
    // Equal texts alone would also pass if saving dropped nested tables on both sides, so the
    // nested table is looked up by name.
    EXPECT_NE(text(loaded.get()).find(u"Prices"), core::wstring::npos);
}

class TableTransferTest : public StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        PhysicalColumn n;
        n.kind = 3;
        n.name = u"N";
        n.length = 10;
        PhysicalColumn s;
        s.kind = 5;
        s.name = u"S";
        s.length = 10;
        s.nullable = 1;
        storage_->createTable(u"T", {n, s});
        // The tests check that this index still exists after a load, whether the load succeeded or
        // failed.
        storage_->createIndex(u"ByN", u"T", 0, {u"N"});
    }
    // A dump of `rows` rows, with a text in place of the number of row `bad` (0: none).
    core::InterfacePtr<core::IFile> dump(int rows, int bad) {
        core::InterfacePtr<core::IFile> file = core::create_memory_file();
        auto storage = core::open_out_persistence_storage(file.get());
        auto& out = storage->stream();
        // Builds the form saveTableData writes: a leading 0, then one list per row, where a cell
        // is true and its value, or a lone false for null. dump(2, 2) gives
        // {0,{true,1,false},{true,"bad",false}}.
        out.putBeginOfList();
        out.put(0);
        for (int i = 1; i <= rows; ++i) {
            out.putBeginOfList();
            out.put(true);
            if (i == bad) out.put(u"bad");
            else out.put(core::Numeric(i));
            out.put(false);
            out.putEndOfList();
        }
        out.putEndOfList();
        // Closed before the rewind, so that the whole list is in the file when the load starts
        // reading from its beginning.
        core::close_persistence_storage(storage.get());
        file->seek(0, core::seek_begin);
        return file;
    }
    void load(core::IFile* file) {
        auto source = core::open_in_persistence_storage(file);
        storage_->loadTableData(source.get(), 0, {cell_numeric, cell_string}, u"T");
    }
    bool hasIndex() {
        core::InterfacePtr<lodrix::IIndex> index;
        table(u"T")->index(index, u"ByN");
        return static_cast<bool>(index);
    }
};

TEST_F(TableTransferTest, LoadCommitsEvery257RowsAndKeepsTheIndexes) {
    recorder_->commits = 0;
    load(dump(1000, 0).get());
    // Three full batches hold 3 * 257 = 771 rows and the last commit takes the remaining 1000 -
    // 771 = 229.
    EXPECT_EQ(recorder_->pendingAtCommit, (std::vector<int32_t>{257, 257, 257, 229}));
    EXPECT_EQ(table(u"T")->recordCount(), 1000);
    EXPECT_TRUE(hasIndex());
}

TEST_F(TableTransferTest, AFailedLoadKeepsWhatWasCommittedAndTheIndexes) {
    EXPECT_THROW(load(dump(1000, 600).get()), core::ListStreamException);
    EXPECT_EQ(recorder_->rollbacks, 1);
    // Row 600 lies in the third batch. The two batches before it are committed, 2 * 257 = 514
    // rows, and the rollback drops rows 515 to 599.
    EXPECT_EQ(table(u"T")->recordCount(), 514);
    EXPECT_TRUE(hasIndex());
}

// A commit of loaded rows that the engine refuses fails the load, as the lock conflict it is:
// the rows it held are not in the table, and the load says so instead of reporting success.
TEST_F(TableTransferTest, ARefusedCommitFailsTheLoad) {
    const struct {
        const char* name;
        int refused;     // which commit is refused
        int64_t stored;  // the rows in the table afterwards
    } cases[] = {{"the first of four", 1, 0}, {"the last of four", 4, 771}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::InterfacePtr<IRecordReader> ignored;
        storage_->execute(ignored, u"DELETE FROM T", {}, {}, {});
        // Counting restarts after the delete and refusedCommit is set last, so the refused commit
        // is counted within the load.
        recorder_->commits = 0;
        recorder_->refusedCommit = c.refused;
        try {
            load(dump(1000, 0).get());
            ADD_FAILURE() << "the load reported success";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.code(), db_error_lock);
        }
        recorder_->refusedCommit = 0;
        // Refusing commit 1 leaves 0 rows, so the load does not go on to store later batches.
        // Refusing commit 4 leaves the three earlier batches, 771 rows, and loses the final 229.
        EXPECT_EQ(table(u"T")->recordCount(), c.stored);
        EXPECT_TRUE(hasIndex());
    }
}

TEST_F(TableTransferTest, DumpWritesNullsAsOneFalseAndTrimsOnRequest) {
    auto rows = RecordBuffer::create();
    rows->begin({u"N", u"S"});
    rows->putNumeric(core::Numeric(7));
    rows->putString(u"ab   ");
    rows->endRow();
    rows->putNumeric(core::Numeric(8));
    rows->putNull();
    rows->endRow();
    rows->reset();
    storage_->insertRecords(u"T", rows.get(), true, {});

    for (int32_t options : {0, 2}) {
        core::InterfacePtr<core::IFile> file = core::create_memory_file();
        auto target = core::open_out_persistence_storage(file.get());
        // The third kind, cell_rowversion, leaves no item in the dump.
        storage_->saveTableData(u"T", {cell_numeric, cell_string, cell_rowversion}, options, target.get());
        core::close_persistence_storage(target.get());
        std::string bytes(static_cast<size_t>(file->size()), '\0');
        file->seek(0, core::seek_begin);
        file->read(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Drops a leading UTF-8 byte order mark, if there is one; searching backwards from
        // position 0 tests just the start of the text.
        if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
        const core::wstring text = core::from_utf8(bytes);
        // S holds 10 characters, so ab comes back padded with eight blanks; option 2 removes them.
        // The null takes one item, false, with no value after it.
        EXPECT_EQ(text, options == 0 ? u"{0,{true,7,true,\"ab        \"},{true,8,false}}"
                                     : u"{0,{true,7,true,\"ab\"},{true,8,false}}");
    }
}

TEST_F(TableTransferTest, EveryDumpFormReadsBackToTheSameRows) {
    auto make = [&](const core::wstring& name) {
        auto col = [](int32_t kind, const char16_t* n, int32_t length, bool varying = false) {
            PhysicalColumn c;
            c.kind = kind;
            c.name = n;
            c.length = length;
            c.varying = varying ? 1 : 0;
            c.nullable = 1;
            return c;
        };
        // The kinds list further down follows this column order, and all columns are nullable for
        // the second row, which is all nulls.
        storage_->createTable(name, {col(6, u"G", 16), col(6, u"B", 0), col(6, u"K", 4), col(5, u"S", 20, true),
                                     col(4, u"D", 0), col(2, u"L", 1), col(3, u"N", 10), col(6, u"TC", 1)});
    };
    make(u"R");
    make(u"R2");
    auto rows = RecordBuffer::create();
    rows->begin({u"G", u"B", u"K", u"S", u"D", u"L", u"N", u"TC"});
    const uint8_t blob[] = {0, 1, 2, 250, 255};
    const uint8_t four[4] = {0, 0, 1, 2};
    rows->putGuid(core::make_guid("{8182374E-7600-47BF-974E-05F8E0432420}"));
    rows->putBinary(blob);
    rows->putBytes4K(four);
    rows->putString(u"text, \"quoted\"");
    rows->putDateTime(core::Date::fromTicks(6000000000000ull));
    rows->putBoolean(true);
    rows->putNumeric(core::Numeric(-12345));
    rows->putTypeCode(5);
    rows->endRow();
    for (int i = 0; i < 8; ++i) rows->putNull();
    rows->endRow();
    rows->reset();
    storage_->insertRecords(u"R", rows.get(), true, {});

    const std::vector<int32_t> kinds = {cell_guid,     cell_binary,  cell_bytes4k, cell_string,
                                        cell_datetime, cell_boolean, cell_numeric, cell_type_code};
    auto dumpOf = [&](const core::wstring& name) {
        core::InterfacePtr<core::IFile> file = core::create_memory_file();
        auto target = core::open_out_persistence_storage(file.get());
        storage_->saveTableData(name, kinds, 0, target.get());
        core::close_persistence_storage(target.get());
        std::string bytes(static_cast<size_t>(file->size()), '\0');
        file->seek(0, core::seek_begin);
        file->read(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // The file is returned after being read to its end, so a caller that loads from it has to
        // seek back to the start first.
        return std::make_pair(file, bytes);
    };
    auto [file, bytes] = dumpOf(u"R");
    // The first three groups of the id are dumped with their bytes reversed, 8182374E as 4E378281,
    // 7600 as 0076 and 47BF as BF47; the last two groups come out as written.
    EXPECT_NE(bytes.find("4E3782810076BF47974E05F8E0432420"), std::string::npos);
    file->seek(0, core::seek_begin);
    auto source = core::open_in_persistence_storage(file.get());
    storage_->loadTableData(source.get(), 0, kinds, u"R2");
    // Equal bytes from R and from the reloaded R2 show that all eight kinds, quoted text and nulls
    // included, survive the trip unchanged.
    EXPECT_EQ(dumpOf(u"R2").second, bytes);
    EXPECT_EQ(table(u"R2")->recordCount(), 2);
}

}  // namespace
