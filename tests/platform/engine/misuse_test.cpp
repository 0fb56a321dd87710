// Wrong calls get the engine's error codes and never break the file: closed databases, objects of
// other tables, wrong value kinds, binders that fail half-way.
#include <gtest/gtest.h>

#include <functional>

#include "engine_test_support.h"

namespace lodrix {
namespace {

using test::error_code;

// Makes wrong calls on a real database file and checks the error code of each, and that refused
// records leave the table empty. SetUp gives every test a new file with tables T and U, an index
// on T and a cursor over T. Records go in through post, which installs a binder on that shared
// cursor, adds a record and returns the code raised, or -1 on success. Later tests use objects of
// the wrong table, then objects whose database was closed or whose table was dropped.
class MisuseTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = test::create_file(dir.file("m.z7d"));
        // The cases address these columns by position, 0 to 3, and none of them accepts NULL.
        table = test::make_table(db.get(),
                                 u"T (N NUMERIC(5,1), S NVARCHAR(3), B BINARY(2), D DATETIME) "
                                 u"OPTIONS (RECORDLOCK ON)");
        other = test::make_table(db.get(), u"U (N NUMERIC(5,1))");
        table->createIndex(index, u"ByN (N)");
        table->openCursor(cursor);
    }
    int post(std::function<void(IRecordExchange*)> f) {
        // The function is copied into the binder because the cursor may call it after post has
        // returned. It runs only when values go to the record, so reading a record back does not
        // repeat the wrong call.
        cursor->setBinder(test::row_binder([f](IRecordExchange* e, bool toRecord) {
                              if (toRecord) f(e);
                          }).get());
        return error_code([&] {
            cursor->addNew();
            cursor->post(nullptr);
        });
    }

    // Declared first and so destroyed last: the folder is removed only after the fixture's
    // references to the database objects are gone.
    test::TempDir dir;
    core::InterfacePtr<IDatabase> db;
    core::InterfacePtr<ITable> table;
    core::InterfacePtr<ITable> other;
    core::InterfacePtr<IIndex> index;
    core::InterfacePtr<ICursor> cursor;
};

