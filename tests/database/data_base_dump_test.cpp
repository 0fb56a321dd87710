// The database component's dump and restore on the real file engine: column kinds and the order
// of tables, a database with a table nested two levels deep and 10,000 rows moved into a fresh
// database (same rows, same indexes), and damaged dumps that leave the target as it was.
#include "database/dump/data_base_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "dataaccess/file_engine_storage.h"
#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "fakes/marked_messages.h"
#include "fakes/recording_engine_connection.h"
#include "platform/core/date.h"
#include "platform/core/exception.h"
#include "platform/core/numeric.h"
#include "platform/core/persistence_storage.h"
#include "platform/engine/interfaces.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"
#include "schema/physical_structure.h"
#include "schema/record_buffer.h"
#include "schema/schema_text.h"

using namespace korvane;

namespace {

// A database component over a data file of its own in a private folder.
class Database {
public:
    // Builds the layers from the bottom up, since each needs the one below: the engine creates its
    // file in the folder, the storage needs the engine before it can write the schema, and the
    // component is attached last, when an empty schema is stored and its statement side is set.
    Database() {
        // mkdtemp wants the name to end in six X characters and writes the unique name over them
        // in the same buffer, which is why dir_ is set from pattern only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "k5dump-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        dir_ = pattern;
        engine_ = lodrix::create_database();
        engine_->create(core::from_utf8((dir_ / "Z7k5.z7d").string()), core::Locale("en_US"));
        storage_ = FileEngineStorage::create();
        storage_->setEngineConnection(engine_.get());
        auto empty = DBSchema::create();
        storage_->writeStoredObject(u"DBSchema", empty.get());
        db_->setStatementSide(std::make_unique<SqlStatementSide>(*db_, manager_.get()));
        db_->attach(storage_.get(), nullptr);
    }
    // Takes the layers down from the top, so that the engine closes its file before the folder is
    // removed. The removal uses the form that reports through an error code, because an exception
    // leaving a destructor would end the whole test program.
    ~Database() {
        db_->detach();
        db_ = nullptr;
        storage_ = nullptr;
        engine_->close();
        engine_ = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // The text may hold several statements separated by semicolons, as the generation tests pass
    // it. A result is dropped, and a failure reaches the caller as an exception.
    void run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> ignored;
        db_->executeString(ignored, text);
    }
    // Asks the component at each call, so after a statement or a restore it gives the schema then
    // in force. A caller that goes on to use raw IDBTable pointers keeps the returned pointer for
    // as long as it uses them.
    core::InterfacePtr<IDBSchema> schema() {
        core::InterfacePtr<IDBSchema> out;
        db_->currentSchema(out);
        return out;
    }

