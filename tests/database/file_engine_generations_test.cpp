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
        EXPECT_TRUE(storage_->loadObject(u"DBSchema", stored.get()));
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
    EXPECT_EQ(storedSchema(), u"CREATE\n(\n"
                              u"    TABLE Goods REF 1\n    (\n        FIELD ID (REF SELF)\n    ),\n"
                              u"    TABLE X REF 2\n    (\n        FIELD A (NUMERIC(5,0))\n    )\n"
                              u")\n");
}

}  // namespace
