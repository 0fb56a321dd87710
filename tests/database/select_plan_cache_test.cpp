// The plans a database component keeps for batches that are one SELECT: a repeated text is read
// and planned once; every change of the schema, the generations or the parameters' types, in this
// component or in another over the same structure manager, makes it planned again; the answers
// are always those of the schema in force.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "file_engine_test.h"
#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "schema/database_exception.h"

using namespace korvane;

namespace {

// Goods (key, Name, Code) with rows "one" (Code 0x0001) and "two" (0x0002), and Other (key).
class SelectPlans : public FileEngineTest {
  protected:
    void SetUp() override {
        FileEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        side_ = attach(*db_, manager_.get());
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, FIELD Code BINARY(2) VARYING); "
            u"CREATE TABLE Other (FIELD ID REF SELF)");
        engineSql(u"INSERT INTO _Goods (_IDRRef, _Name, _Code)\nSELECT 0x" + core::wstring(31, u'0') +
                  u"1, 'one', 0x0001\nUNION ALL\nSELECT 0x" + core::wstring(31, u'0') + u"2, 'two', 0x0002");
    }
    void TearDown() override {
        for (auto& db : {db_, other_})
            if (db) db->detach();
        db_ = nullptr;
        other_ = nullptr;
        FileEngineTest::TearDown();
    }
    SqlStatementSide* attach(DataBaseImpl& db, DBStructureManager* manager) {
        auto side = std::make_unique<SqlStatementSide>(db, manager);
        SqlStatementSide* kept = side.get();
        db.setStatementSide(std::move(side));
        EXPECT_EQ(db.attach(storage_.get(), nullptr), 0);
        return kept;
    }
    core::InterfacePtr<IRecordReader> run(const core::wstring& text, DataBaseImpl* db = nullptr) {
        core::InterfacePtr<IRecordReader> result;
        (db != nullptr ? db : db_.get())->executeString(result, text);
        return result;
    }
    core::wstring rows(const core::wstring& text, DataBaseImpl* db = nullptr) {
        return first_result_rows(run(text, db).get());
    }
    // The rows of a one-statement batch run with one parameter @P.
    core::wstring rowsWith(const core::wstring& text, std::vector<uint8_t> p) {
        LiteralTextBuffer statement;
        statement.append(text);
        StatementParameter parameter;
        parameter.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(p));
        statement.parameters[u"P"] = parameter;
        core::InterfacePtr<IRecordReader> result;
        db_->executeStatement(result, statement);
        return first_result_rows(result.get());
    }
    uint64_t planned(const SqlStatementSide* side = nullptr) const {
        return (side != nullptr ? side : side_)->selectHandler().plannedStatements();
    }

    static constexpr const char16_t* names = u"SELECT G.Name AS Name FROM Goods G ORDER BY G.Name";

    core::InterfacePtr<DataBaseImpl> db_{new DataBaseImpl()};
    core::InterfacePtr<DataBaseImpl> other_;
    SqlStatementSide* side_ = nullptr;
};

TEST_F(SelectPlans, ARepeatedTextIsReadAndPlannedOnce) {
    EXPECT_EQ(rows(names), u"one;two");
    core::wstring position;
    db_->positionText(position);
    EXPECT_EQ(planned(), 1u);
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(planned(), 1u);
    core::wstring again;
    db_->positionText(again);
    EXPECT_EQ(again, position) << "the position after a reused plan is the one after reading it";

    // Another text, and a batch of more than one statement, are read and planned each time.
    EXPECT_EQ(rows(u"SELECT G.Name AS Name FROM Goods G WHERE G.Name = \"two\""), u"two");
    EXPECT_EQ(planned(), 2u);
    for (int i = 0; i < 2; ++i) {
        auto result = run(u"SELECT G.Name AS Name FROM Goods G WHERE G.Name = \"one\"; SELECT G.Name AS N FROM Goods G");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->rowCount(), 2);
    }
    EXPECT_EQ(planned(), 6u);
}

TEST_F(SelectPlans, InsideATransactionThePlanIsMadeForItsDepth) {
    EXPECT_EQ(rows(names), u"one;two");
    db_->beginTransaction();
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(planned(), 2u);
    EXPECT_TRUE(db_->commitTransaction());
    // One plan per text: the transaction's replaced the first.
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(planned(), 3u);
}

