// End to end: CREATE and the generation statements through the real file engine (the file-engine
// storage over a data file in a private folder) leave the physical tables and stored objects that
// the structure manager describes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "dataaccess/file_engine_storage.h"
#include "database/data_base_impl.h"
#include "database/run/batch_runner.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "fakes/marked_messages.h"
#include "file_engine_test.h"
#include "platform/core/locale.h"
#include "platform/core/step_points.h"
#include "platform/engine/interfaces.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"
#include "schema/schema_text.h"

using namespace korvane;

namespace {

class FileEngineGenerations : public FileEngineTest {
protected:
    FileEngineGenerations() : FileEngineTest("en_US") {}
    void SetUp() override {
        FileEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        runner_ = std::make_unique<SqlBatchRunner>(manager_.get());
        runner_->setEngine(storage_.get());
    }
    void TearDown() override {
        runner_.reset();
        FileEngineTest::TearDown();
    }
    void run(const core::wstring& text) {
        core::WideStringStream source(text);
        runner_->run(source);
    }
    bool exists(const core::wstring& name) { return storage_->tableExists(name); }
    // The schema text of the stored "DBSchema".
    core::wstring storedSchema() {
        auto stored = DBSchema::create();
        EXPECT_TRUE(storage_->readStoredObject(u"DBSchema", stored.get()));
        return writeSchemaText(stored.get());
    }

    std::unique_ptr<SqlBatchRunner> runner_;
};

TEST_F(FileEngineGenerations, CreateCommitAndRemoveLeaveThePhysicalTables) {
    run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20), TABLE Lines (FIELD Qty NUMERIC(10,2)))");
    EXPECT_TRUE(exists(u"_Goods"));
    EXPECT_TRUE(exists(u"_Goods_Lines"));

    run(u"CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(40), "
        u"TABLE Lines (FIELD Qty NUMERIC(10,2)))");
    EXPECT_TRUE(exists(u"_GoodsNG"));
    EXPECT_TRUE(exists(u"_Goods_LinesNG"));
    EXPECT_FALSE(exists(u"DBChanges"));

    run(u"COMMIT NEW GENERATION");
    EXPECT_TRUE(exists(u"_GoodsOG"));
    EXPECT_TRUE(exists(u"_Goods_LinesOG"));
    EXPECT_FALSE(exists(u"_GoodsNG"));
    EXPECT_TRUE(exists(u"_Goods"));
    EXPECT_TRUE(exists(u"DBSchemaOG"));
    EXPECT_TRUE(exists(u"DBChanges"));

    // A fresh manager over the same file finds the committed generation.
    core::InterfacePtr<DBStructureManager> reopened{new DBStructureManager()};
    SqlBatchRunner other(reopened.get());
    other.setEngine(storage_.get());
    core::WideStringStream get(u"GET NGENERATIONS");
    auto result = other.run(get);
    ASSERT_TRUE(result->next());
    int32_t mode = 0;
    ASSERT_TRUE(result->getInt32(0, mode));
    EXPECT_EQ(mode, 2);

    run(u"REMOVE OLD GENERATION");
    EXPECT_FALSE(exists(u"_GoodsOG"));
    EXPECT_FALSE(exists(u"_Goods_LinesOG"));
    EXPECT_FALSE(exists(u"DBSchemaOG"));
    EXPECT_FALSE(exists(u"DBChanges"));
    EXPECT_TRUE(exists(u"_Goods"));

    auto stored = DBSchema::create();
    ASSERT_TRUE(storage_->readStoredObject(u"DBSchema", stored.get()));
    IDBTable* goods = stored->tableByName(u"Goods");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->fieldByName(u"Name")->type()[0].length, 40);
}

