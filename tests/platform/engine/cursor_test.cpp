// Cursors over keys and ranges, bookmarks, transactions, and the meaning of stored values.
#include <gtest/gtest.h>

#include <vector>

#include "engine_test_support.h"
#include "platform/core/file.h"

namespace lodrix {
namespace {

using test::error_code;

// A row of the goods table as the program holds it.
struct Goods {
    std::string id;  // 16 bytes
    int32_t line = 0;
    core::wstring name;
    // Handed to the exchange by address: a read sets it, and a post takes it to decide whether the
    // name is stored as NULL.
    bool nameNull = false;
    core::Numeric qty;
};

// The cursor and the row are tied by one binder that works in both directions. A move fills the
// row from the record, and a post fills the record from the row, so the tests position the cursor
// and look at the row, or change the row and post.
class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The locale decides how the name index sorts, which the test of the locale order relies
        // on.
        db = test::create_file(dir.file("goods.z7d"), "ru_RU");
        table = test::make_table(db.get(),
                                 u"_Goods (_IDRRef BINARY(16), _Line NUMERIC(10), _N NVARCHAR(50) NOCASE NULL, "
                                 u"_Qty NUMERIC(38,10)) OPTIONS (RECORDLOCK ON)");
        table->createIndex(byKey, u"ByKey (_IDRRef, _Line)");
        table->createIndex(byName, u"ByName (_N)");
        table->openCursor(cursor);
        cursor->setBinder(test::row_binder([this](IRecordExchange* e, bool toRecord) {
                              // The exchange and the flag must agree on the direction: reading
                              // from the record is the opposite of writing to it.
                              EXPECT_EQ(e->isReading(), !toRecord);
                              e->bytes(0, row.id, nullptr);
                              e->int32(1, row.line, nullptr);
                              // The name is the only column declared NULL, so it is the only one
                              // bound with a null flag.
                              e->string(2, row.name, &row.nameNull);
                              e->numeric(3, row.qty, nullptr);
                          }).get());
    }

    static std::string id(char c) { return std::string(16, c); }

    // The values are put into the row between addNew and post, because post is the step that
    // fetches them through the binder. Afterwards the cursor stands on the new record, so a
    // bookmark can be taken at once.
    void add(const std::string& anId, int32_t line, const core::wstring& name = u"", const char* qty = "0") {
        cursor->addNew();
        row = Goods{anId, line, name, false, core::Numeric::fromAscii(qty)};
        cursor->post(nullptr);
    }

    // Makes a key whose values come from a callable. The callable is asked again when the key is
    // used, so changing a captured variable changes what the next seek looks for; whatever it
    // captures must live as long as the key is in use.
    core::InterfacePtr<IKey> key(IIndex* index, std::function<void(IRecordExchange*)> values) {
        core::InterfacePtr<IKey> k;
        index->newKey(k);
        k->setBinder(test::key_binder(std::move(values)).get());
        return k;
    }

    // (id letter, line) of every record from the cursor's first on.
    std::vector<std::pair<char, int>> walk() {
        std::vector<std::pair<char, int>> out;
        for (bool ok = cursor->first(); ok; ok = cursor->next()) out.emplace_back(row.id[0], row.line);
        return out;
    }

    test::TempDir dir;
    core::InterfacePtr<IDatabase> db;
    core::InterfacePtr<ITable> table;
    core::InterfacePtr<IIndex> byKey;
    core::InterfacePtr<IIndex> byName;
    core::InterfacePtr<ICursor> cursor;
    Goods row;
};