    // The bytes of a dump (a persistence storage file).
    std::string dump() {
        // The dump goes to memory, so that a test can compare, cut or edit it as a string.
        auto file = core::create_memory_file();
        auto storage = core::open_out_persistence_storage(file.get());
        db_->save(storage.get());
        // The storage is closed before the size is taken, so that the bytes are those of a
        // finished dump; the seek then brings the reading back to the start.
        core::close_persistence_storage(storage.get());
        file->seek(0, core::seek_begin);
        std::string bytes(static_cast<size_t>(file->size()), '\0');
        if (!bytes.empty()) file->read(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }
    // Writing leaves the position at the end, so the file is rewound before it is opened for
    // reading. An empty string gives an empty file, which one of the damaged dumps relies on.
    // Errors of opening and of loading both leave from here, so a caller cannot tell which of the
    // two refused the bytes.
    void restore(const std::string& bytes) {
        auto file = core::create_memory_file();
        if (!bytes.empty()) file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        file->seek(0, core::seek_begin);
        auto storage = core::open_in_persistence_storage(file.get());
        db_->load(storage.get());
    }

    // Asks the storage and not the component, so the name is the physical one, such as _Doc. The
    // answer is -1 when there is no reader, no row or no number, which cannot be mistaken for a
    // real count.
    int64_t count(const core::wstring& table) {
        core::InterfacePtr<IRecordReader> result;
        storage_->execute(result, u"SELECT COUNT(*) FROM " + table, {}, {}, {});
        core::Numeric n;
        if (!result || !result->next() || !result->getNumeric(0, n)) return -1;
        return std::stoll(core::to_utf8(n.toString()));
    }
    // The index definitions of a physical table, sorted.
    std::vector<core::wstring> indexes(const core::wstring& table) {
        core::InterfacePtr<lodrix::ITable> t;
        engine_->openTable(t, table);
        std::vector<core::wstring> out;
        for (int32_t i = 0; i < t->indexCount(); ++i) {
            core::InterfacePtr<lodrix::IIndex> index;
            t->index(index, i);
            core::wstring definition;
            index->definition(definition);
            out.push_back(definition);
        }
        // A restore may make the same indexes in another order than the source did; sorted lists
        // compare by content alone.
        std::sort(out.begin(), out.end());
        return out;
    }
    bool exists(const core::wstring& table) { return storage_->tableExists(table); }

    // Inserts `rows` rows into a schema table through the engine; value(row, column, code) fills
    // each physical column.
    template <class Fill>
    void insert(const core::wstring& physicalName, IDBTable* table, int rows, Fill&& fill) {
        std::vector<PhysicalColumn> columns = buildPhysicalColumns(table);
        const std::vector<int32_t> codes = columnTypeCodes(table);
        // The buffer takes its names from one list and the filler its kinds from the other, so
        // position n must mean the same column in both. A mismatch is recorded as a failure, but
        // the insert goes on.
        EXPECT_EQ(columns.size(), codes.size());
        std::vector<core::wstring> names;
        for (const auto& c : columns) names.push_back(c.name);
        auto buffer = RecordBuffer::create();
        buffer->begin(names);
        for (int row = 0; row < rows; ++row) {
            // The filler puts exactly one value at each call: the put methods take no column, so a
            // skipped or doubled value would shift the rest of the row.
            for (size_t c = 0; c < codes.size(); ++c) fill(*buffer, row, static_cast<int>(c), codes[c]);
            buffer->endRow();
        }
        // The rows of one table go in under a transaction of their own, begun on the storage
        // directly and not through the component.
        storage_->beginTransaction();
        storage_->insertRecords(
            physicalName, core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(buffer.get())).get(), true, {});
        EXPECT_TRUE(storage_->commitTransaction());
    }

private:
    std::filesystem::path dir_;
    core::InterfacePtr<lodrix::IDatabase> engine_;
    core::InterfacePtr<FileEngineStorage> storage_;
    // Declared before db_, so it is made first and destroyed last: the statement side given to db_
    // is built with a raw pointer to it.
    core::InterfacePtr<DBStructureManager> manager_{new DBStructureManager()};
    core::InterfacePtr<DataBaseImpl> db_{new DataBaseImpl()};
};

// Makes a key that any caller can work out again from a table number and a row, so a nested row
// can name its owner without a lookup. The table goes into byte 0 and the row into the last four
// bytes, high byte first: table 1, row 258 starts with 1 and ends in 0, 0, 1, 2. The table number
// must fit in one byte.
core::GUID id_of(int table, int row) {
    core::GUID id{};
    uint8_t bytes[16] = {};
    bytes[0] = static_cast<uint8_t>(table);
    bytes[12] = static_cast<uint8_t>(row >> 24);
    bytes[13] = static_cast<uint8_t>(row >> 16);
    bytes[14] = static_cast<uint8_t>(row >> 8);
    bytes[15] = static_cast<uint8_t>(row);
    std::memcpy(&id, bytes, 16);
    return id;
}

// A value of the given column kind for a row; `id` fills the reference columns.
void put_value(RecordBuffer& b, int row, int32_t code, const core::GUID& id) {
    // Each branch puts one cell and returns, and a kind without a branch gets null, so a row
    // always keeps its full width. Numbers, dates and strings vary with the row, so that a lost or
    // swapped row shows when two dumps are compared.
    switch (code) {
        case cell_boolean: b.putBoolean(row % 2 == 0); return;
        case cell_numeric:
            // Row 1 gives 1.25, the number that one of the damaged dumps looks for and spoils.
            b.putNumeric(core::Numeric::fromString(core::ascii_to_wide(std::to_string(row) + ".25")));
            return;
        case cell_datetime:
            // The remainders keep each part in range for any row that is not negative, and
            // stopping at day 28 suits every month. Row 39 gives 2019, month 4, day 12, hour 15.
            b.putDateTime(core::Date(2000 + row % 20, 1 + row % 12, 1 + row % 28, row % 24, 5, 6));
            return;
        // Row 39 gives N39. A STRING(10) column without VARYING pads it with seven blanks in the
        // dump, and the damaged dump test searches for it in that form.
        case cell_string: b.putString(core::ascii_to_wide("N" + std::to_string(row))); return;
        case cell_binary: {
            // The last two bytes carry the row, so values would repeat only from row 65536 on, far
            // above the row counts used here.
            const uint8_t bytes[4] = {1, 2, static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(row)};
            b.putBinary(bytes);
            return;
        }
        case cell_guid: b.putGuid(id); return;
        case cell_bytes4k: {
            // The row goes in with its high byte first, so rows of one table get different numbers
            // at the sizes used here: row 300 ends in 1 and 44.
            const uint8_t number[4] = {0, 0, static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(row)};
            b.putBytes4K(number);
            return;
        }
        case cell_bytes4a: {
            const uint8_t number[4] = {0, 0, 0, 7};
            b.putBytes4A(number);
            return;
        }
        case cell_type_code: b.putTypeCode(row % 2 == 0 ? 8 : 5); return;
        default: b.putNull();
    }
}

// Three levels of tables, each with an index of its own, so that dumps meet a table nested two
// levels deep. The names here fix the physical names the tests expect: Parts inside Lines inside
// Doc becomes _Doc_Lines_Parts, and ByQty becomes _Doc_Lines_ByQty_N.
const core::wstring doc_schema =
    u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD Num STRING(10), FIELD Total NUMERIC(15,2), "
    u"FIELD Owner (REF ANY, STRING(5)), FIELD Made DATETIME, INDEX ByNum (Num), "
    u"TABLE Lines (FIELD LineID REF SELF, FIELD Qty NUMERIC(10,2), FIELD Done BOOLEAN, "
    u"INDEX ByQty (Qty), TABLE Parts (FIELD Code STRING(8), FIELD Data BINARY(4), "
    u"INDEX ByCode (Code))))";
// A flat table beside Doc, so that a test can replace, restructure or spoil one table while the
// nested ones stay as they are.
const core::wstring cat_schema =
    u"CREATE TABLE Cat (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, INDEX ByName (Name))";

// Doc 2,000 rows with 2 lines each and 3,000 parts; Cat 1,000: 10,000 rows.
void fill(Database& db, int docs) {
    db.run(doc_schema);
    db.run(cat_schema);
    // Taken after both CREATE statements, so that all four tables are found, and held in a
    // variable while the raw table pointers below are in use.
    auto schema = db.schema();
    IDBTable* doc = schema->tableByName(u"Doc");
    IDBTable* lines = doc->tableByName(u"Lines");
    IDBTable* parts = lines->tableByName(u"Parts");
    IDBTable* cat = schema->tableByName(u"Cat");
    db.insert(u"_Doc", doc, docs,
              [](RecordBuffer& b, int row, int, int32_t code) { put_value(b, row, code, id_of(1, row)); });
    db.insert(u"_Doc_Lines", lines, 2 * docs, [](RecordBuffer& b, int row, int column, int32_t code) {
        // Column 0 is the owner, the line's own key is a reference too.
        put_value(b, row, code, column == 0 ? id_of(1, row / 2) : id_of(2, row));
    });
    // Part n is owned by line n, since both keys are made with table number 2. There are fewer
    // parts than lines, so each part has its line and the last lines have no part. The division
    // rounds down: 3 documents give 9 / 2 = 4 parts.
    db.insert(u"_Doc_Lines_Parts", parts, 3 * docs / 2,
              [](RecordBuffer& b, int row, int, int32_t code) { put_value(b, row, code, id_of(2, row)); });
    // Also rounded down: 3 documents give one row, 20 give ten.
    db.insert(u"_Cat", cat, docs / 2,
              [](RecordBuffer& b, int row, int, int32_t code) { put_value(b, row, code, id_of(3, row)); });
}

// The tables made by fill, by physical name. A table added there has to be added here too, or the
// totals and comparisons that loop over this list would miss it.
const core::wstring physical_tables[] = {u"_Doc", u"_Doc_Lines", u"_Doc_Lines_Parts", u"_Cat"};

TEST(DataBaseDumpOrder, ColumnKindsAndTheOrderOfTables) {
    Database db;
    db.run(doc_schema);
    db.run(u"CREATE TABLE Owners (FIELD ID REF SELF, TABLE Links (FIELD R REF ANY))");
    auto schema = db.schema();
    IDBTable* any = schema->tableByName(u"Owners");
    // One field can take several columns, so the codes outnumber the fields. The list of a nested
    // table starts with its owner's reference, and the single field R takes the last two codes, 12
    // and 10. In Doc the composite Owner takes four, 15, 5, 12 and 10, ending in the same pair.
    EXPECT_EQ(columnTypeCodes(any->tableByName(u"Links")), (std::vector<int32_t>{10, 11, 12, 10}));
    EXPECT_EQ(columnTypeCodes(schema->tableByName(u"Doc")), (std::vector<int32_t>{10, 5, 3, 15, 5, 12, 10, 4}));

    std::vector<core::wstring> names;
    // The flag is put into the name, so that one comparison covers the path, the order and which
    // tables count as deep.
    for (const DumpedTable& entry : dumpOrder(schema.get()))
        names.push_back(entry.physicalPath + (entry.deep ? u" deep" : u""));
    // Each top-level table with its direct nested tables; the deeper tables at the end.
    EXPECT_EQ(names, (std::vector<core::wstring>{u"_Doc", u"_Doc_Lines", u"_Owners", u"_Owners_Links",
                                                 u"_Doc_Lines_Parts deep"}));
}

TEST(DataBaseDumpOrder, AnEmptyDatabaseDumpsItsEmptySchemaOnly) {
    Database source;
    const std::string bytes = source.dump();
    // Compared byte for byte, with the UTF-8 byte order mark in front, so a change in how the dump
    // is framed shows here even if it could still be restored.
    EXPECT_EQ(bytes, "\xEF\xBB\xBF{{0,{0}}}");
    Database target;
    // The target gets a table that the dump does not know, to show that a restore replaces what is
    // there and does not add to it.
    target.run(cat_schema);
    target.restore(bytes);
    EXPECT_FALSE(target.exists(u"_Cat")) << "the tables of the schema in force are dropped";
    EXPECT_TRUE(target.schema()->tables().empty());
}

// A restore while a new generation is built, or while the old one is kept after its commit, is
// refused (487): the generations keep their tables and their schemas, and finish as they would.
TEST(DataBaseDump, ARestoreBesideAnotherGenerationIsRefusedAndTheGenerationsStay) {
    Database source;
    // The dump of an empty database is a good one, as the test before this shows, so a refusal can
    // come only from the state of the target.
    const std::string bytes = source.dump();
    // Both cases run the same sequence of create, commit and remove but stop for the restore at
    // different points: before holds the statements up to there, and finish the rest.
    const struct {
        const char* what;
        const char16_t* before;
        const char16_t* finish;
    } cases[] = {
        {"a new generation built", u"CREATE NEW GENERATION TABLE Cat (FIELD ID REF SELF, FIELD Code NUMERIC(9,0))",
         u"COMMIT NEW GENERATION; REMOVE OLD GENERATION"},
        {"a committed generation",
         u"CREATE NEW GENERATION TABLE Cat (FIELD ID REF SELF, FIELD Code NUMERIC(9,0)); COMMIT NEW GENERATION",
         u"REMOVE OLD GENERATION"},
    };
    for (const auto& c : cases) {
        Database target;
        target.run(cat_schema);
        target.run(c.before);
        try {
            target.restore(bytes);
            // Reached only when nothing was thrown; without it a restore that went through would
            // pass unnoticed.
            ADD_FAILURE() << c.what << ": restored";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.messageId(), 487) << c.what;
        }
        // A refused restore must not have taken anything the generations need, so the remaining
        // statements have to run as if it had not been tried.
        EXPECT_NO_THROW(target.run(c.finish)) << c.what;
        ASSERT_TRUE(target.schema()->tableByName(u"Cat")) << c.what;
        EXPECT_EQ(target.schema()->tableByName(u"Cat")->fields().size(), 2u) << c.what;
        EXPECT_TRUE(target.exists(u"_Cat")) << c.what;
    }
}

