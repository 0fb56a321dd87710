// The record writer on the real file engine: records written by table name with their ids taken
// from the rows or generated, nested rows with owners and line numbers, the column matching checks,
// the value checks, and the engine column descriptors of a plan.
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "platform/core/settings.h"
#include "record_writer_support.h"
#include "support/held_reader.h"

using namespace korvane;
using korvane::testing::FileEngineComponent;

namespace {

class RecordWriter : public FileEngineComponent {
protected:
    void SetUp() override {
        FileEngineComponent::SetUp();
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(10), "
            u"FIELD Price NUMERIC(15,2), FIELD Note STRING(20) VARYING NULL, "
            u"TABLE Lines (FIELD Qty NUMERIC(10,2)))");
        run(u"CREATE TABLE Orders (FIELD ID REF SELF, FIELD Item REF(Goods), FIELD Target REF ANY, "
            u"FIELD Amount (NUMERIC(10), STRING(5)) NULL)");
        goods = tableNumber(u"Goods");
        orders = tableNumber(u"Orders");
    }
    // Applies with own ids; the keys reach the holder.
    core::InterfacePtr<IRecordReader> apply(const core::wstring& table, IRecordReader* source) {
        auto holder = RecordBuffer::create();
        db_->applyRecordSet(table, source, static_cast<IRecordWriter*>(holder.get()));
        core::InterfacePtr<IRecordReader> keys;
        if (holder->isBegun() && holder->next()) holder->getTable(0, keys);
        return keys;
    }
    int32_t goods = 0;
    int32_t orders = 0;
};

TEST_F(RecordWriter, RowsNamedAfterFieldsAreStoredWithTheirOwnIds) {
    auto source = rows({u"price", u"ID", u"Name"});  // any order, any letter case
    source->putNumeric(core::Numeric::fromString(u"12.5"));
    source->putReference(ref(goods, 1));
    source->putString(u"a name that is too long");
    source->endRow();
    source->putInt32(7);
    source->putReference(ref(goods, 2));
    source->putString(u"b");
    source->endRow();
    auto keys = apply(u"Goods", source.get());
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->rowCount(), 2);
    TableRecordRef key;
    ASSERT_TRUE(keys->next() && keys->getReference(0, key));
    EXPECT_EQ(key, ref(goods, 1));

    auto stored = query(u"SELECT _IDRRef, _Name, _Price, _Note FROM _Goods ORDER BY _Price",
                        {cell_guid, cell_string, cell_numeric, cell_string});
    ASSERT_EQ(stored->rowCount(), 2);
    core::GUID id;
    core::wstring name;
    core::Numeric price;
    ASSERT_TRUE(stored->next());
    stored->getGuid(0, id);
    EXPECT_EQ(id, ref(goods, 2).recordGuid());
    stored->getNumeric(2, price);
    EXPECT_EQ(price.toString(), u"7");
    EXPECT_EQ(stored->valueKind(3), cell_null) << "a nullable field not named is NULL";
    ASSERT_TRUE(stored->next());
    stored->getString(1, name);
    EXPECT_EQ(name, u"a name tha") << "a string longer than its column is cut";
}

TEST_F(RecordWriter, GeneratedIdsComeInBlocksOf64) {
    auto source = rows({u"Name"});
    for (int i = 0; i < 65; ++i) {
        source->putString(u"n");
        source->endRow();
    }
    db_->applyRecordSetSimple(u"Goods", source.get());
    EXPECT_EQ(uuids_->blocks, 2) << "the 65th id asks the service again";
    EXPECT_EQ(count(u"_Goods"), 65);
    // The first UUID of the first block: 01 00 12 13 .. 1E EE; the id swaps its halves, the lower
    // one reversed.
    auto stored = query(u"SELECT _IDRRef FROM _Goods", {cell_guid});
    const uint8_t expected[16] = {0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0xEE,
                                  0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x00, 0x01};
    bool found = false;
    while (stored->next()) {
        core::GUID id;
        stored->getGuid(0, id);
        found = found || std::memcmp(&id, expected, 16) == 0;
    }
    EXPECT_TRUE(found);
    // Rows without an ID column written with the REF flag get new ids as well.
    auto more = rows({u"Name"});
    more->putString(u"m");
    more->endRow();
    auto keys = apply(u"Goods", more.get());
    ASSERT_TRUE(keys);
    EXPECT_EQ(count(u"_Goods"), 66);
}

