// The keyset cursor opened through the database component, its pages translated and run by the
// component's statement side on the real file engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "dataaccess/file_engine_storage.h"
#include "dataaccess/keyset_cursor.h"
#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "fakes/marked_messages.h"
#include "platform/core/class_record.h"
#include "platform/core/locale.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "platform/engine/interfaces.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"
#include "schema/record_buffer.h"

using namespace korvane;

namespace {

// Runs keyset cursors through the whole component over a database file in a temporary directory.
// SetUp registers the cursor class, opens the engine, puts the storage on it, stores an empty
// schema, attaches the component and creates Goods by a statement. The tests then write rows
// straight into the storage, open a cursor by its statement text and read pages from it. TearDown
// takes the same chain apart from the component down to the directory.
class ComponentCursor : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = core::SCOM_Process::create();
        core::set_current_process(process_.get());
        // Built once for the whole test run, while each test registers it with a process of its
        // own.
        static const core::SCOM_ClassRecord record =
            core::make_class_record(CLSID_KeysetCursor, &core::create_instance<KeysetCursor>);
        ASSERT_EQ(process_->registerClass(record), core::S_OK);

        std::string pattern = (std::filesystem::temp_directory_path() / "k5cursor-XXXXXX").string();
        // mkdtemp writes the real name over the X characters in place, so the pattern must be a
        // writable string, and it is copied to dir_ only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        engine_ = lodrix::create_database();
        engine_->create(core::from_utf8((dir_ / "Z7k5.z7d").string()), core::Locale("ru_RU"));
        storage_ = FileEngineStorage::create();
        storage_->setEngineConnection(engine_.get());
        auto empty = DBSchema::create();
        storage_->writeStoredObject(u"DBSchema", empty.get());
        // The statement side is in place before attach, and it shares the structure manager that
        // the fixture holds.
        db_->setStatementSide(std::make_unique<SqlStatementSide>(*db_, manager_.get()));
        ASSERT_EQ(db_->attach(storage_.get(), nullptr), 0);
        core::InterfacePtr<IRecordReader> ignored;
        // Goods is created by a statement, so the component makes the stored table too; insert()
        // relies on its names there, _Goods with _IDRRef and _A.
        db_->executeString(ignored, u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD A NUMERIC(10,0))");
    }
    // The order matters: the component lets go of the storage before the engine is closed, and the
    // file is closed before its directory is removed. The error code overload keeps a failed
    // removal from throwing out of the teardown.
    void TearDown() override {
        db_->detach();
        db_ = nullptr;
        storage_ = nullptr;
        engine_->close();
        engine_ = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        core::set_current_process(nullptr);
    }

    // Rows with A = i / group and ids in an order unrelated to A.
    void insert(int count, int group) {
        auto rows = RecordBuffer::create();
        rows->begin({u"_IDRRef", u"_A"});
        for (int i = 0; i < count; ++i) {
            uint8_t id[16] = {};
            // Unsigned multiplication by an odd number wraps without two counters meeting, so the
            // first four bytes alone make every id distinct. Stored high byte first, i = 1 gives
            // 9E3779B1 and i = 2 gives 3C6EF362, so the second row's id sorts before the first's.
            const uint32_t mixed = static_cast<uint32_t>(i) * 2654435761u;
            for (int b = 0; b < 4; ++b) id[b] = static_cast<uint8_t>(mixed >> (24 - 8 * b));
            id[15] = static_cast<uint8_t>(i);
            rows->putBinary(id);
            // The division is whole: with group 37 the rows 0 to 36 all get 0, and with group 1
            // every row has its own A. The values go in the order of the columns named in begin().
            rows->putNumeric(core::Numeric(static_cast<int64_t>(i / group)));
            rows->endRow();
        }
        rows->reset();
        storage_->beginTransaction();
        storage_->insertRecords(u"_Goods", rows.get(), true, {});
        storage_->commitTransaction();
    }

    // Declared first and so destroyed last, after the other members have released their objects.
    core::InterfacePtr<core::SCOM_Process> process_;
    std::filesystem::path dir_;
    core::InterfacePtr<lodrix::IDatabase> engine_;
    core::InterfacePtr<FileEngineStorage> storage_;
    core::InterfacePtr<DBStructureManager> manager_{new DBStructureManager()};
    core::InterfacePtr<DataBaseImpl> db_{new DataBaseImpl()};
};

