// Dropping a table from the new generation while another table of it still refers to the table:
// refused before anything changes, with the referring table and field named; drops that leave no
// such reference go through and the committed schema opens again.
#include <gtest/gtest.h>

#include <algorithm>

#include "database/run/batch_runner.h"
#include "database/structure/structure_manager.h"
#include "fakes/marked_messages.h"
#include "file_engine_test.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"
#include "schema/record_buffer.h"
#include "schema/schema_text.h"

using namespace korvane;

namespace {

constexpr int32_t colour_rows = 3;

class ReferencedTableDrop : public FileEngineTest {
protected:
    ReferencedTableDrop() : FileEngineTest("en_US") {}
    void SetUp() override {
        FileEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(manager_.get(),
            u"CREATE (TABLE Colours (FIELD ID REF SELF), "
            u"TABLE Goods (FIELD ID REF SELF, FIELD Colour REF(Colours)), "
            u"TABLE Orders (FIELD ID REF SELF, TABLE Lines (FIELD Shade REF(Colours))))");
        auto rows = RecordBuffer::create();
        rows->begin({u"_IDRRef"});
        for (uint8_t n = 1; n <= colour_rows; ++n) {
            uint8_t id[16] = {};
            id[15] = n;
            rows->putBinary(std::span<const uint8_t>(id, 16));
            rows->endRow();
        }
        storage_->beginTransaction();
        storage_->insertRecords(u"_Colours", rows.get(), true, {});
        storage_->commitTransaction();
    }
    // Runs a batch through a runner of the manager.
    void run(DBStructureManager* manager, const core::wstring& text) {
        SqlBatchRunner runner(manager);
        runner.setEngine(storage_.get());
        core::WideStringStream source(text);
        runner.run(source);
    }
    // The message of the database error that a batch raises, 0 when it runs through.
    int32_t refusal(const core::wstring& text, core::wstring& detail) {
        try {
            run(manager_.get(), text);
        } catch (const DataBaseException& e) {
            detail = e.text();
            return e.messageId();
        }
        return 0;
    }
    core::wstring storedSchema() {
        auto stored = DBSchema::create();
        EXPECT_TRUE(storage_->readStoredObject(u"DBSchema", stored.get()));
        return writeSchemaText(stored.get());
    }
    // The stored schema as a fresh manager loads it, and the number of generations it finds.
    int32_t generationsOfAFreshManager() {
        core::InterfacePtr<DBStructureManager> fresh{new DBStructureManager()};
        SqlBatchRunner runner(fresh.get());
        runner.setEngine(storage_.get());
        core::WideStringStream text(u"GET NGENERATIONS");
        auto result = runner.run(text);
        int32_t count = 0;
        EXPECT_TRUE(result->next());
        EXPECT_TRUE(result->getInt32(0, count));
        return count;
    }
    int32_t colours() {
        core::InterfacePtr<IRecordReader> rows;
        storage_->execute(rows, u"SELECT _IDRRef FROM _Colours", {cell_binary}, {}, {});
        return rows->rowCount();
    }
};

TEST_F(ReferencedTableDrop, IsRefusedBeforeAnythingChanges) {
    struct Case {
        const char16_t* batch;
        int32_t message;
        const char16_t* detail;  // the message with its arguments
    };
    const Case cases[] = {
        {u"SET GENERATION NEW; DROP NEW GENERATION TABLE Colours; COMMIT NEW GENERATION", 493,
         u"M493 Colours Colour Goods"},
        {u"DROP NEW GENERATION TABLE Colours; COMMIT NEW GENERATION", 493, u"M493 Colours Colour Goods"},
        {u"DROP NEW GENERATION (TABLE Goods, TABLE Colours); COMMIT NEW GENERATION", 493,
         u"M493 Colours Shade Orders.Lines"},
        {u"CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF); DROP NEW GENERATION TABLE Colours; "
         u"COMMIT NEW GENERATION",
         493, u"M493 Colours Shade Orders.Lines"},
        // Redefined without its own reference, the table could no longer be referred to.
        {u"CREATE NEW GENERATION TABLE Colours (FIELD Name STRING(10)); COMMIT NEW GENERATION", 499,
         u"M499 Colours Colour Goods"},
    };
    const core::wstring before = storedSchema();
    for (const Case& c : cases) {
        core::wstring detail;
        EXPECT_EQ(refusal(c.batch, detail), c.message) << core::to_utf8(c.batch);
        EXPECT_NE(detail.find(c.detail), core::wstring::npos) << core::to_utf8(detail);
        EXPECT_EQ(storedSchema(), before) << core::to_utf8(c.batch);
        EXPECT_TRUE(storage_->tableExists(u"_Colours"));
        EXPECT_FALSE(storage_->tableExists(u"_ColoursOG"));
        EXPECT_FALSE(storage_->tableExists(u"DBSchemaOG"));
        EXPECT_EQ(colours(), colour_rows);
        EXPECT_EQ(generationsOfAFreshManager(), 1) << "the stored schema still opens";
        // The refused build is given up; the next one starts from the schema in force.
        run(manager_.get(), u"REMOVE NEW GENERATION");
    }
}

TEST_F(ReferencedTableDrop, DropsThatLeaveNoReferenceAreCommitted) {
    // The referring tables go with it, or lose their reference first.
    run(manager_.get(),
        u"DROP NEW GENERATION (TABLE Goods, TABLE Colours, TABLE Orders); COMMIT NEW GENERATION; "
        u"REMOVE OLD GENERATION");
    EXPECT_EQ(generationsOfAFreshManager(), 1);
    EXPECT_EQ(storedSchema(), u"");
    EXPECT_FALSE(storage_->tableExists(u"_Colours"));
}

TEST_F(ReferencedTableDrop, TablesRedefinedTogetherMayLoseTheirReferences) {
    run(manager_.get(),
        u"CREATE NEW GENERATION (TABLE Colours (FIELD Name STRING(10)), TABLE Goods (FIELD ID REF SELF), "
        u"TABLE Orders (FIELD ID REF SELF)); COMMIT NEW GENERATION; REMOVE OLD GENERATION");
    EXPECT_EQ(generationsOfAFreshManager(), 1);
}

TEST_F(ReferencedTableDrop, ATableRedefinedWithoutTheReferenceLetsItGo) {
    run(manager_.get(),
        u"CREATE NEW GENERATION (TABLE Goods (FIELD ID REF SELF), TABLE Orders (FIELD ID REF SELF)); "
        u"DROP NEW GENERATION TABLE Colours; COMMIT NEW GENERATION; REMOVE OLD GENERATION");
    EXPECT_EQ(generationsOfAFreshManager(), 1);
    auto stored = DBSchema::create();
    ASSERT_TRUE(storage_->readStoredObject(u"DBSchema", stored.get()));
    EXPECT_EQ(stored->tableByName(u"Colours"), nullptr);
    EXPECT_NE(stored->tableByName(u"Goods"), nullptr);
    EXPECT_FALSE(storage_->tableExists(u"_Colours"));
}

// The steps of a new generation are checked as the schema they leave at its commit: the same
// steps in either order are committed, or both orders are refused with the same reference named.
TEST_F(ReferencedTableDrop, TheOrderOfTheStepsDoesNotMatter) {
    struct Case {
        std::vector<const char16_t*> steps;
        int32_t message;         // 0: committed
        const char16_t* detail;  // the message with its arguments
        bool bothOrders = true;  // false: the later step undoes the earlier one
    };
    const Case cases[] = {
        {{u"DROP NEW GENERATION TABLE Colours",
          u"CREATE NEW GENERATION (TABLE Goods (FIELD ID REF SELF), TABLE Orders (FIELD ID REF SELF))"},
         0,
         u""},
        {{u"DROP NEW GENERATION TABLE Colours", u"CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF)",
          u"DROP NEW GENERATION TABLE Orders"},
         0,
         u""},
        {{u"CREATE NEW GENERATION TABLE Colours (FIELD Name STRING(10))",
          u"CREATE NEW GENERATION (TABLE Goods (FIELD ID REF SELF), TABLE Orders (FIELD ID REF SELF))"},
         0,
         u""},
        {{u"DROP NEW GENERATION TABLE Colours", u"CREATE NEW GENERATION TABLE Colours (FIELD ID REF SELF)"},
         0,
         u"",
         false},
        {{u"DROP NEW GENERATION TABLE Colours", u"CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF)"},
         493,
         u"M493 Colours Shade Orders.Lines"},
        {{u"CREATE NEW GENERATION TABLE Colours (FIELD Name STRING(10))",
          u"CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF)"},
         499,
         u"M499 Colours Shade Orders.Lines"},
    };
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            if (reversed && !c.bothOrders) continue;
            std::vector<const char16_t*> steps = c.steps;
            if (reversed) std::reverse(steps.begin(), steps.end());
            core::wstring batch;
            for (const char16_t* step : steps) batch += core::wstring(step) + u"; ";
            batch += u"COMMIT NEW GENERATION";
            SCOPED_TRACE(core::to_utf8(batch));
            const core::wstring before = storedSchema();
            const int32_t rowsBefore = colours();
            core::wstring detail;
            EXPECT_EQ(refusal(batch, detail), c.message) << core::to_utf8(detail);
            EXPECT_NE(detail.find(c.detail), core::wstring::npos) << core::to_utf8(detail);
            if (c.message != 0) {
                EXPECT_EQ(storedSchema(), before);
                EXPECT_EQ(colours(), rowsBefore);
                run(manager_.get(), u"REMOVE NEW GENERATION");
                continue;
            }
            // Committed: the old generation's tables are given up, the schema opens, and the next
            // case starts from the tables of the fixture again.
            run(manager_.get(), u"REMOVE OLD GENERATION");
            EXPECT_EQ(generationsOfAFreshManager(), 1);
            run(manager_.get(),
                u"DROP ALL; CREATE (TABLE Colours (FIELD ID REF SELF), "
                u"TABLE Goods (FIELD ID REF SELF, FIELD Colour REF(Colours)), "
                u"TABLE Orders (FIELD ID REF SELF, TABLE Lines (FIELD Shade REF(Colours))))");
        }
    }
}

}  // namespace