TEST(DataBaseDump, TenThousandRowsAndTheirIndexesMoveToAFreshDatabase) {
    Database source;
    fill(source, 2000);
    int64_t total = 0;
    for (const auto& table : physical_tables) total += source.count(table);
    // 2,000 documents, 4,000 lines, 3,000 parts and 1,000 rows of Cat. The test stops if the sum
    // is off, since the comparisons below would then cover another set than intended.
    ASSERT_EQ(total, 10000);
    const std::string dumped = source.dump();

    Database target;
    target.restore(dumped);
    for (const auto& table : physical_tables) {
        EXPECT_EQ(target.count(table), source.count(table)) << core::to_utf8(table);
        EXPECT_EQ(target.indexes(table), source.indexes(table)) << core::to_utf8(table);
        // Two empty lists would be equal as well, so this makes sure there were indexes to
        // compare.
        EXPECT_FALSE(target.indexes(table).empty());
    }
    // The same schema and the same rows, value for value and in the same order.
    EXPECT_EQ(target.dump(), dumped);
    // Stops the test when Doc is absent, because the next check calls through the pointer.
    ASSERT_NE(target.schema()->tableByName(u"Doc"), nullptr);
    EXPECT_NE(target.schema()->tableByName(u"Doc")->tableByName(u"Lines")->tableByName(u"Parts"), nullptr);
    // The restored database takes statements.
    target.run(u"CREATE TABLE More (FIELD ID REF SELF)");
    EXPECT_TRUE(target.exists(u"_More"));
}