TEST_F(RecordWriter, AnIdTwiceIsRefusedAndNothingIsStored) {
    auto source = rows({u"ID", u"Name"});
    for (int i = 0; i < 2; ++i) {
        source->putReference(ref(goods, 9));
        source->putString(u"x");
        source->endRow();
    }
    EXPECT_EQ(failure([&] { apply(u"Goods", source.get()); }), std::make_pair(3, 426));
    EXPECT_EQ(count(u"_Goods"), 0);

    auto once = rows({u"ID"});
    once->putReference(ref(goods, 9));
    once->endRow();
    apply(u"Goods", once.get());
    EXPECT_EQ(failure([&] { apply(u"Goods", once.get()); }), std::make_pair(3, 426)) << "an id stored before";
    EXPECT_EQ(count(u"_Goods"), 1);
}

// A large write goes to the engine in parts of 4096 rows: an id that comes back in a later part,
// or one stored before the write, still refuses the whole write and leaves the table as it was.
TEST_F(RecordWriter, ALargeWriteIsCheckedAcrossItsPartsAndRolledBackWhole) {
    auto idOf = [&](int i) {
        uint8_t id[16] = {};
        id[0] = static_cast<uint8_t>(i);
        id[1] = static_cast<uint8_t>(i >> 8);
        id[15] = 0x77;
        return TableRecordRef(static_cast<uint32_t>(goods), id);
    };
    auto many = [&](int count, int repeatAt, int repeated) {
        auto source = rows({u"ID", u"Price"});
        for (int i = 0; i < count; ++i) {
            source->putReference(idOf(i == repeatAt ? repeated : i));
            source->putInt32(i);
            source->endRow();
        }
        return source;
    };
    EXPECT_EQ(failure([&] { apply(u"Goods", many(9000, 8500, 3).get()); }), std::make_pair(3, 426));
    EXPECT_EQ(count(u"_Goods"), 0);

    apply(u"Goods", many(9000, -1, 0).get());
    EXPECT_EQ(count(u"_Goods"), 9000);
    auto sum = query(u"SELECT SUM(_Price) FROM _Goods", {cell_numeric});
    core::Numeric total;
    ASSERT_TRUE(sum->next() && sum->getNumeric(0, total));
    EXPECT_EQ(total.toString(), u"40495500");

    // The same ids again, now new in the first part and stored in a later one.
    auto again = rows({u"ID", u"Price"});
    for (int i = 0; i < 5000; ++i) {
        uint8_t id[16] = {};
        id[0] = static_cast<uint8_t>(i);
        id[1] = static_cast<uint8_t>(i >> 8);
        id[15] = i < 4999 ? 0x78 : 0x77;  // the last one is stored already
        again->putReference(TableRecordRef(static_cast<uint32_t>(goods), id));
        again->putInt32(1);
        again->endRow();
    }
    EXPECT_EQ(failure([&] { apply(u"Goods", again.get()); }), std::make_pair(3, 426));
    EXPECT_EQ(count(u"_Goods"), 9000);
}

