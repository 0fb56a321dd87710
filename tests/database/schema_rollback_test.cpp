// A transaction that changed a schema or the generations and is rolled back leaves the component
// on the schema the data file holds again: the tables it made are unknown, the generations it
// committed are back to one, and a new generation built before it is still being buil
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fakes/marked_messages.h"
#include "file_engine_test.h"
#include "schema/database_exception.h"

namespace korvane {
namespace {

class SchemaRollback : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING); "
            u"INSERT INTO Goods (Name) VALUES (\"a\")");
    }
    // The message id of the batch's error (-1 for an error without one), 0 when it runs.
    int32_t refusal(const core::wstring& text) {
        try {
            run(text);
        } catch (const DataBaseException& e) {
            return e.messageId() != 0 ? e.messageId() : -1;
        }
        return 0;
    }
    // What GET NGENERATIONS answers.
    int32_t generations() {
        core::InterfacePtr<IRecordReader> result = run(u"GET NGENERATIONS");
        int32_t n = 0;
        return result && result->next() && result->getInt32(0, n) ? n : -1;
    }
    bool knows(const char16_t* table) {
        core::InterfacePtr<IDBSchema> schema;
        db_->currentSchema(schema);
        return schema && schema->tableByName(table) != nullptr;
    }
};

TEST_F(SchemaRollback, TheLoadedSchemaFollowsTheRollback) {
    struct Case {
        const char* what;
        const char16_t* before;  // run before the transaction (may be empty)
        const char16_t* inside;  // run inside it, then rolled back
        std::function<void()> expect;
    };
    const Case cases[] = {
        {"a table made", u"", u"CREATE TABLE X (FIELD ID REF SELF, FIELD N NUMERIC(5))",
         [this] {
             EXPECT_FALSE(knows(u"X"));
             EXPECT_NE(refusal(u"INSERT INTO X (N) VALUES (1)"), 0);
             EXPECT_EQ(refusal(u"CREATE TABLE X (FIELD ID REF SELF, FIELD N NUMERIC(5)); "
                               u"INSERT INTO X (N) VALUES (1)"),
                       0);
         }},
        {"a new generation committed", u"",
         u"CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, FIELD Q NUMERIC(5)); "
         u"COMMIT NEW GENERATION",
         [this] {
             EXPECT_EQ(generations(), 1);
             EXPECT_EQ(rows(u"SELECT G.Name AS Name FROM Goods G"), u"a");
             EXPECT_EQ(refusal(u"INSERT INTO Goods (Name) VALUES (\"b\")"), 0);
         }},
        {"a table dropped", u"", u"DROP TABLE Goods",
         [this] {
             EXPECT_TRUE(knows(u"Goods"));
             EXPECT_EQ(rows(u"SELECT G.Name AS Name FROM Goods G"), u"a");
         }},
        {"a new generation built before", u"CREATE NEW GENERATION TABLE Fresh (FIELD ID REF SELF)",
         u"CREATE NEW GENERATION TABLE Other (FIELD ID REF SELF); COMMIT NEW GENERATION",
         [this] {
             EXPECT_EQ(generations(), 1);
             // The build goes on as it was: Fresh without Other.
             EXPECT_EQ(refusal(u"COMMIT NEW GENERATION; REMOVE OLD GENERATION"), 0);
             EXPECT_TRUE(knows(u"Fresh"));
             EXPECT_FALSE(knows(u"Other"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.before != 0) run(c.before);
        db_->beginTransaction();
        run(c.inside);
        db_->rollbackTransaction();
        c.expect();
        // The next case starts from Goods alone.
        run(u"DROP ALL; CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING); "
            u"INSERT INTO Goods (Name) VALUES (\"a\")");
    }
}

}  // namespace
}  // namespace korvane