// Replaces the first `from` in `text` by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // A text that is not found counts as a failure: the dump would come back unchanged, and a case
    // meant to be damaged would restore.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(DataBaseDump, ADamagedDumpLeavesTheTargetAsItWas) {
    // Without binary columns the dump is a plain text that can be edited.
    Database source;
    source.run(
        u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD Num STRING(10), FIELD Total NUMERIC(15,2), "
        u"INDEX ByNum (Num), TABLE Lines (FIELD LineID REF SELF, FIELD Qty NUMERIC(10,2), "
        u"TABLE Parts (FIELD Code STRING(8))))");
    source.run(cat_schema);
    auto schema = source.schema();
    IDBTable* doc = schema->tableByName(u"Doc");
    // Makes a filler bound to one table number. The number is captured by value, because the
    // filler is used after the call that made it has returned.
    auto put = [](int table) {
        return [table](RecordBuffer& b, int row, int, int32_t code) { put_value(b, row, code, id_of(table, row)); };
    };
    source.insert(u"_Doc", doc, 40, put(1));
    source.insert(u"_Doc_Lines", doc->tableByName(u"Lines"), 40, put(2));
    // The table number is that of Lines, so part n carries the key of line n as its owner.
    source.insert(u"_Doc_Lines_Parts", doc->tableByName(u"Lines")->tableByName(u"Parts"), 40, put(2));
    source.insert(u"_Cat", schema->tableByName(u"Cat"), 40, put(3));
    const std::string good = source.dump();
    // The cases below cut and edit the dump as text, so the marker of a binary part must not occur
    // in it. The test stops here otherwise, as the edits would prove nothing.
    ASSERT_EQ(good.find("\xFF"
                        "K5BLOB"),
              std::string::npos);

    struct Case {
        const char* what;
        std::string bytes;
    };
    // The damage sits at different depths. Bad names are refused before anything changes, while a
    // bad value, missing rows or a cut near the end are met later, so the target has to come back
    // from half-done work too.
    const Case cases[] = {
        {"cut in the rows", good.substr(0, good.size() * 2 / 3)},
        {"cut before the last brace", good.substr(0, good.size() - 1)},
        {"a field name that is no identifier", replaced(good, "\"Num\"", "\"N;m\"")},
        {"a table name that is no identifier", replaced(good, "\"Cat\"", "\"C t\"")},
        {"a number that is no number", replaced(good, "1.25}", "1.2x}")},
        // Read only when the earlier tables are in: the engine refuses the value.
        {"a string longer than its column", replaced(good, "\"N39       \"", "\"N39 is far too long\"")},
        {"rows missing", replaced(good, "}}}", "}}")},
        {"nothing", ""},
    };

    Database target;
    // The target differs from the dump in shape and size: its Doc has more fields, and it holds 20
    // documents where the dump has 40. Anything left over from a failed restore would therefore
    // show in its dump.
    fill(target, 20);
    const std::string before = target.dump();
    for (const Case& c : cases) {
        // The same target goes through all the cases, so each one also starts from what the
        // failure before it left.
        EXPECT_THROW(target.restore(c.bytes), core::Exception) << c.what;
        EXPECT_EQ(target.dump(), before) << c.what;
        // The two are the owner index and ByCode. A restore drops and rebuilds ByCode around the
        // loading of rows, so the engine itself is asked whether both are there.
        EXPECT_EQ(target.indexes(u"_Doc_Lines_Parts").size(), 2u) << c.what;
    }
    // Still the same component and database: a good dump restores.
    target.restore(good);
    EXPECT_EQ(target.dump(), good);
    // Forty rows come from the dump; the ten that the target had before are gone.
    EXPECT_EQ(target.count(u"_Cat"), 40);
}