TEST_F(FileEngineGenerations, AStrayNewGenerationCopyIsReplaced) {
    run(u"CREATE NEW GENERATION TABLE Fresh (FIELD ID REF SELF); REMOVE NEW GENERATION");
    // A build that ended without removing its copy leaves "_FreshNG" behind.
    run(u"CREATE NEW GENERATION TABLE Fresh (FIELD ID REF SELF)");
    manager_->releaseClient();
    core::InterfacePtr<DBStructureManager> next{new DBStructureManager()};
    SqlBatchRunner again(next.get());
    again.setEngine(storage_.get());
    core::WideStringStream text(u"CREATE NEW GENERATION TABLE Fresh (FIELD ID REF SELF, FIELD F BOOLEAN)");
    ASSERT_TRUE(exists(u"_FreshNG"));
    again.run(text);
    EXPECT_TRUE(exists(u"_FreshNG"));
}

// Schema statements followed by more than ";" are refused before the data file changes: no table
// is made, dropped or renamed, no new generation is begun, and the stored schema stays as it was;
// the CREATE without the rest then makes its table.
TEST_F(FileEngineGenerations, AStatementFollowedByMoreLeavesTheDataFileAsItWas) {
    run(u"CREATE TABLE Goods (FIELD ID REF SELF)");
    const core::wstring stored = storedSchema();
    for (const char16_t* statement :
         {u"CREATE TABLE X (FIELD A NUMERIC(5,0)) junk",
          u"CREATE (TABLE X (FIELD A NUMERIC(5,0)), TABLE Y (FIELD ID REF SELF, TABLE L (FIELD Q BOOLEAN))) Y",
          u"CREATE NEW GENERATION TABLE X (FIELD A NUMERIC(5,0)) X", u"DROP TABLE Goods Goods",
          u"RENAME TABLE Goods TO Wares Goods"}) {
        SCOPED_TRACE(core::to_utf8(statement));
        try {
            run(statement);
            ADD_FAILURE() << "the statement ran";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.messageId(), 121);
        }
        for (const char16_t* name : {u"_X", u"_Y", u"_Y_L", u"_XNG", u"_Wares"})
            EXPECT_FALSE(exists(name)) << core::to_utf8(name);
        EXPECT_TRUE(exists(u"_Goods"));
        EXPECT_EQ(storedSchema(), stored);
    }
    run(u"CREATE TABLE X (FIELD A NUMERIC(5,0))");
    EXPECT_TRUE(exists(u"_X"));
    EXPECT_EQ(storedSchema(),
              u"CREATE\n(\n"
              u"    TABLE Goods REF 1\n    (\n        FIELD ID (REF SELF)\n    ),\n"
              u"    TABLE X REF 2\n    (\n        FIELD A (NUMERIC(5,0))\n    )\n"
              u")\n");
}

}  // namespace