// The records are added out of order, so the sorted walks below can only come from the index.
TEST_F(CursorTest, TwoColumnKeyWithPartialRangesSeekLastBookmarksAndGo) {
    add(id('B'), 2);
    add(id('A'), 3);
    add(id('C'), 1);
    add(id('A'), 1);
    add(id('B'), 1);
    add(id('A'), 2);
    cursor->setOrder(byKey.get());
    using Rows = std::vector<std::pair<char, int>>;
    EXPECT_EQ(walk(), (Rows{{'A', 1}, {'A', 2}, {'A', 3}, {'B', 1}, {'B', 2}, {'C', 1}}));

    // A one-column key bounds the range to every line of one id.
    auto b = key(byKey.get(), [](IRecordExchange* e) { e->keyBytes(0, id('B')); });
    // The first number is how many whole columns of the key count and the second how many leading
    // characters of the column after them; here it is the id alone, so no line has to be supplied.
    b->setLength(1, 0);
    // Using one key for both inclusive ends makes the range an equality: both B lines and nothing
    // else.
    cursor->setRange(b.get(), true, b.get(), true);
    EXPECT_EQ(walk(), (Rows{{'B', 1}, {'B', 2}}));
    ASSERT_TRUE(cursor->last());
    EXPECT_EQ(row.line, 2);
    // The range ends the walk although a C record follows in the index, and the cursor is left
    // without a current record.
    EXPECT_FALSE(cursor->next());
    EXPECT_FALSE(cursor->isValid());

    // Exclusive and open ends.
    cursor->setRange(b.get(), false, nullptr, true);
    EXPECT_EQ(walk(), (Rows{{'C', 1}}));
    cursor->setRange(nullptr, true, b.get(), false);
    EXPECT_EQ(walk(), (Rows{{'A', 1}, {'A', 2}, {'A', 3}}));
    // Two open ends lift the range, so the seeks below work over the whole index.
    cursor->setRange(nullptr, true, nullptr, true);

    // Seek finds the first record equal to the whole key.
    int32_t wanted = 2;
    auto full = key(byKey.get(), [&](IRecordExchange* e) {
        e->keyBytes(0, id('A'));
        e->keyInt32(1, wanted);
    });
    ASSERT_TRUE(cursor->seek(full.get()));
    EXPECT_EQ(row.id[0], 'A');
    EXPECT_EQ(row.line, 2);
    core::InterfacePtr<IBookmark> mark;
    cursor->bookmark(mark);
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(row.line, 3);
    wanted = 9;
    EXPECT_FALSE(cursor->seek(full.get()));
    EXPECT_FALSE(cursor->isValid());
    // A bookmark needs a current record, and the failed seek has just taken it away.
    EXPECT_EQ(error_code([&] { cursor->bookmark(mark); }), error_not_open);

    // A bookmark can bring back a cursor that has lost its place, and the move reloads the row.
    ASSERT_TRUE(cursor->go(mark.get()));
    EXPECT_EQ(row.id[0], 'A');
    EXPECT_EQ(row.line, 2);
    // After the jump, neighbours still follow the chosen index: the record before (A, 2) is (A,
    // 1).
    ASSERT_TRUE(cursor->previous());
    EXPECT_EQ(row.line, 1);
    EXPECT_FALSE(mark->isEmpty());

    ASSERT_TRUE(cursor->go(mark.get()));
    cursor->remove(nullptr);
    // The bookmark was taken before the removal and still notices it: it reports itself empty, and
    // going to it fails without an exception.
    EXPECT_TRUE(mark->isEmpty());
    EXPECT_FALSE(cursor->go(mark.get()));
}

TEST_F(CursorTest, NextAfterARemovalGoesOnFromTheRemovedPlace) {
    for (int i = 1; i <= 4; ++i) add(id('A'), i);
    cursor->setOrder(byKey.get());
    ASSERT_TRUE(cursor->first());
    ASSERT_TRUE(cursor->next());
    cursor->remove(nullptr);
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(row.line, 3);
    EXPECT_EQ(table->recordCount(), 3);
}

TEST_F(CursorTest, PostChangesTheCurrentRecordAndKeepsWhatTheBinderLeaves) {
    add(id('A'), 1, u"first", "1.5");
    ASSERT_TRUE(cursor->first());
    // The row still holds everything that first() loaded, so only the name differs when the whole
    // row is posted back.
    row.name = u"second";
    cursor->post(nullptr);
    EXPECT_EQ(table->recordCount(), 1);
    // Clearing the row makes sure that the values checked next were read from the table and are
    // not left over in memory.
    row = Goods{};
    ASSERT_TRUE(cursor->first());
    EXPECT_EQ(row.name, u"second");
    EXPECT_EQ(row.qty.toAscii(), "1.5");
    // Cancel gives up the new record, and with a single record in the table next() runs off the
    // end. The post then has neither a new nor a current record to write.
    EXPECT_EQ(error_code([&] {
                  cursor->addNew();
                  cursor->cancel();
                  cursor->first();
                  cursor->next();
                  cursor->post(nullptr);
              }),
              error_not_open);
}