// A restore while the generations of a restructuring are not settled (a new generation being
// built, or an old one kept after its commit) is refused with message 487: it would leave the
// generations without their schemas. The database keeps its rows and its generations.
TEST(DataBaseDump, ARestoreWhileGenerationsAreUnsettledIsRefusedAndChangesNothing) {
    Database source;
    // Three documents here against 20 in the target, so a restore that went through would change
    // the counts.
    fill(source, 3);
    const std::string good = source.dump();
    const struct {
        const char* name;
        const char16_t* statements;
    } cases[] = {
        {"a new generation built",
         u"CREATE NEW GENERATION TABLE Cat (FIELD ID REF SELF, FIELD Name STRING(40) VARYING)"},
        {"an old generation kept",
         u"CREATE NEW GENERATION TABLE Cat (FIELD ID REF SELF, FIELD Name STRING(40) VARYING); COMMIT NEW GENERATION"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Database target;
        fill(target, 20);
        target.run(c.statements);
        // Counted after the statements have run, so the comparison is with the state that the
        // restore meets.
        const int64_t docs = target.count(u"_Doc");
        const int64_t cats = target.count(u"_Cat");
        try {
            target.restore(good);
            ADD_FAILURE() << "restored";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.messageId(), 487) << "not allowed while the generations are not settled";
        }
        // A count that failed both times would give -1 twice and compare equal; the known number
        // rules that out.
        EXPECT_EQ(docs, 20);
        EXPECT_EQ(target.count(u"_Doc"), docs);
        EXPECT_EQ(target.count(u"_Cat"), cats);
        // One check serves both cases, which leave the database at different stages, so either
        // table is accepted.
        EXPECT_TRUE(target.exists(u"_CatOG") || target.exists(u"_CatNG")) << "the generations are kept";
    }
}