namespace {

const char* stop_step = nullptr;

void stop_at(const char* step) {
    if (stop_step != nullptr && std::strcmp(step, stop_step) == 0) throw core::Exception(u"stopped");
}

enum class Layout { old_generation, new_generation };

// A swap stopped at each of its steps (by a failure there, outside any transaction, as a data file
// without transactions or an older build could be left), then what the next open, a statement,
// REMOVE OLD GENERATION and RESTORE do with what was left.
struct StoppedSwap {
    const char* step;
    bool inRemoval;            // stopped inside REMOVE OLD GENERATION (else inside COMMIT)
    int32_t generations;       // GET NGENERATIONS after the next open
    int32_t refusal;           // the message of a CREATE then (0: allowed)
    int32_t removeOldRefusal;  // the message of REMOVE OLD GENERATION then (0: allowed)
    Layout layout;             // after RESTORE (and REMOVE OLD GENERATION where it is allowed)
};
// Shown by its step, so that the listed test names stay the same from build to build.
void PrintTo(const StoppedSwap& c, std::ostream* out) { *out << c.step; }

const StoppedSwap stopped_swaps[] = {
    {"commit.changes-stored", false, 3, 487, 547, Layout::old_generation},
    {"commit.new-table-renamed", false, 3, 487, 547, Layout::old_generation},
    {"commit.old-table-renamed", false, 3, 487, 547, Layout::old_generation},
    {"commit.old-schema-renamed", false, 3, 487, 547, Layout::old_generation},
    {"commit.new-schema-stored", false, 2, 487, 0, Layout::new_generation},
    // A removal is finished by the open: its swap was committed.
    {"remove-old.changes-dropped", true, 1, 0, 0, Layout::new_generation},
    {"remove-old.old-table-dropped", true, 1, 0, 0, Layout::new_generation},
    {"remove-old.old-schema-dropped", true, 1, 0, 0, Layout::new_generation},
};

class StoppedSwaps : public FileEngineGenerations, public ::testing::WithParamInterface<StoppedSwap> {
protected:
    void TearDown() override {
        core::set_step_observer(nullptr);
        stop_step = nullptr;
        FileEngineGenerations::TearDown();
    }
    // A batch of a process that opened the data file after the stop.
    int32_t errorAfterOpen(SqlBatchRunner& runner, const core::wstring& text) {
        core::WideStringStream source(text);
        try {
            runner.run(source);
        } catch (const DataBaseException& e) {
            return e.messageId();
        }
        return 0;
    }
    std::vector<core::wstring> storedTables() {
        auto stored = DBSchema::create();
        EXPECT_TRUE(storage_->readStoredObject(u"DBSchema", stored.get()));
        std::vector<core::wstring> names;
        for (const auto& table : stored->tables()) names.push_back(table->name());
        return names;
    }
    // A new generation of Goods (with Memo), Fresh and without Gone, whose commit (or, once
    // committed, whose removal of the old generation) stops at the case's step.
    void stopSwap(const StoppedSwap& c) {
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20)); CREATE TABLE Gone (FIELD ID REF SELF); "
            u"CREATE TABLE Kept (FIELD ID REF SELF)");
        run(u"CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20), FIELD Memo STRING(10)); "
            u"CREATE NEW GENERATION TABLE Fresh (FIELD ID REF SELF); DROP NEW GENERATION TABLE Gone");
        if (c.inRemoval) run(u"COMMIT NEW GENERATION");
        stop_step = c.step;
        core::set_step_observer(&stop_at);
        if (c.inRemoval) EXPECT_THROW(manager_->removeOldGeneration(nullptr, storage_.get()), core::Exception);
        else EXPECT_THROW(manager_->commitNewGeneration(nullptr, storage_.get()), core::Exception);
    }
    int32_t generationsOf(SqlBatchRunner& runner) {
        core::WideStringStream get(u"GET NGENERATIONS");
        auto answer = runner.run(get);
        int32_t generations = -1;
        EXPECT_TRUE(answer->next() && answer->getInt32(0, generations));
        return generations;
    }
    // One generation, the stored schema describing its tables, and no copy left.
    void expectLayout(Layout layout) {
        for (const char16_t* name : {u"DBSchemaOG", u"DBChanges", u"_GoodsOG", u"_GoneOG", u"_GoodsNG", u"_FreshNG"})
            EXPECT_FALSE(exists(name)) << core::to_utf8(name);
        EXPECT_TRUE(exists(u"_Kept"));
        if (layout == Layout::old_generation) {
            EXPECT_EQ(storedTables(), (std::vector<core::wstring>{u"Goods", u"Gone", u"Kept"}));
            EXPECT_TRUE(exists(u"_Gone"));
            EXPECT_FALSE(exists(u"_Fresh"));
            EXPECT_FALSE(hasColumn(u"_Goods", u"_Memo"));
        } else {
            EXPECT_EQ(storedTables(), (std::vector<core::wstring>{u"Kept", u"Goods", u"Fresh"}));
            EXPECT_FALSE(exists(u"_Gone"));
            EXPECT_TRUE(exists(u"_Fresh"));
            EXPECT_TRUE(hasColumn(u"_Goods", u"_Memo"));
        }
    }
    bool hasColumn(const core::wstring& table, const core::wstring& column) {
        try {
            engineSql(u"SELECT " + column + u" FROM " + table);
            return true;
        } catch (const core::Exception&) {
            return false;
        }
    }
};