TEST_F(CursorTest, RollbackUndoesPostsAndPendingChangesCountsThem) {
    add(id('A'), 1);
    EXPECT_EQ(db->pendingChanges(), 0);
    db->begin();
    add(id('B'), 1);
    add(id('B'), 2);
    ASSERT_TRUE(cursor->first());
    cursor->remove(nullptr);
    // Two additions and one removal make three changes, while the count is 1 + 2 - 1 = 2.
    EXPECT_EQ(db->pendingChanges(), 3);
    EXPECT_EQ(table->recordCount(), 2);
    db->rollback();
    // The rollback clears the counter along with the changes, and only the record added before the
    // transaction remains.
    EXPECT_EQ(db->pendingChanges(), 0);
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(table->recordCount(), 1);

    db->begin();
    add(id('C'), 1);
    EXPECT_TRUE(db->commit());
    EXPECT_EQ(table->recordCount(), 2);
}

// Transactions nest by counting, and a rollback at the inner level dooms the outer one. Work done
// after it is still accepted but is lost as well, and the outer commit answers false instead of
// throwing.
TEST_F(CursorTest, AnInnerRollbackUndoesEverythingAndTheOuterCommitSaysSo) {
    db->begin();
    add(id('A'), 1);
    db->begin();
    add(id('A'), 2);
    db->rollback();
    add(id('A'), 3);
    EXPECT_FALSE(db->commit());
    EXPECT_EQ(table->recordCount(), 0);
    // The failed commit has already ended the transaction, so one more has nothing to close.
    EXPECT_EQ(error_code([&] { db->commit(); }), error_bad_usage);
}

TEST_F(CursorTest, CreatingATableInsideARolledBackTransactionLeavesNoTrace) {
    db->begin();
    test::make_table(db.get(), u"Later (x LOGICAL)");
    db->rollback();
    core::InterfacePtr<ITable> later;
    db->openTable(later, u"Later");
    // A table that does not exist gives an empty pointer and not an error.
    EXPECT_FALSE(later);
}

// The column holds 38 digits with 10 of them after the point, which leaves 28 before it. The first
// two values use all 38, far more than a double or a 64-bit integer can carry.
TEST_F(CursorTest, Numeric38x10RoundTripsDigitForDigit) {
    const char* values[] = {"1234567890123456789012345678.0123456789",
                            "-9999999999999999999999999999.9999999999",
                            "0.0000000001",
                            "-0.5",
                            "0",
                            "42"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        add(id('N'), 1, u"", v);
        core::InterfacePtr<IBookmark> mark;
        cursor->bookmark(mark);
        // The row is emptied first, so the digits compared must come from the stored record.
        row = Goods{};
        ASSERT_TRUE(cursor->go(mark.get()));
        EXPECT_EQ(row.qty.toAscii(), v);
    }
    // A value with more integer digits than the column allows is refused, not cut.
    EXPECT_EQ(error_code([&] { add(id('N'), 1, u"", "12345678901234567890123456789"); }), error_bad_value);
}

// By code point the capital Б would come first and both ё words after я. The expected order
// differs from that in both respects, so it shows that the locale is at work.
TEST_F(CursorTest, NoCaseLookupsAndTheLocaleOrder) {
    const char16_t* names[] = {u"яблоко", u"ёж", u"Банан", u"арбуз", u"ёлка"};
    int line = 0;
    for (const char16_t* n : names) add(id('R'), ++line, n);
    cursor->setOrder(byName.get());
    std::vector<core::wstring> order;
    for (bool ok = cursor->first(); ok; ok = cursor->next()) order.push_back(row.name);
    EXPECT_EQ(order, (std::vector<core::wstring>{u"арбуз", u"Банан", u"ёж", u"ёлка", u"яблоко"}));

    auto upper = key(byName.get(), [](IRecordExchange* e) { e->keyString(0, u"ЁЛКА"); });
    ASSERT_TRUE(cursor->seek(upper.get()));
    EXPECT_EQ(row.name, u"ёлка");
    // Ignoring case does not make ё and е the same letter, so this spelling finds nothing.
    auto other = key(byName.get(), [](IRecordExchange* e) { e->keyString(0, u"ЕЛКА"); });
    EXPECT_FALSE(cursor->seek(other.get()));
}

