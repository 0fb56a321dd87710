// End to end: INSERT, UPDATE and DELETE through the database component on the real file engine,
// checked by a SELECT of the same batch runner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "file_engine_test.h"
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

class WriteEndToEnd : public FileEngineTest {
  protected:
    void SetUp() override {
        FileEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        db_->setStatementSide(std::make_unique<SqlStatementSide>(*db_, manager_.get()));
        ASSERT_EQ(db_->attach(storage_.get(), nullptr), 0);
    }
    void TearDown() override {
        db_->detach();
        db_ = nullptr;
        FileEngineTest::TearDown();
    }
    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        db_->executeString(result, text);
        return result;
    }
    // The rows of a one-statement SELECT.
    core::wstring rows(const core::wstring& text) { return first_result_rows(run(text).get()); }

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
