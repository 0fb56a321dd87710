// End to end: INSERT, UPDATE and DELETE through the database component on the real file engine,
// checked by a SELECT of the same batch runner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "database/data_base_impl.h"
#include "database/db_structure_manager.h"
#include "database/sql_statement_side.h"
#include "dataaccess/file_engine_storage.h"
#include "fakes/marked_messages.h"
#include "platform/core/locale.h"
#include "platform/core/numeric.h"
#include "platform/engine/interfaces.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"

using namespace korvane;

namespace {

class WriteEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "k5wr-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        database_ = lodrix::create_database();
        database_->create(core::from_utf8((dir_ / "Z7k5.z7d").string()), core::Locale("ru_RU"));
        storage_ = FileEngineStorage::create();
        storage_->setEngineConnection(database_.get());
        auto empty = DBSchema::create();
        storage_->storeObject(u"DBSchema", empty.get());
        db_->setStatementSide(std::make_unique<SqlStatementSide>(*db_, manager_.get()));
        ASSERT_EQ(db_->attach(storage_.get(), nullptr), 0);
    }
    void TearDown() override {
        db_->detach();
        db_ = nullptr;
        storage_ = nullptr;
        database_->close();
        database_ = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        db_->executeString(result, text);
        return result;
    }
    // The rows of a one-statement SELECT: values separated by "|", rows by ";".
    core::wstring rows(const core::wstring& text) {
        auto batch = run(text);
        EXPECT_TRUE(batch && batch->next());
        core::InterfacePtr<IRecordReader> result;
        EXPECT_TRUE(batch->getTable(0, result));
        if (!result) return u"<none>";
        core::wstring out;
        while (result->next()) {
            if (!out.empty()) out += u";";
            for (int32_t c = 0; c < result->columnCount(); ++c) {
                if (c != 0) out += u"|";
                core::wstring s;
                core::Numeric n;
                if (result->getString(c, s)) out += s;
                else if (result->getNumeric(c, n)) out += n.toString();
                else out += u"?";
            }
        }
        return out;
    }

    std::filesystem::path dir_;
    core::InterfacePtr<lodrix::IDatabase> database_;
    core::InterfacePtr<FileEngineStorage> storage_;
    core::InterfacePtr<DBStructureManager> manager_{new DBStructureManager()};
    core::InterfacePtr<DataBaseImpl> db_{new DataBaseImpl()};
};

TEST_F(WriteEndToEnd, InsertUpdateAndDeleteChangeTheStoredRows) {
    run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD A NUMERIC(10,0), FIELD Name STRING(20) VARYING)");
    run(u"INSERT INTO Goods (A, Name) VALUES (1, \"яблоко\"); INSERT INTO Goods (A, Name) VALUES (2, \"two\"); "
        u"INSERT INTO Goods (A, Name) VALUES (3, \"three\")");
    EXPECT_EQ(rows(u"SELECT G.A AS A, G.Name AS N FROM Goods G ORDER BY G.A"), u"1|яблоко;2|two;3|three");
    run(u"UPDATE Goods SET Name = \"TWO\", A = 20 WHERE Goods.A = 2");
    run(u"DELETE FROM Goods WHERE Goods.A = 3");
    EXPECT_EQ(rows(u"SELECT G.A AS A, G.Name AS N FROM Goods G ORDER BY G.A"), u"1|яблоко;20|TWO");
    db_->beginTransaction();
    run(u"DELETE FROM Goods");
    db_->rollbackTransaction();
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS C FROM Goods G"), u"2");
    run(u"DELETE FROM Goods");
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS C FROM Goods G"), u"0");
}

}  // namespace