// The column is not declared NOCASE, yet the range and the seek below both ignore case.
TEST_F(CursorTest, StringKeysRangeCaseInsensitivelyOverTheirFirstCharacters) {
    auto files = test::make_table(db.get(),
                                  u"Config (FileName NVarChar(128), Creation DateTime, Modified DateTime, "
                                  u"Attributes Numeric(5), DataSize Numeric(10), BinaryData image)");
    core::InterfacePtr<IIndex> index;
    files->createIndex(index, u"ByName (FileName)");
    core::InterfacePtr<ICursor> c;
    files->openCursor(c);
    core::wstring name;
    c->setBinder(test::row_binder([&](IRecordExchange* e, bool) { e->string(0, name, nullptr); }).get());
    for (const char16_t* n : {u"abc.txt", u"ABD.txt", u"Abc2", u"b", u"ab"}) {
        c->addNew();
        name = n;
        c->post(nullptr);
    }
    auto prefix = key(index.get(), [](IRecordExchange* e) { e->keyString(0, u"abc"); });
    // No whole column and three characters of the first one: abc.txt and Abc2 match, ABD.txt
    // differs in the third character, and ab is too short.
    prefix->setLength(0, 3);
    c->setRange(prefix.get(), true, prefix.get(), true);
    std::vector<core::wstring> found;
    for (bool ok = c->first(); ok; ok = c->next()) found.push_back(name);
    EXPECT_EQ(found, (std::vector<core::wstring>{u"abc.txt", u"Abc2"}));

    auto exact = key(index.get(), [](IRecordExchange* e) { e->keyString(0, u"ABC.TXT"); });
    ASSERT_TRUE(c->seek(exact.get()));
    EXPECT_EQ(name, u"abc.txt");
}

TEST(Values, DatesOrderAsDatesAndRowVersionsRiseOnEveryWrite) {
    test::TempDir dir;
    auto db = test::create_file(dir.file("v.z7d"));
    auto table = test::make_table(db.get(), u"T (At DateTime, V ROWVERSION, F LOGICAL, C NCHAR(4), B BINARY(4) NULL)");
    core::InterfacePtr<IIndex> byDate;
    table->createIndex(byDate, u"ByDate (At)");
    core::InterfacePtr<ICursor> c;
    table->openCursor(c);
    core::Date at;
    uint8_t version[8] = {};
    bool flag = false;
    core::wstring code;
    std::string bytes;
    // Starts as true so that the first post stores NULL in the last column, which the walk below
    // checks.
    bool bytesNull = true;
    c->setBinder(test::row_binder([&](IRecordExchange* e, bool) {
                     e->date(0, at, nullptr);
                     // The version is bound like any other field, so a post offers the old value
                     // back; the engine still gives the record a new one.
                     e->eightBytes(1, version, nullptr);
                     e->boolean(2, flag, nullptr);
                     e->string(3, code, nullptr);
                     e->bytes(4, bytes, &bytesNull);
                 }).get());
    // The dates are out of order and include years 1 and 9999, so an index that compared them as
    // anything but points in time would show it.
    const core::Date dates[] = {core::Date(2024, 1, 2), core::Date(1999, 12, 31, 23, 59, 59), core::Date(9999, 12, 31),
                                core::Date(1, 1, 1), core::Date(2024, 1, 1, 12, 0, 0)};
    uint64_t last = 0;
    for (const core::Date& d : dates) {
        c->addNew();
        at = d;
        code = u"ab";
        c->post(nullptr);
        core::InterfacePtr<IBookmark> mark;
        c->bookmark(mark);
        // Going to the bookmark reads the record again, which is how the newly given version
        // reaches the variable.
        ASSERT_TRUE(c->go(mark.get()));
        uint64_t v = 0;
        for (uint8_t b : version) v = v << 8 | b;
        EXPECT_GT(v, last);
        last = v;
    }
    ASSERT_TRUE(c->first());
    // Nothing in the row was changed, but the post is still a write and must raise the version
    // above that of the last record added.
    c->post(nullptr);
    ASSERT_TRUE(c->first());
    uint64_t changed = 0;
    for (uint8_t b : version) changed = changed << 8 | b;
    EXPECT_GT(changed, last);

    c->setOrder(byDate.get());
    std::vector<core::Date> order;
    for (bool ok = c->first(); ok; ok = c->next()) {
        order.push_back(at);
        EXPECT_EQ(code, u"ab  ");  // NCHAR is padded to its length
        EXPECT_TRUE(bytesNull);
    }
    ASSERT_EQ(order.size(), 5u);
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1].ticks(), order[i].ticks());

    EXPECT_EQ(error_code([&] {
                  c->addNew();
                  code = u"toolong";
                  c->post(nullptr);
              }),
              error_bad_value);
    // The refused record leaves no trace: the count is still that of the five dates.
    EXPECT_EQ(table->recordCount(), 5);
}