TEST(DataBaseDump, BadNamesAreRefusedBeforeAnythingChanges) {
    Database source;
    source.run(cat_schema);
    source.run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD Num STRING(10))");
    const std::string good = source.dump();

    // A recording connection takes the place of the file engine, because what matters here is
    // which calls were not made.
    auto engine = korvane::testing::RecordingEngineConnection::create();
    auto empty = DBSchema::create();
    engine->writeStoredObject(u"DBSchema", empty.get());
    core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
    core::InterfacePtr<DataBaseImpl> db{new DataBaseImpl()};
    db->setStatementSide(std::make_unique<SqlStatementSide>(*db, manager.get()));
    db->attach(engine.get(), nullptr);
    // The message tells which kind of name was refused: 162 for a table, 163 for a field and 164
    // for an index.
    const struct {
        const char* from;
        const char* to;
        int32_t message;
    } cases[] = {
        {"\"Cat\"", "\"C;t\"", 162},
        {"\"Doc\"", "\"#Doc\"", 162},
        {"\"Num\"", "\"Nu m\"", 163},
        {"\"ByName\"", "\"By)Name\"", 164},
    };
    for (const auto& c : cases) {
        // Drops the calls of the set-up and of the case before. The set-up stores a schema with
        // writeStoredObject, which alone would fail the check at the end of the loop.
        engine->calls.clear();
        const std::string text = replaced(good, c.from, c.to);
        auto file = core::create_memory_file();
        file->write(text.data(), static_cast<uint32_t>(text.size()));
        file->seek(0, core::seek_begin);
        auto storage = core::open_in_persistence_storage(file.get());
        try {
            db->load(storage.get());
            ADD_FAILURE() << c.to << " accepted";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.messageId(), c.message) << c.to;
        } catch (const core::Exception& e) {
            // Refused, but not by the check of names: another kind of error means the dump failed
            // for the wrong reason, so its text is reported as a failure.
            ADD_FAILURE() << c.to << ": " << core::to_utf8(e.text());
        }
        // Beginning a transaction is on the list beside the changes themselves, so the names have
        // to be checked before the restore opens one.
        EXPECT_TRUE(
            engine->callsOf({u"beginTransaction", u"dropTable", u"writeStoredObject", u"createTable", u"loadTableData"})
                .empty())
            << c.to;
    }
}

// A recording connection that passes over the rows of each table it is asked to load.
// An index named failingIndex is refused once rows were loaded.
class RowSkippingConnection final : public korvane::testing::RecordingEngineConnection {
public:
    // The rows of a table are one item in the stream. Stepping over it leaves the stream where the
    // component expects the next part of the dump.
    void loadTableData(core::IInPersistenceStorage* storage, int32_t options, const std::vector<int32_t>& kinds,
                       const core::wstring& tableName) override {
        RecordingEngineConnection::loadTableData(storage, options, kinds, tableName);
        storage->stream().skipItem();
        // Lets createIndex tell the two rounds apart, as the CREATE batch and the rebuild after
        // the rows ask for the same index names. It is not set back, so a connection with a
        // failing index serves one restore.
        loaded = true;
    }
    void createIndex(const core::wstring& indexName, const core::wstring& tableName, int32_t flags,
                     const std::vector<core::wstring>& columns) override {
        // Recorded before the refusal, so the refused index stands as the last one in the list of
        // calls.
        RecordingEngineConnection::createIndex(indexName, tableName, flags, columns);
        if (loaded && indexName == failingIndex) throw DataBaseException(db_error_engine, u"cannot index");
    }
    core::wstring failingIndex;
    bool loaded = false;
};

// A database component over a RowSkippingConnection whose stored schema is empty.
struct RecordedComponent {
    // The connection and the manager are declared before the component, so they are destroyed
    // after it; the component is given raw pointers to both.
    core::InterfacePtr<RowSkippingConnection> engine{new RowSkippingConnection()};
    core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
    core::InterfacePtr<DataBaseImpl> db{new DataBaseImpl()};

    // The same preparation as for the real engine: an empty schema is stored and the statement
    // side set before the component is attached. These calls are recorded as well, which is why
    // the tests clear the list before they load.
    RecordedComponent() {
        auto empty = DBSchema::create();
        engine->writeStoredObject(u"DBSchema", empty.get());
        db->setStatementSide(std::make_unique<SqlStatementSide>(*db, manager.get()));
        db->attach(engine.get(), nullptr);
    }
    // Members are destroyed after this body, so the component detaches while its connection is
    // still alive.
    ~RecordedComponent() { db->detach(); }
    // Restores the dump of these bytes.
    void load(const std::string& bytes) {
        auto file = core::create_memory_file();
        file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        file->seek(0, core::seek_begin);
        auto storage = core::open_in_persistence_storage(file.get());
        db->load(storage.get());
    }
};

