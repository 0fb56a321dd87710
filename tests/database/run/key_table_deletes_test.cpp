// DELETE through the key table: the nested tables first, then the table; one batch with the drop of
// the key table on SQL Server, statement by statement and the engine's drop on the file engine.
#include "database/run/key_table_deletes.h"

#include <gtest/gtest.h>

#include "fakes/recording_engine_connection.h"
#include "platform/core/numeric.h"
#include "schema/schema_builders.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Doc (key ID) with the nested tables Lines and Notes.
struct Tables {
    core::InterfacePtr<DBTable> doc = make_table(u"Doc");
    // Members are initialized in the order they are declared, so doc has to stay first: the key
    // and both nested tables are added to it.
    DBField* key = add_field(doc.get(), u"ID", {self_t(u"Doc")});
    DBTable* lines = add_nested(doc.get(), u"Lines");
    DBTable* notes = add_nested(doc.get(), u"Notes");
};

// Builds the object under test with its two callbacks, one for stored table names and one for the
// lock hint. The hint is captured by value because the callback is called after this function's
// parameter may be gone.
KeyTableDeletes deletes(IEngineConnection* engine, const core::wstring& hint) {
    return KeyTableDeletes(
        engine,
        [](const IDBTable* t) {
            // A nested table's stored name contains its owner's: Lines under Doc becomes
            // _Doc_Lines, while Doc itself becomes _Doc.
            return t->parent() != nullptr ? u"_" + t->parent()->name() + u"_" + t->name() : u"_" + t->name();
        },
        [hint](const IDBTable*) { return hint; });
}

// The expected texts in sending order, with %H marking where the hint goes. The nested tables join
// the key table on the owner's id, _Doc_IDRRef, and the table itself joins on its own _IDRRef.
const core::wstring doc_deletes[] = {
    u"DELETE FROM _Doc_Lines\nFROM #K5TmpTable\nINNER JOIN _Doc_Lines%H ON #K5TmpTable._IDRRef = "
    u"_Doc_Lines._Doc_IDRRef\n",
    u"DELETE FROM _Doc_Notes\nFROM #K5TmpTable\nINNER JOIN _Doc_Notes%H ON #K5TmpTable._IDRRef = "
    u"_Doc_Notes._Doc_IDRRef\n",
    u"DELETE FROM _Doc\nFROM #K5TmpTable\nINNER JOIN _Doc%H ON #K5TmpTable._IDRRef = _Doc._IDRRef\n",
};

// Replaces the first %H, so a text must contain exactly one. Without the mark, find gives npos and
// replace throws std::out_of_range.
core::wstring withHint(core::wstring text, const core::wstring& hint) {
    const size_t at = text.find(u"%H");
    return text.replace(at, 2, hint);
}

// Records each batch's statements.
class BatchRecorder : public RecordingEngineConnection {
public:
    core::HRESULT queryInterface(const core::GUID& riid, void** out) override {
        return RecordingEngineConnection::queryInterface(riid, out);
    }
    uint32_t addRef() override { return RecordingEngineConnection::addRef(); }
    uint32_t release() override { return RecordingEngineConnection::release(); }
    std::vector<core::wstring> statements;
    void runBatch(core::InterfacePtr<IRecordReader>& out, const std::vector<BatchStatement>& list,
                  const std::vector<EngineParameter>&) override {
        for (const auto& s : list) statements.push_back(s.text);
        // The batch hands back no reader at all, so the caller has to manage without row counts.
        out = nullptr;
    }

protected:
    void* findInterface(const core::GUID& riid) override { return RecordingEngineConnection::findInterface(riid); }
};

TEST(KeyTableDeletes, SqlServerSendsTheDeletesAndTheDropAsOneBatch) {
    core::InterfacePtr<BatchRecorder> engine(new BatchRecorder());
    engine->setKind(1);
    Tables t;
    const core::wstring hint = u" WITH(REPEATABLEREAD, UPDLOCK)";
    deletes(engine.get(), hint).deleteThroughKeyTableBatch(t.doc.get(), t.doc.get(), t.key);
    std::vector<core::wstring> expected;
    for (const auto& d : doc_deletes) expected.push_back(withHint(d, hint));
    expected.push_back(u"DROP TABLE #K5TmpTable\n");
    EXPECT_EQ(engine->statements, expected);
    // The override of runBatch records nothing in calls, so an empty list shows that no statement
    // and no engine drop went out beside the batch.
    EXPECT_TRUE(engine->calls.empty());
}

TEST(KeyTableDeletes, TheFileEngineRunsThemOneByOneAndDropsTheKeyTable) {
    auto engine = RecordingEngineConnection::create(0);
    // Two runs of three deletes need six counts: the first run takes 4, 1, 2 and the second takes
    // the same again.
    for (const char* count : {"4", "1", "2", "4", "1", "2"}) {
        auto rows = RecordBuffer::create();
        rows->begin({u""});
        rows->putNumeric(core::Numeric::fromAscii(count));
        rows->endRow();
        engine->scriptedResults.push_back(core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(rows.get())));
    }
    Tables t;
    auto d = deletes(engine.get(), u"");
    // The result is the count of the last delete, the one on _Doc itself. The 4 and 1 rows of the
    // nested tables are left out, so it is 2 and not 7.
    EXPECT_EQ(d.executeDeletesJoinedToKeyTable(u"#K5TmpTable", t.doc.get(), t.doc.get(), t.key), 2);
    // Forgets the calls of the first run, so that the comparison below covers the stepwise run
    // alone. The three remaining results stay queued for it.
    engine->calls.clear();
    d.deleteThroughKeyTableStepwise(t.doc.get(), t.doc.get(), t.key);
    std::vector<core::wstring> expected;
    // An empty hint just removes the %H mark, leaving no stray space before ON. The loop's d is an
    // expected text and hides the outer d.
    for (const auto& d : doc_deletes) expected.push_back(u"execute(" + withHint(d, u"") + u", , 0)");
    expected.push_back(u"dropTable(#K5TmpTable)");
    EXPECT_EQ(engine->calls, expected);
}

}  // namespace