TEST(Values, NullsOnlyWhereTheColumnAllowsThem) {
    test::TempDir dir;
    auto db = test::create_file(dir.file("n.z7d"));
    auto table = test::make_table(db.get(), u"T (A NUMERIC(5) NULL, B NUMERIC(5))");
    core::InterfacePtr<ICursor> c;
    table->openCursor(c);
    bool aNull = true, bNull = true;
    int32_t a = 0, b = 0;
    c->setBinder(test::row_binder([&](IRecordExchange* e, bool) {
                     e->int32(0, a, &aNull);
                     e->int32(1, b, &bNull);
                 }).get());
    c->addNew();
    // Both flags are true, which column A accepts and column B does not, so the post is refused.
    EXPECT_EQ(error_code([&] { c->post(nullptr); }), error_bad_value);
    bNull = false;
    b = 7;
    // The record begun before the refusal is still open, so correcting the values and posting
    // again is enough; no second addNew is needed.
    c->post(nullptr);
    // Both flags are turned to the opposite of what is stored, so the checks pass only if the read
    // sets them.
    aNull = false;
    bNull = true;
    ASSERT_TRUE(c->first());
    EXPECT_TRUE(aNull);
    EXPECT_FALSE(bNull);
    EXPECT_EQ(b, 7);
}

// IMAGE content travels through a file: all of it towards the record, and back from the start.
TEST(Values, ContentGoesThroughAFileWhole) {
    test::TempDir dir;
    auto db = test::create_file(dir.file("c.z7d"));
    auto table = test::make_table(db.get(), u"Config (FileName NVarChar(128), BinaryData image NULL)");
    core::InterfacePtr<ICursor> c;
    table->openCursor(c);
    core::InterfacePtr<core::IFile> file = core::create_memory_file();
    bool contentNull = false;
    c->setBinder(test::row_binder([&](IRecordExchange* e, bool) { e->content(1, file.get(), &contentNull); }).get());
    // The extra 17 bytes keep the size from being a multiple of any usual block, so the last piece
    // is a partial one.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The byte pattern of i * 7 repeats every 256 bytes; adding i / 4096 shifts it in each block.
    // Byte 0 is 0 and byte 4096 is 1, so swapped or repeated blocks would be noticed.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
    // The contents go from long to short, and one is empty, so bytes left over from an earlier
    // record would show up as a wrong size.
    for (const std::string& content : {big, std::string("\0\1\2", 3), std::string()}) {
        SCOPED_TRACE(content.size());
        file->seek(0, core::seek_begin);
        file->write(content.data(), static_cast<uint32_t>(content.size()));
        file->setEndOfFile();  // the file's position stays at its end: the whole file is stored
        c->addNew();
        c->post(nullptr);
        core::InterfacePtr<IBookmark> mark;
        c->bookmark(mark);
        file->seek(0, core::seek_begin);
        // Spoils the beginning of the file, so that the content compared below must have been
        // written by the read.
        file->write("stale", 5);
        ASSERT_TRUE(c->go(mark.get()));
        // Empty content is a value of its own and must not come back as NULL.
        EXPECT_FALSE(contentNull);
        EXPECT_EQ(file->seek(0, core::seek_end), content.size());
        file->seek(0, core::seek_begin);
        std::string back(content.size(), '\0');
        EXPECT_EQ(file->read(back.data(), static_cast<uint32_t>(back.size())), content.size());
        EXPECT_TRUE(back == content);
    }
    contentNull = true;
    c->addNew();
    c->post(nullptr);
    // The flag is reset after the post, so finding it true again proves that the read set it.
    contentNull = false;
    ASSERT_TRUE(c->last());
    EXPECT_TRUE(contentNull);
}

}  // namespace
}  // namespace lodrix