TEST_P(StoppedSwaps, TheNextOpenAndRestoreLeaveOneGenerationThatTheStoredSchemaDescribes) {
    const StoppedSwap& c = GetParam();
    stopSwap(c);
    core::set_step_observer(nullptr);
    runner_.reset();
    manager_->releaseClient();

    core::InterfacePtr<DBStructureManager> opened{new DBStructureManager()};
    SqlBatchRunner next(opened.get());
    next.setEngine(storage_.get());
    EXPECT_EQ(generationsOf(next), c.generations);
    EXPECT_EQ(errorAfterOpen(next, u"CREATE TABLE Other (FIELD ID REF SELF)"), c.refusal);
    if (c.refusal == 0) {
        EXPECT_EQ(errorAfterOpen(next, u"DROP TABLE Other"), 0);
    }
    EXPECT_EQ(errorAfterOpen(next, u"REMOVE OLD GENERATION"), c.removeOldRefusal);
    EXPECT_EQ(errorAfterOpen(next, u"RESTORE"), 0);
    EXPECT_EQ(opened->mode(), generation_normal);

    expectLayout(c.layout);
    // The schema in force is the stored one: another restructuring runs on it.
    EXPECT_EQ(errorAfterOpen(next,
                             u"CREATE NEW GENERATION TABLE Kept (FIELD ID REF SELF, FIELD K BOOLEAN); "
                             u"COMMIT NEW GENERATION; REMOVE OLD GENERATION"),
              0);
    EXPECT_FALSE(exists(u"_KeptOG"));
    EXPECT_TRUE(hasColumn(u"_Kept", u"_K"));
}

// A component opened beside a stopped removal of the old generation that its open could not
// finish either, then detached: the new generation, already in force, stays, and the next open
// finishes the removal.
const StoppedSwap detached_beside[] = {
    {"remove-old.changes-dropped", true, 1, 0, 0, Layout::new_generation},
};

class DetachedBesideStoppedSwaps : public StoppedSwaps {};

TEST_P(DetachedBesideStoppedSwaps, LeaveOneGenerationThatTheStoredSchemaDescribes) {
    const StoppedSwap& c = GetParam();
    stopSwap(c);
    runner_.reset();
    manager_->releaseClient();

    {
        // The step still fails while this component opens, so the swap stays as it was found.
        core::InterfacePtr<DBStructureManager> beside{new DBStructureManager()};
        core::InterfacePtr<DataBaseImpl> db{new DataBaseImpl()};
        db->setStatementSide(std::make_unique<SqlStatementSide>(*db, beside.get()));
        ASSERT_EQ(db->attach(storage_.get(), nullptr), 0);
        core::InterfacePtr<IRecordReader> answer;
        db->executeString(answer, u"GET NGENERATIONS");
        core::set_step_observer(nullptr);
        ASSERT_EQ(beside->mode(), generation_interrupted);
        db->detach();
    }

    core::InterfacePtr<DBStructureManager> opened{new DBStructureManager()};
    SqlBatchRunner next(opened.get());
    next.setEngine(storage_.get());
    EXPECT_EQ(generationsOf(next), c.generations);
    EXPECT_EQ(opened->mode(), generation_normal);
    expectLayout(c.layout);
}

std::string step_name(const ::testing::TestParamInfo<StoppedSwap>& info) {
    std::string name = info.param.step;
    for (char& ch : name)
        if (ch == '.' || ch == '-') ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachStep, StoppedSwaps, ::testing::ValuesIn(stopped_swaps), step_name);
INSTANTIATE_TEST_SUITE_P(EachStep, DetachedBesideStoppedSwaps, ::testing::ValuesIn(detached_beside), step_name);

}  // namespace