TEST(DataBaseDump, RestoredTablesGetTheirIndexesOnceAfterTheirRows) {
    Database source;
    fill(source, 3);
    const std::string dumped = source.dump();

    RecordedComponent target;
    const auto& engine = target.engine;
    engine->calls.clear();
    target.load(dumped);

    // CREATE makes the indexes; binding drops all but the owner index of each nested table, the
    // rows come in, and releasing the table map builds them again before the commit.
    EXPECT_EQ(engine->callsOf({u"dropIndex", u"loadTableData", u"createIndex", u"commitTransaction"}),
              (std::vector<core::wstring>{
                  u"createIndex(_Doc_ByNum_S, _Doc, 0, _Num)",
                  u"createIndex(_IntKeyInd, _Doc_Lines, 3, _Doc_IDRRef, _KeyField)",
                  u"createIndex(_Doc_Lines_ByQty_N, _Doc_Lines, 0, _Qty)",
                  u"createIndex(_IntKeyInd, _Doc_Lines_Parts, 3, _Lines_LineIDRRef, _KeyField)",
                  u"createIndex(_Doc_Lines_Parts_ByCode_S, _Doc_Lines_Parts, 0, _Code)",
                  u"createIndex(_Cat_ByName_S, _Cat, 0, _Name)",
                  // The CREATE batch's own transaction (its write lock), inside the restore's.
                  u"commitTransaction()",
                  u"dropIndex(_Doc, _Doc_ByNum_S)",
                  u"dropIndex(_Doc_Lines, _Doc_Lines_ByQty_N)",
                  u"dropIndex(_Doc_Lines_Parts, _Doc_Lines_Parts_ByCode_S)",
                  u"dropIndex(_Cat, _Cat_ByName_S)",
                  u"loadTableData(_Doc, 1)",
                  u"loadTableData(_Doc_Lines, 1)",
                  u"loadTableData(_Cat, 1)",
                  u"loadTableData(_Doc_Lines_Parts, 1)",
                  u"createIndex(_Cat_ByName_S, _Cat, 0, _Name)",
                  u"createIndex(_Doc_ByNum_S, _Doc, 0, _Num)",
                  u"createIndex(_Doc_Lines_ByQty_N, _Doc_Lines, 0, _Qty)",
                  u"createIndex(_Doc_Lines_Parts_ByCode_S, _Doc_Lines_Parts, 0, _Code)",
                  u"commitTransaction()",
              }));

    // A restore that fails after the binding builds nothing: the rolled-back tables are gone.
    engine->calls.clear();
    // Only the closing brace is missing, so the rows of every table have been passed before the
    // error comes, well after the indexes were dropped.
    EXPECT_THROW(target.load(dumped.substr(0, dumped.size() - 1)), core::Exception);
    const auto afterFailure = engine->callsOf({u"createIndex", u"rollbackTransaction"});
    // Stops the test before the last element of an empty list is taken.
    ASSERT_FALSE(afterFailure.empty());
    EXPECT_EQ(afterFailure.back(), u"rollbackTransaction()");
    EXPECT_EQ(std::count(afterFailure.begin(), afterFailure.end(), u"createIndex(_Cat_ByName_S, _Cat, 0, _Name)"), 1)
        << "only the CREATE's own index, none after the rollback";
}