TEST_F(ComponentCursor, PagingForwardWithTiedKeysReturnsEveryRowOnce) {
    // Row 99, the last of the first page, has A = 99 / 37 = 2, and that group runs to row 110. The
    // next page must therefore start inside the group, which A alone could not express; the
    // selected ID tells the tied rows apart.
    insert(10000, 37);
    core::InterfacePtr<IKeysetCursor> cursor;
    db_->openCursor(cursor, u"SELECT Goods.A, Goods.ID FROM Goods", {{0, 0}});
    ASSERT_TRUE(cursor);

    std::set<std::string> seen;  // the ids as byte strings
    int rows = 0;
    int64_t previous = -1;
    core::InterfacePtr<IRecordReader> page;
    // A fetch that finds no more rows leaves page null, and that ends the loop.
    for (cursor->fetchFirst(page, 100); page; cursor->fetchNext(page, 100)) {
        page->reset();
        while (page->next()) {
            ++rows;
            TableRecordRef ref;
            ASSERT_TRUE(page->getReference(1, ref));
            seen.emplace(ref.recordId, ref.recordId + 16);
            core::Numeric n;
            ASSERT_TRUE(page->getNumeric(0, n));
            // Ties are allowed, so only a step backwards fails; the starting -1 lies below the
            // smallest A, which is 0.
            EXPECT_LE(previous, n.toInt64());
            previous = n.toInt64();
        }
        // Fatal on purpose: a cursor that kept returning the same page would otherwise never let
        // the loop end.
        ASSERT_LE(rows, 10000) << "a row came back twice";
    }
    EXPECT_EQ(rows, 10000);
    // The row count alone would miss one row repeated and another lost; the set of ids shows that
    // all of them differ.
    EXPECT_EQ(seen.size(), 10000u);
}

TEST_F(ComponentCursor, LastPageAndPreviousPage) {
    insert(10, 1);
    core::InterfacePtr<IKeysetCursor> cursor;
    // The condition holds for every row, so it removes nothing but makes the cursor join its page
    // predicate to a condition of the statement.
    db_->openCursor(cursor, u"SELECT Goods.A FROM Goods WHERE Goods.A >= 0", {{0, 0}});
    auto values = [](IRecordReader* page) {
        std::vector<int64_t> out;
        // A null page gives an empty list. The reader is not rewound, so each page can be read
        // this way once.
        while (page != nullptr && page->next()) {
            core::Numeric n;
            page->getNumeric(0, n);
            out.push_back(n.toInt64());
        }
        return out;
    };
    core::InterfacePtr<IRecordReader> page;
    cursor->fetchLast(page, 3);
    EXPECT_EQ(values(page.get()), (std::vector<int64_t>{7, 8, 9}));
    cursor->fetchPrevious(page, 3);
    EXPECT_EQ(values(page.get()), (std::vector<int64_t>{4, 5, 6}));
    // Only four rows lie before 4, so a request for five brings a short page, and the request
    // after it brings none.
    cursor->fetchPrevious(page, 5);
    EXPECT_EQ(values(page.get()), (std::vector<int64_t>{0, 1, 2, 3}));
    cursor->fetchPrevious(page, 5);
    EXPECT_FALSE(page);
}

