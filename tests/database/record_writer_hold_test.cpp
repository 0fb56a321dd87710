// The record writer's bulk writes under a hold (indexes dropped at a table's first write and built
// again when the last hold ends) and the keyed insert of subordinate-table rows.
#include "record_writer_support.h"

using namespace korvane;
using korvane::testing::FileEngineComponent;

namespace {

// Writes rows into a table with one secondary index and one subordinate table, then looks at the
// engine's own tables to see which indexes exist and which lines were stored. The hold tests
// follow one order: exclusive access, beginHold, a bulk write that binds the physical table, then
// endHold, which builds what was dropped and clears the binding. They compare index counts taken
// around those steps with what isBound reports. The keyed insert test runs without a hold and
// calls the record writer directly, inside a transaction when the rows go to the engine.
class RecordWriterHold : public FileEngineComponent {
protected:
    void SetUp() override {
        // The base SetUp attaches the component and sets side_, so it has to come before the first
        // run().
        FileEngineComponent::SetUp();
        run(u"CREATE TABLE Items (FIELD ID REF SELF, FIELD Name STRING(10), INDEX ByName (Name), "
            u"TABLE Parts (FIELD Qty NUMERIC(5)))");
        items = tableNumber(u"Items");
    }
    int32_t indexes(const core::wstring& table) {
        core::InterfacePtr<lodrix::ITable> t;
        database_->openTable(t, table);
        // -1 tells a table that could not be opened from one that has no indexes.
        return t ? t->indexCount() : -1;
    }
    // Builds a new buffer on each call, because a record set put into another is taken over by it.
    // An empty list still gives a buffer with the Qty column, only without rows.
    core::InterfacePtr<RecordBuffer> parts(std::initializer_list<int> quantities) {
        auto nested = rows({u"Qty"});
        for (int q : quantities) {
            nested->putInt32(q);
            nested->endRow();
        }
        return nested;
    }
    // Line numbers of the parts of one owner (by the first byte of its id), in order.
    std::vector<int> lines(uint8_t owner) {
        auto stored =
            query(u"SELECT _Items_IDRRef, _KeyField FROM _Items_Parts ORDER BY _KeyField", {cell_guid, cell_bytes4k});
        std::vector<int> numbers;
        while (stored->next()) {
            core::GUID id;
            uint8_t line[4] = {};
            stored->getGuid(0, id);
            stored->getBytes4K(1, line);
            if (reinterpret_cast<const uint8_t*>(&id)[0] == owner) numbers.push_back(line[3]);
        }
        return numbers;
    }
    int32_t items = 0;
};

TEST_F(RecordWriterHold, IndexesAreDroppedForTheHoldAndBuiltAgainAtItsEnd) {
    // Both counts are taken before the hold, as the reference for the drop and for the rebuild.
    const int32_t before = indexes(u"_Items");
    const int32_t nestedBefore = indexes(u"_Items_Parts");
    database_->setAccessLevel(lodrix::access_exclusive);
    ASSERT_EQ(db_->beginHold(), 1);
    auto source = rows({u"ID", u"Name", u"Parts"});
    source->putReference(ref(items, 1));
    source->putString(u"a");
    source->putTable(parts({1}).get());
    source->endRow();
    db_->applyRecordSet(u"Items", source.get(), nullptr);
    EXPECT_EQ(indexes(u"_Items"), before - 1) << "the key index stays, ByName goes";
    EXPECT_EQ(indexes(u"_Items_Parts"), nestedBefore) << "the owner index stays";
    EXPECT_TRUE(side_->recordWriter().isBound(u"_Items"));
    EXPECT_EQ(db_->endHold(), 0);
    EXPECT_EQ(indexes(u"_Items"), before);
    EXPECT_FALSE(side_->recordWriter().isBound(u"_Items"));
    // The row written while ByName was gone must still be there after the index is built again.
    EXPECT_EQ(count(u"_Items"), 1);
}

TEST_F(RecordWriterHold, ARegisteredNameIsKeptUntilTheMapIsReleased) {
    SqlRecordWriter& writer = side_->recordWriter();
    // Registering by hand puts the name in the map without dropping an index, and the second call
    // must leave that entry as it is.
    writer.registerPhysicalName(u"_Items");
    writer.registerPhysicalName(u"_Items");
    EXPECT_TRUE(writer.isBound(u"_Items"));
    const int32_t before = indexes(u"_Items");
    // A name already in the map keeps its entry: the first bulk write drops nothing.
    database_->setAccessLevel(lodrix::access_exclusive);
    ASSERT_EQ(db_->beginHold(), 1);
    auto source = rows({u"Name"});
    source->putString(u"a");
    source->endRow();
    db_->applyRecordSet(u"Items", source.get(), nullptr);
    EXPECT_EQ(indexes(u"_Items"), before);
    EXPECT_EQ(db_->endHold(), 0);
    EXPECT_FALSE(writer.isBound(u"_Items"));
    // Nothing was dropped, so the end of the hold must not add a second ByName: the count stays
    // the same throughout.
    EXPECT_EQ(indexes(u"_Items"), before);
}

TEST_F(RecordWriterHold, ABoundTableThatIsDroppedIsForgotten) {
    database_->setAccessLevel(lodrix::access_exclusive);
    db_->beginHold();
    auto source = rows({u"Name"});
    source->putString(u"a");
    source->endRow();
    db_->applyRecordSet(u"Items", source.get(), nullptr);
    // ByName of this table is still waiting to be built when the table goes. The drop has to
    // remove the binding too, or endHold would try to build an index on a table that no longer
    // exists.
    run(u"DROP TABLE Items");
    EXPECT_FALSE(side_->recordWriter().isBound(u"_Items"));
    EXPECT_EQ(db_->endHold(), 0) << "nothing left to build";
}

TEST_F(RecordWriterHold, KeyedRowsContinueAfterTheOwnersLines) {
    auto source = rows({u"ID", u"Parts"});
    source->putReference(ref(items, 1));
    source->putTable(parts({1, 2, 3, 4}).get());
    source->endRow();
    source->putReference(ref(items, 2));
    // The second owner gets no lines, so that its numbering is seen to start at 1 while the first
    // owner's goes on from 4.
    source->putTable(parts({}).get());
    source->endRow();
    db_->applyRecordSet(u"Items", source.get(), nullptr);
    ASSERT_EQ(lines(1), (std::vector<int>{1, 2, 3, 4}));

    auto keys = rows({u""});
    keys->putReference(ref(items, 1));
    keys->endRow();
    keys->putReference(ref(items, 2));
    keys->endRow();
    auto added = parts({7, 8});
    core::InterfacePtr<IDBSchema> schema;
    db_->currentSchema(schema);
    // A plain pointer that holds no reference itself, so `schema` stays in scope through both
    // keyed calls.
    IDBTable* nested = schema->tableByName(u"Items")->tableByName(u"Parts");
    db_->beginTransaction();
    side_->recordWriter().buildKeyedStatement(nested, *keys, *added, false);
    db_->commitTransaction();
    EXPECT_EQ(lines(1), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(lines(2), (std::vector<int>{1, 2}));
    EXPECT_EQ(count(u"_Items_Parts"), 8);

    // With a sink the rows go there (named columns), key-major, and not to the engine.
    std::vector<core::wstring> seen;
    SqlRecordWriter::KeyedRowsSink sink = [&](const core::wstring& name, IRecordReader* buffer) {
        seen.push_back(name);
        EXPECT_EQ(buffer->columnNames(), (std::vector<core::wstring>{u"_Items_IDRRef", u"_KeyField", u"_Qty"}));
        // The count returned here is what the keyed call reports as its result, 4 below.
        return buffer->rowCount();
    };
    // The same `keys` and `added` are passed a second time, so the first call must leave them
    // readable from their start.
    EXPECT_EQ(side_->recordWriter().buildKeyedStatement(nested, *keys, *added, false, &sink), 4);
    EXPECT_EQ(seen, std::vector<core::wstring>{u"_Items_Parts"});
    EXPECT_EQ(count(u"_Items_Parts"), 8);
}

}  // namespace

namespace {

TEST_F(RecordWriterHold, CopiesBoundInANewGenerationFollowItsCommit) {
    run(u"CREATE NEW GENERATION TABLE Items (FIELD ID REF SELF, FIELD Name STRING(20), "
        u"INDEX ByName (Name), TABLE Parts (FIELD Qty NUMERIC(5)))");
    // From here the write by the name Items goes to the new generation's table, _ItemsNG, and that
    // is the name the hold binds.
    run(u"SET GENERATION NEW");
    database_->setAccessLevel(lodrix::access_exclusive);
    db_->beginHold();
    auto source = rows({u"Name"});
    source->putString(u"a");
    source->endRow();
    db_->applyRecordSet(u"Items", source.get(), nullptr);
    SqlRecordWriter& writer = side_->recordWriter();
    EXPECT_TRUE(writer.isBound(u"_ItemsNG"));
    // Counted after the write, when ByName is already dropped, so the finished table must have one
    // index more.
    const int32_t dropped = indexes(u"_ItemsNG");
    // The commit turns _ItemsNG into _Items while the hold is open. The binding has to move to the
    // new name with it, otherwise endHold would look for a table that is gone and ByName would
    // stay unbuilt.
    run(u"COMMIT NEW GENERATION");
    EXPECT_FALSE(writer.isBound(u"_ItemsNG"));
    EXPECT_TRUE(writer.isBound(u"_Items"));
    EXPECT_EQ(db_->endHold(), 0);
    EXPECT_EQ(indexes(u"_Items"), dropped + 1) << "ByName built on the committed table";
}

}  // namespace