TEST_F(RecordWriter, NestedRowsGetTheirOwnerAndLineNumbers) {
    // A record set put into another is taken over: each row gets its own.
    auto lines = [] {
        auto nested = rows({u"Qty"});
        for (int q : {5, 6}) {
            nested->putInt32(q);
            nested->endRow();
        }
        return nested;
    };
    auto source = rows({u"ID", u"Lines"});
    source->putReference(ref(goods, 1));
    source->putTable(lines().get());
    source->endRow();
    source->putReference(ref(goods, 2));
    source->putTable(lines().get());
    source->endRow();
    apply(u"Goods", source.get());
    auto stored =
        query(u"SELECT _Goods_IDRRef, _KeyField, _Qty FROM _Goods_Lines", {cell_guid, cell_bytes4k, cell_numeric});
    ASSERT_EQ(stored->rowCount(), 4);
    std::multiset<std::pair<uint8_t, uint8_t>> seen;  // {owner tag, line number}
    while (stored->next()) {
        core::GUID owner;
        uint8_t line[4] = {};
        stored->getGuid(0, owner);
        stored->getBytes4K(1, line);
        EXPECT_EQ(line[0] + line[1] + line[2], 0) << "big-endian";
        seen.insert({reinterpret_cast<const uint8_t*>(&owner)[0], line[3]});
    }
    EXPECT_EQ(seen, (std::multiset<std::pair<uint8_t, uint8_t>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
}

TEST_F(RecordWriter, ColumnsThatDoNotFitAreRefused) {
    auto lines = [] { return rows({u"Qty"}); };
    auto wide = [] { return rows({u"Qty", u"Extra"}); };
    struct Case {
        std::vector<core::wstring> names;
        std::function<void(RecordBuffer&)> row;
        int32_t message;
    };
    const std::vector<Case> cases = {
        // By position: the columns follow the fields, then the nested tables.
        {{u"", u""},
         [&](RecordBuffer& r) {
             r.putReference(ref(goods, 1));
             r.putString(u"a");
         },
         318},
        {{u"", u"", u"", u""},
         [&](RecordBuffer& r) {
             r.putReference(ref(goods, 1));
             r.putTable(lines().get());
             r.putInt32(1);
             r.putNull();
         },
         316},
        {{u"", u"", u"", u""},
         [&](RecordBuffer& r) {
             r.putReference(ref(goods, 1));
             r.putString(u"a");
             r.putInt32(1);
             r.putNull();
         },
         319},
        {{u"", u"", u"", u"", u""},
         [&](RecordBuffer& r) {
             r.putReference(ref(goods, 1));
             r.putString(u"a");
             r.putInt32(1);
             r.putNull();
             r.putInt32(1);
         },
         317},
        {{u"", u"", u"", u"", u""},
         [&](RecordBuffer& r) {
             r.putReference(ref(goods, 1));
             r.putString(u"a");
             r.putInt32(1);
             r.putNull();
             r.putTable(wide().get());
         },
         321},
        {{u"", u"", u"", u"", u"", u""},
         [&](RecordBuffer& r) {
             r.putReference(ref(goods, 1));
             r.putString(u"a");
             r.putInt32(1);
             r.putNull();
             r.putTable(lines().get());
             r.putInt32(1);
         },
         320},
        // By name.
        {{u"Name"}, [&](RecordBuffer& r) { r.putTable(lines().get()); }, 315},
        {{u"Lines"}, [&](RecordBuffer& r) { r.putString(u"a"); }, 314},
    };
    for (const Case& c : cases) {
        auto source = rows(c.names);
        c.row(*source);
        source->endRow();
        EXPECT_EQ(failure([&] { apply(u"Goods", source.get()); }), std::make_pair(3, c.message)) << c.message;
    }
    EXPECT_EQ(count(u"_Goods"), 0);
}

TEST_F(RecordWriter, ReferencesAndCompositeValuesAreChecked) {
    auto write = [&](const TableRecordRef& item, const TableRecordRef& any,
                     const std::function<void(RecordBuffer&)>& value) {
        auto source = rows({u"Item", u"Target", u"Amount"});
        source->putReference(item);
        source->putReference(any);
        value(*source);
        source->endRow();
        return failure([&] { db_->applyRecordSetSimple(u"Orders", source.get()); });
    };
    auto number = [](RecordBuffer& r) { r.putInt32(3); };
    const TableRecordRef none;
    EXPECT_EQ(write(ref(goods, 1), ref(orders, 1), number), std::make_pair(-1, -1));
    EXPECT_EQ(write(none, none, [](RecordBuffer& r) { r.putString(u"abcdefg"); }), std::make_pair(-1, -1))
        << "the null reference goes anywhere";
    EXPECT_EQ(write(ref(orders, 1), none, number), std::make_pair(3, 494)) << "REF(Goods) holds no reference to Orders";
    EXPECT_EQ(write(ref(goods, 1), ref(999, 1), number), std::make_pair(3, 329));
    EXPECT_EQ(write(ref(goods, 1), none, [](RecordBuffer& r) { r.putBoolean(true); }), std::make_pair(3, 494));
    EXPECT_EQ(count(u"_Orders"), 2);

    auto stored = query(
        u"SELECT _TargetTRef, _Amount_TYPE, _Amount_N, _Amount_S FROM _Orders "
        u"ORDER BY _Amount_TYPE",
        {cell_bytes4a, cell_type_code, cell_numeric, cell_string});
    ASSERT_TRUE(stored->next());
    uint8_t table[4] = {};
    stored->getBytes4A(0, table);
    EXPECT_EQ(table[3], static_cast<uint8_t>(orders));
    int32_t code = 0;
    stored->getTypeCode(1, code);
    EXPECT_EQ(code, sql_numeric);
    ASSERT_TRUE(stored->next());
    stored->getTypeCode(1, code);
    EXPECT_EQ(code, sql_string);
    core::wstring text;
    stored->getString(3, text);
    EXPECT_EQ(text, u"abcde");
}

// A GUID is no reference: a reference column takes it as a value of another kind (the empty id),
// never as the id of a record.
TEST_F(RecordWriter, AGuidIsNoReference) {
    const core::GUID guid = core::make_guid("{11111111-2222-3333-4444-555555555555}");
    auto source = rows({u"Item", u"Target", u"Amount"});
    source->putGuid(guid);
    source->putReference(TableRecordRef());
    source->putInt32(3);
    source->endRow();
    EXPECT_EQ(failure([&] { db_->applyRecordSetSimple(u"Orders", source.get()); }), std::make_pair(-1, -1));
    auto stored = query(u"SELECT _ItemRRef FROM _Orders", {cell_guid});
    ASSERT_TRUE(stored->next());
    core::GUID id;
    ASSERT_TRUE(stored->getGuid(0, id));
    EXPECT_FALSE(id == guid);
    EXPECT_TRUE(id == core::GUID());
}

TEST_F(RecordWriter, TablesAndEmptyRowSets) {
    auto none = rows({u"Name"});
    EXPECT_EQ(apply(u"Goods", none.get()), nullptr) << "no rows: nothing written, no keys";
    EXPECT_EQ(failure([&] { apply(u"Nowhere", none.get()); }), std::make_pair(3, 310));
}

// An operation that reads no text (a keyed write, transaction control) shows position 0 in its
// error, never the position where the batch before it stopped.
TEST_F(RecordWriter, ErrorsOfOperationsOutsideABatchShowNoPositionOfTheBatchBefore) {
    struct Case {
        const char* what;
        std::function<void()> work;
        core::wstring said;
    };
    auto one = [] {
        auto row = rows({u"Name"});
        row->putString(u"a");
        row->endRow();
        return row;
    };
    // Messages as the module gives them without the host's table: "M" + id and the arguments.
    const Case cases[] = {
        {"a keyed write into an unknown table", [&] { apply(u"Nowhere", one().get()); }, u"M310 Nowhere (pos=0)"},
        {"a keyed write whose columns do not match",
         [&] {
             auto row = rows({u"Nothing"});
             row->putString(u"a");
             row->endRow();
             apply(u"Goods", row.get());
         },
         u"M318 (pos=0)"},
        {"a commit without a transaction", [&] { db_->commitTransaction(); }, u"M309 (pos=0)"},
        {"a rollback without a transaction", [&] { db_->rollbackTransaction(); }, u"M309 (pos=0)"},
    };
    for (const Case& c : cases) {
        // The batch before stops at position 28.
        EXPECT_EQ(failure([&] { run(u"SELECT G.Name FROM Goods G, Nowhere N"); }), std::make_pair(3, 207)) << c.what;
        core::wstring said = u"(passed)";
        try {
            c.work();
        } catch (const DataBaseException& e) {
            said = e.detail();
        }
        EXPECT_EQ(core::to_utf8(said), core::to_utf8(c.said)) << c.what;
    }
}

TEST_F(RecordWriter, EngineColumnDescriptors) {
    // G refers to a table that is gone: it gets no column to write.
    run(u"CREATE TABLE Gone (FIELD ID REF SELF)");
    run(u"CREATE TABLE Kinds (FIELD ID REF SELF, FIELD N NUMERIC(15,2), FIELD S STRING(10) VARYING, "
        u"FIELD F STRING(8), FIELD D DATETIME, FIELD A REF ANY, FIELD C (BOOLEAN, STRING(3)), "
        u"FIELD G REF(Gone) NULL)");
    run(u"DROP TABLE Gone");
    core::InterfacePtr<IDBSchema> schema;
    db_->currentSchema(schema);
    SqlWritePlan plan;
    plan.addTables(schema->tableByName(u"Kinds"));
    side_->recordWriter().planStorageColumns(plan, 1, true);
    EXPECT_EQ(SqlRecordWriter::engineColumnTypes(plan.target()), (std::vector<EngineColumnType>{{10, 0, 0},
                                                                                                {3, 16, 3},
                                                                                                {5, -1, 0},
                                                                                                {5, 8, 0},
                                                                                                {4, 0, 0},
                                                                                                {2, 0, 0},
                                                                                                {2, 0, 0},
                                                                                                {15, 0, 0},
                                                                                                {2, 0, 0},
                                                                                                {5, 3, 0}}));
    auto source = rows({u"N"});
    source->putInt32(7);
    source->endRow();
    EXPECT_EQ(failure([&] { db_->applyRecordSetSimple(u"Kinds", source.get()); }), std::make_pair(-1, -1))
        << "a record is written without the reference to the gone table";
    EXPECT_EQ(count(u"_Kinds"), 1);
}

// A keyed write commits its own transaction while a reader keeps the data file past the lock wait:
// the engine refuses the commit and rolls the rows back, and the write fails with the lock
// conflict instead of passing for done; once the reader has gone the same write is stored.
// The engine's lock wait made short before the data file is opened, for the life of the test.
class RecordWriterShortWait : public RecordWriter {
protected:
    RecordWriterShortWait() { core::current_settings()->set(u"Engine/LockWait", core::null_guid, core::Value(100)); }
    ~RecordWriterShortWait() override { core::current_settings()->remove(u"Engine/LockWait", core::null_guid); }
};

TEST_F(RecordWriterShortWait, AWriteWhoseCommitAReaderHoldsOffFailsAndStoresNothing) {
    const struct {
        const char* name;
        std::function<void(IRecordReader*)> write;
    } cases[] = {
        {"applyRecordSet", [&](IRecordReader* source) { db_->applyRecordSet(u"Goods", source, nullptr); }},
        {"applyRecordSetSimple", [&](IRecordReader* source) { db_->applyRecordSetSimple(u"Goods", source); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = rows({u"Name"});
        source->putString(u"n");
        source->endRow();
        {
            const test_support::HeldReader reader((dir_ / "Z7k5.z7d").string());
            ASSERT_TRUE(reader.held());
            EXPECT_EQ(failure([&] { c.write(source.get()); }), std::make_pair(static_cast<int>(db_error_lock), 0));
        }
        EXPECT_EQ(db_->transactionDepth(), 0);
        EXPECT_EQ(count(u"_Goods"), 0);
    }
    auto source = rows({u"Name"});
    source->putString(u"n");
    source->endRow();
    db_->applyRecordSet(u"Goods", source.get(), nullptr);
    EXPECT_EQ(count(u"_Goods"), 1);
}

// A batch that changes the stored schema takes the data file's write lock in a transaction of its
// own, committed at the batch's end. While a reader keeps the file past the lock wait the engine
// refuses that commit: a batch that changed the stored schema fails with the lock conflict and
// its change is gone; one that only dropped the component's own temporary table loses nothing
// stored and succeeds.
TEST_F(RecordWriterShortWait, ASchemaChangeWhoseCommitAReaderHoldsOffFailsAndStoresNothing) {
    db_->enterScope();
    run(u"SELECT G.Name INTO #G FROM Goods G");
    const struct {
        const char16_t* batch;
        std::pair<int32_t, int32_t> failure;
    } cases[] = {
        {u"DROP TABLE #G", {-1, -1}},
        {u"CREATE TABLE W (FIELD B NUMERIC(5))", {db_error_lock, 0}},
        {u"RENAME TABLE Orders TO Sales", {db_error_lock, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.batch));
        const test_support::HeldReader reader((dir_ / "Z7k5.z7d").string());
        ASSERT_TRUE(reader.held());
        EXPECT_EQ(failure([&] { run(c.batch); }), c.failure);
    }
    db_->leaveScope();
    EXPECT_EQ(failure([&] { run(u"SELECT B FROM W"); }).first, db_error_statement);
    EXPECT_EQ(failure([&] { run(u"SELECT Amount FROM Sales"); }).first, db_error_statement);
    EXPECT_EQ(failure([&] { run(u"SELECT Amount FROM Orders"); }), std::make_pair(-1, -1));
}

}  // namespace