struct SchemaChange {
    const char16_t* name;
    const char16_t* batch;
};

class SelectPlansAfterASchemaChange : public SelectPlans, public ::testing::WithParamInterface<SchemaChange> {};

TEST_P(SelectPlansAfterASchemaChange, ThePlanIsMadeAgain) {
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(rows(names), u"one;two");
    ASSERT_EQ(planned(), 1u);
    run(GetParam().batch);
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(planned(), 2u);
    EXPECT_EQ(rows(names), u"one;two");
    EXPECT_EQ(planned(), 2u) << "kept again under the new schema";
}

INSTANTIATE_TEST_SUITE_P(
    Statements, SelectPlansAfterASchemaChange,
    ::testing::Values(SchemaChange{u"Create", u"CREATE TABLE Third (FIELD ID REF SELF)"},
                      SchemaChange{u"Drop", u"DROP TABLE Other"},
                      SchemaChange{u"Rename", u"RENAME TABLE Other TO Another"},
                      SchemaChange{u"NewGeneration", u"CREATE NEW GENERATION TABLE Other (FIELD ID REF SELF, FIELD F BOOLEAN)"},
                      SchemaChange{u"Restructure",
                                   u"CREATE NEW GENERATION TABLE Other (FIELD ID REF SELF, FIELD F BOOLEAN); "
                                   u"COMMIT NEW GENERATION; REMOVE OLD GENERATION"},
                      SchemaChange{u"GenerationView", u"SET GENERATION OLD"}),
    [](const ::testing::TestParamInfo<SchemaChange>& info) { return core::to_utf8(info.param.name); });

TEST_F(SelectPlans, APlanOfADroppedTableIsNeverSentAgain) {
    EXPECT_EQ(rows(names), u"one;two");
    run(u"DROP TABLE Goods; CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name NUMERIC(5,0))");
    engineSql(u"INSERT INTO _Goods (_IDRRef, _Name) VALUES (0x" + core::wstring(31, u'0') + u"3, 7)");
    EXPECT_EQ(rows(names), u"7");
    EXPECT_EQ(planned(), 2u);
}

TEST_F(SelectPlans, AChangeThroughAnotherComponentOfTheSameManagerMakesThePlanAgain) {
    other_ = core::InterfacePtr<DataBaseImpl>(new DataBaseImpl());
    SqlStatementSide* otherSide = attach(*other_, manager_.get());
    EXPECT_EQ(rows(names), u"one;two");
    // Each component plans for itself: no plan passes from one to the other.
    EXPECT_EQ(rows(names, other_.get()), u"one;two");
    EXPECT_EQ(planned(otherSide), 1u);

    run(u"DROP TABLE Goods; CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name NUMERIC(5,0))", other_.get());
    engineSql(u"INSERT INTO _Goods (_IDRRef, _Name) VALUES (0x" + core::wstring(31, u'0') + u"3, 7)");
    EXPECT_EQ(rows(names), u"7");
    EXPECT_EQ(planned(), 2u);
    EXPECT_EQ(rows(names, other_.get()), u"7");
    EXPECT_EQ(planned(otherSide), 2u);
}

TEST_F(SelectPlans, AParameterOfAnotherTypeMakesThePlanAgain) {
    const core::wstring byCode = u"SELECT G.Name AS Name FROM Goods G WHERE G.Code = @P";
    EXPECT_EQ(rowsWith(byCode, {0x00, 0x01}), u"one");
    // The same type (BINARY(2)) with another value: the plan is reused, the value is the new one.
    EXPECT_EQ(rowsWith(byCode, {0x00, 0x02}), u"two");
    EXPECT_EQ(planned(), 1u);
    EXPECT_EQ(rowsWith(byCode, {0x00, 0x00, 0x02}), u"");
    EXPECT_EQ(planned(), 2u);
    EXPECT_EQ(rowsWith(byCode, {0x00, 0x01}), u"one");
    EXPECT_EQ(planned(), 3u) << "one plan per text: the last type's replaced the first";
}

}  // namespace