TEST_F(MisuseTest, ValuesOfTheWrongKindOrSizeAreRefusedAndNothingIsStored) {
    struct Case {
        const char* what;
        std::function<void(IRecordExchange*)> write;
        int code;
    };
    // Data that does not fit its column gives error_bad_value; a call that is wrong in itself,
    // such as a missing column or a key call on a record, gives error_bad_usage. NUMERIC(5,1)
    // leaves four digits before the point, so 100000 is too large. An exception from the binder
    // keeps its own code.
    const Case cases[] = {
        {"string into NUMERIC that is no number",
         [](IRecordExchange* e) {
             core::wstring s = u"x";
             e->string(0, s, nullptr);
         },
         error_bad_value},
        {"number too large",
         [](IRecordExchange* e) {
             int32_t v = 100000;
             e->int32(0, v, nullptr);
         },
         error_bad_value},
        {"string too long",
         [](IRecordExchange* e) {
             core::wstring s = u"abcd";
             e->string(1, s, nullptr);
         },
         error_bad_value},
        {"bytes too long",
         [](IRecordExchange* e) {
             std::string b = "abc";
             e->bytes(2, b, nullptr);
         },
         error_bad_value},
        {"date into a string",
         [](IRecordExchange* e) {
             core::Date d;
             e->date(1, d, nullptr);
         },
         error_bad_value},
        {"bool into a date",
         [](IRecordExchange* e) {
             bool b = true;
             e->boolean(3, b, nullptr);
         },
         error_bad_value},
        {"no such column",
         [](IRecordExchange* e) {
             int32_t v = 1;
             e->int32(9, v, nullptr);
         },
         error_bad_usage},
        {"negative column",
         [](IRecordExchange* e) {
             int32_t v = 1;
             e->int32(-1, v, nullptr);
         },
         error_bad_usage},
        {"key value into a record", [](IRecordExchange* e) { e->keyInt32(0, 1); }, error_bad_usage},
        {"null into a column without NULL",
         [](IRecordExchange* e) {
             bool n = true;
             int32_t v = 0;
             // Zero would fit the column, so the refusal comes from the null flag alone.
             e->int32(0, v, &n);
         },
         error_bad_value},
        {"content without a file", [](IRecordExchange* e) { e->content(2, nullptr, nullptr); }, error_bad_usage},
        {"binder fails", [](IRecordExchange*) { throw DatabaseException8(error_other, u"binder"); }, error_other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(post(c.write), c.code);
        // Checked after each case, as they all share one table and cursor.
        EXPECT_EQ(table->recordCount(), 0);
    }
    // After all the refusals the same cursor must still store a good record. Columns the binder
    // leaves unwritten are no error, unlike an explicit null.
    EXPECT_EQ(post([](IRecordExchange* e) {
                  int32_t v = 12;
                  e->int32(0, v, nullptr);
              }),
              -1);
    EXPECT_EQ(table->recordCount(), 1);
}

TEST_F(MisuseTest, ObjectsOfAnotherTableAreRefused) {
    core::InterfacePtr<IColumn> foreign;
    // This column has the same name, type and position as N in T, so only its table tells them
    // apart. The index below repeats the name and definition of T's index for the same purpose.
    other->column(foreign, 0);
    EXPECT_EQ(post([&](IRecordExchange* e) {
                  int32_t v = 1;
                  e->int32(foreign.get(), v, nullptr);
              }),
              error_bad_usage);
    core::InterfacePtr<IIndex> otherIndex;
    other->createIndex(otherIndex, u"ByN (N)");
    EXPECT_EQ(error_code([&] { cursor->setOrder(otherIndex.get()); }), error_bad_usage);
    EXPECT_EQ(error_code([&] { table->dropIndex(otherIndex.get()); }), error_bad_usage);
    core::InterfacePtr<IKey> key;
    otherIndex->newKey(key);
    EXPECT_EQ(error_code([&] { cursor->seek(key.get()); }), error_bad_usage);
    EXPECT_EQ(error_code([&] { cursor->setRange(key.get(), true, nullptr, true); }), error_bad_usage);
    // Not wrapped in error_code: a length beyond the index's single column is accepted here and
    // refused only when the key is used, as the seek with length 5 shows. A negative length is
    // refused at once.
    key->setLength(2, 0);
    core::InterfacePtr<IKey> own;
    index->newKey(own);
    own->setLength(0, 3);  // characters of a column that is not a string
    EXPECT_EQ(error_code([&] { cursor->seek(own.get()); }), error_bad_usage);
    own->setLength(5, 0);
    EXPECT_EQ(error_code([&] { cursor->seek(own.get()); }), error_bad_usage);
    EXPECT_EQ(error_code([&] { own->setLength(-1, 0); }), error_bad_usage);
}

TEST_F(MisuseTest, ObjectsOutlivingTheirDatabaseReportItClosed) {
    // Stores a record so that there is something to bookmark and lock before the close.
    EXPECT_EQ(post([](IRecordExchange* e) {
                  int32_t v = 1;
                  e->int32(0, v, nullptr);
              }),
              -1);
    ASSERT_TRUE(cursor->first());
    core::InterfacePtr<IBookmark> mark;
    cursor->bookmark(mark);
    core::InterfacePtr<ILockHandle> handle;
    mark->lock(handle);
    db->close();
    EXPECT_EQ(error_code([&] { table->columnCount(); }), error_not_open);
    EXPECT_EQ(error_code([&] { cursor->first(); }), error_not_open);
    EXPECT_EQ(error_code([&] { index->columnCount(); }), error_not_open);
    // A bookmark answers that it is empty instead of raising error_not_open.
    EXPECT_TRUE(mark->isEmpty());
    handle = nullptr;  // releasing a lock after the close is harmless
    // The test gives up its database reference before the cursor's, so the cursor is released
    // last.
    db = nullptr;
    cursor = nullptr;
}

TEST_F(MisuseTest, ADroppedTableIsReportedByItsObjects) {
    db->dropTable(table.get());
    EXPECT_EQ(error_code([&] { cursor->first(); }), error_not_found);
    // The database is still open, hence error_not_found and not error_not_open; a second drop
    // through the same object gets it too.
    EXPECT_EQ(error_code([&] { db->dropTable(table.get()); }), error_not_found);
}

}  // namespace
}  // namespace lodrix
