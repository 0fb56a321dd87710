// The tables a changing statement locks in a transaction: a table another connection holds past
// the lock wait is named in the refusal (the engine's own text names no table).
#include "database/run/changed_tables.h"

#include <gtest/gtest.h>

#include "fakes/recording_engine_connection.h"
#include "platform/core/messages.h"
#include "schema/database_exception.h"
#include "schema/db_table.h"
#include "stmtmodel/sql_query_block.h"

using namespace korvane;
using korvane::testing::RecordingEngineConnection;

namespace {

// An engine connection whose table lock on one stored name runs out, as the engine reports it:
// a lock error with the engine's text and no message of its own.
class HeldTableEngine : public RecordingEngineConnection {
public:
    core::wstring held;
    void noteChangedTables(const std::set<core::wstring>& names) override {
        RecordingEngineConnection::noteChangedTables(names);
        if (names.count(held) != 0)
            throw DataBaseException(db_error_lock, u"the table is locked by another connection");
    }
};

core::InterfacePtr<DBTable> table_named(const core::wstring& name) {
    auto table = DBTable::create();
    table->setName(name);
    return table;
}

TEST(ChangedTables, ATableHeldByAnotherConnectionIsNamedInTheRefusal) {
    auto goods = table_named(u"Goods");
    auto kept = table_named(u"Kept");
    SqlQueryBlock block(nullptr, 0);
    block.fromTables = {goods.get(), kept.get()};
    const SchemaTableName stored = [](const IDBTable* table) { return u"_" + table->name(); };
    struct Case {
        const char16_t* held;
        int32_t depth;
        const char16_t* refusal;  // empty: no refusal
    };
    const Case cases[] = {
        {u"_Kept", 1, u"M450 Kept"},
        {u"_Goods", 1, u"M450 Goods"},
        {u"_Other", 1, u""},
        {u"_Kept", 0, u""},  // outside a transaction nothing is locked
    };
    for (const Case& c : cases) {
        core::InterfacePtr<HeldTableEngine> engine(new HeldTableEngine());
        engine->held = c.held;
        core::wstring said;
        try {
            noteChangedTables(*engine, c.depth, block, stored);
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.code(), db_error_lock);
            said = e.text();
        }
        EXPECT_EQ(core::to_utf8(said), core::to_utf8(c.refusal)) << core::to_utf8(c.held) << " " << c.depth;
    }
}

}  // namespace
