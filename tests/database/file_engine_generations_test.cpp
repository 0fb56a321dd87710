// End to end: CREATE and the generation statements through the real file engine (the file-engine
// storage over a data file in a private folder) leave the physical tables and stored objects that
// the structure manager describes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "file_engine_test.h"
#include "database/db_structure_manager.h"
#include "database/sql_batch_runner.h"
#include "dataaccess/file_engine_storage.h"
#include "fakes/marked_messages.h"
#include "platform/core/locale.h"
#include "platform/engine/interfaces.h"
#include "schema/db_schema.h"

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
    ASSERT_TRUE(storage_->loadObject(u"DBSchema", stored.get()));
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

}  // namespace