// The indexes of the restored tables are built in order until the engine refuses one: that
// error ends the restore, and no index after it is asked for.
TEST(DataBaseDump, AnIndexTheEngineRefusesEndsTheRestoreThere) {
    Database source;
    fill(source, 3);
    const std::string dumped = source.dump();
    // The expected calls include the refused index itself, because the connection records it
    // before it throws.
    const struct {
        const char16_t* failing;
        std::vector<core::wstring> built;
    } cases[] = {
        {u"_Cat_ByName_S", {u"createIndex(_Cat_ByName_S, _Cat, 0, _Name)"}},
        {u"_Doc_Lines_ByQty_N",
         {u"createIndex(_Cat_ByName_S, _Cat, 0, _Name)", u"createIndex(_Doc_ByNum_S, _Doc, 0, _Num)",
          u"createIndex(_Doc_Lines_ByQty_N, _Doc_Lines, 0, _Qty)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.failing));
        RecordedComponent target;
        const auto& engine = target.engine;
        // Set before the load, yet the CREATE of the same index passes: the connection refuses it
        // only once rows have been loaded.
        engine->failingIndex = c.failing;
        engine->calls.clear();
        EXPECT_THROW(target.load(dumped), DataBaseException);
        std::vector<core::wstring> afterRows;
        bool rows = false;
        for (const auto& call : engine->callsOf({u"loadTableData", u"createIndex"})) {
            // A search from the back that starts at position 0 can match only there, so this tests
            // for a prefix. Each load empties the list, which leaves the index calls made after
            // the last load; those of the CREATE batch come before the first and are passed over.
            if (call.rfind(u"loadTableData", 0) == 0) {
                rows = true;
                afterRows.clear();
            } else if (rows) {
                afterRows.push_back(call);
            }
        }
        EXPECT_EQ(afterRows, c.built);
    }
}

// A table dropped while other tables refer to it leaves their references to a table that is gone;
// the dump of that database restores whole: the same schema, references included, and every row.
TEST(DataBaseDump, ReferencesToADroppedTableRestore) {
    struct Case {
        const char* name;
        const char16_t* schema;
        const char16_t* fill;
        const char16_t* drop;
        const char16_t* after = nullptr;  // run once the tables are dropped
    };
    // The numbers after REF are given in the text, so a case can choose whether the dropped table
    // has the highest one. In the last case the dropped Goods_Lines was stored as _Goods_Lines,
    // the same physical name that Lines inside the later Goods takes.
    const Case cases[] = {
        {"a field of a table",
         u"CREATE (TABLE Colours REF 1 (FIELD ID REF SELF, FIELD N NUMERIC(5,0)), "
         u"TABLE Goods REF 2 (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD Colour REF(Colours)))",
         u"INSERT INTO Goods (N, Colour) VALUES (SELECT C.N, C.ID FROM Colours C)", u"DROP TABLE Colours"},
        {"a field of a nested table and a composite field",
         u"CREATE (TABLE Colours REF 1 (FIELD ID REF SELF, FIELD N NUMERIC(5,0)), "
         u"TABLE Sizes REF 2 (FIELD ID REF SELF), "
         u"TABLE Goods REF 3 (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD Pick (NUMERIC(5,0), REF(Sizes)), "
         u"TABLE Lines (FIELD Shade REF(Colours))))",
         u"INSERT INTO Goods (N, Pick, Lines.(Shade)) VALUES ((1, 7, ()), (2, 8, ()))",
         u"DROP (TABLE Colours, TABLE Sizes)"},
        {"the table of the highest number dropped",
         u"CREATE (TABLE Goods REF 1 (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD Colour REF(Colours)), "
         u"TABLE Colours REF 2 (FIELD ID REF SELF, FIELD N NUMERIC(5,0)))",
         u"INSERT INTO Goods (N, Colour) VALUES (SELECT C.N, C.ID FROM Colours C)", u"DROP TABLE Colours"},
        {"a dropped table whose name is the stored name of a nested table made later",
         u"CREATE (TABLE Colours REF 1 (FIELD ID REF SELF, FIELD N NUMERIC(5,0)), "
         u"TABLE Goods_Lines REF 2 (FIELD ID REF SELF, FIELD N NUMERIC(5,0)), "
         u"TABLE Orders REF 3 (FIELD ID REF SELF, FIELD Line REF(Goods_Lines), FIELD Colour REF(Colours)))",
         u"INSERT INTO Goods_Lines (N) VALUES ((1), (2)); "
         u"INSERT INTO Orders (Line, Colour) VALUES (SELECT L.ID, C.ID FROM Goods_Lines L, Colours C)",
         u"DROP (TABLE Colours, TABLE Goods_Lines)",
         u"CREATE TABLE Goods REF 4 (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD Placed REF(Orders))); "
         u"INSERT INTO Goods (N, Lines.(Placed)) VALUES ((1, ()), (2, ()))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database source;
        source.run(c.schema);
        // Runs before the fill of the case, because several of them select from Colours and would
        // insert nothing from an empty table.
        source.run(u"INSERT INTO Colours (N) VALUES ((1), (2), (3))");
        source.run(c.fill);
        source.run(c.drop);
        if (c.after != nullptr) source.run(c.after);
        // Goods has three rows where it is filled from the three colours and two in the other
        // cases. With no rows, the comparison of counts further down would prove little.
        ASSERT_GE(source.count(u"_Goods"), 2);
        // Source and target hold separate schema objects, so they are compared by their text,
        // which carries the references to the dropped tables too.
        const core::wstring schemaText = writeSchemaText(source.schema().get());
        const std::string dumped = source.dump();

        Database target;
        // A table of the target's own, which has to be gone once the restore has replaced
        // everything.
        target.run(u"CREATE TABLE Other (FIELD ID REF SELF)");
        ASSERT_NO_THROW(target.restore(dumped));
        EXPECT_EQ(writeSchemaText(target.schema().get()), schemaText);
        EXPECT_EQ(target.count(u"_Goods"), source.count(u"_Goods"));
        EXPECT_FALSE(target.exists(u"_Colours"));
        EXPECT_FALSE(target.exists(u"_Other"));
        // References to a table that is gone must leave no table behind in the engine, neither
        // under the dropped name nor under this one.
        EXPECT_FALSE(target.exists(u"_GoneTable1"));
        // The restored database dumps the same, and restores again.
        EXPECT_EQ(target.dump(), dumped);
        Database again;
        // The bytes come from the target and not from the source, so this checks what a restored
        // database writes and not only what it reads.
        ASSERT_NO_THROW(again.restore(target.dump()));
        EXPECT_EQ(writeSchemaText(again.schema().get()), schemaText);
    }
}

}  // namespace