// A cursor reads its statement's tables by name at each page: when a rename chain gives the name
// to another table, the next page is refused with message 545 rather than served from that table;
// renaming a table the statement does not name changes nothing.
TEST_F(ComponentCursor, ARenameChainGivingTheNameToAnotherTableEndsTheCursor) {
    insert(10, 1);
    core::InterfacePtr<IRecordReader> ignored;
    // Cc holds 100 to 104 and Goods 0 to 9, so the values alone show which table a page was read
    // from.
    for (const char16_t* text :
         {u"CREATE TABLE Cc (FIELD ID REF SELF, FIELD A NUMERIC(10,0))",
          u"INSERT INTO Cc (A) VALUES ((100), (101), (102), (103), (104))", u"CREATE TABLE Other (FIELD ID REF SELF)"})
        db_->executeString(ignored, text);
    auto values = [](IRecordReader* page) {
        std::vector<int64_t> out;
        while (page != nullptr && page->next()) {
            core::Numeric n;
            page->getNumeric(0, n);
            out.push_back(n.toInt64());
        }
        return out;
    };
    core::InterfacePtr<IKeysetCursor> cursor;
    db_->openCursor(cursor, u"SELECT Goods.A FROM Goods", {{0, 0}});
    core::InterfacePtr<IRecordReader> page;
    cursor->fetchFirst(page, 3);
    EXPECT_EQ(values(page.get()), (std::vector<int64_t>{0, 1, 2}));

    db_->executeString(ignored, u"RENAME TABLE Other TO Another");
    cursor->fetchNext(page, 3);
    EXPECT_EQ(values(page.get()), (std::vector<int64_t>{3, 4, 5}));

    // Both renames are in one statement: Goods becomes Items, which frees the name for Cc. The
    // open cursor's text would now find Cc's rows.
    db_->executeString(ignored, u"RENAME (TABLE Goods TO Items, TABLE Cc TO Goods)");
    // Stays 0 if the fetch throws nothing, so a page that is served fails the comparison with 545.
    int32_t message = 0;
    try {
        cursor->fetchNext(page, 3);
    } catch (const DataBaseException& e) {
        message = e.messageId();
    }
    EXPECT_EQ(message, 545);
    // A cursor opened now reads the table that has the name now.
    db_->openCursor(cursor, u"SELECT Goods.A FROM Goods", {{0, 0}});
    cursor->fetchFirst(page, 2);
    EXPECT_EQ(values(page.get()), (std::vector<int64_t>{100, 101}));
}

// A table named only in a comment of the statement is none of the cursor's: a rename chain that
// gives its name to another table leaves the cursor's pages as they were.
TEST_F(ComponentCursor, ATableNamedOnlyInACommentMayBeRenamed) {
    insert(6, 1);
    core::InterfacePtr<IRecordReader> ignored;
    for (const char16_t* text : {u"CREATE TABLE Other (FIELD ID REF SELF)", u"CREATE TABLE Cc (FIELD ID REF SELF)"})
        db_->executeString(ignored, text);
    core::InterfacePtr<IKeysetCursor> cursor;
    // The line break ends the comment, so FROM is still part of the statement; the name Other
    // occurs in the comment alone.
    db_->openCursor(cursor, u"SELECT Goods.A -- the amounts, not Other's\nFROM Goods", {{0, 0}});
    core::InterfacePtr<IRecordReader> page;
    cursor->fetchFirst(page, 3);
    // The same kind of chain that ends the cursor in the test before, here on a name the statement
    // does not read.
    db_->executeString(ignored, u"RENAME (TABLE Other TO Gone, TABLE Cc TO Other)");
    std::vector<int64_t> read;
    try {
        cursor->fetchNext(page, 3);
        while (page && page->next()) {
            core::Numeric n;
            page->getNumeric(0, n);
            read.push_back(n.toInt64());
        }
    } catch (const DataBaseException& e) {
        // Caught to report the message number; the list then stays empty and the last check fails
        // as well.
        ADD_FAILURE() << "refused: " << e.messageId();
    }
    EXPECT_EQ(read, (std::vector<int64_t>{3, 4, 5}));
}

}  // namespace
