// End to end: request parameters ("@name") wherever a statement may name them, sent with the texts
// that write them, through the database component on the real file engine. Every case is given
// the same three parameters; a case whose answer changes when two of them change places shows
// that the values go in the order of their marks.
#include <gtest/gtest.h>

#include <map>

#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "file_engine_test.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"

using namespace korvane;

namespace {

// Items (key, N, Code, nested Parts (Q, Code)) and Plain (N, Code; no key field); Code is 0x0001,
// 0x0002 or 0x0003, one per row of each table.
class RequestParametersEndToEnd : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Items (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD Code BINARY(2) VARYING, "
            u"TABLE Parts (FIELD Q NUMERIC(5,0), FIELD PCode BINARY(2) VARYING)); "
            u"CREATE TABLE Plain (FIELD N NUMERIC(5,0), FIELD Code BINARY(2) VARYING)");
        engineSql(
            u"INSERT INTO _Items (_IDRRef, _N, _Code)\n"
            u"SELECT 0x" +
            id(1) + u", 1, 0x0001\nUNION ALL\nSELECT 0x" + id(2) +
            u", 2, 0x0002\n"
            u"UNION ALL\nSELECT 0x" +
            id(3) + u", 3, 0x0003");
        engineSql(
            u"INSERT INTO _Items_Parts (_Items_IDRRef, _KeyField, _Q, _PCode)\n"
            u"SELECT 0x" +
            id(1) +
            u", 0x00000001, 10, 0x0001\n"
            u"UNION ALL\nSELECT 0x" +
            id(1) +
            u", 0x00000002, 11, 0x0002\n"
            u"UNION ALL\nSELECT 0x" +
            id(2) + u", 0x00000001, 20, 0x0002");
        engineSql(
            u"INSERT INTO _Plain (_N, _Code)\nSELECT 1, 0x0001\nUNION ALL\nSELECT 2, 0x0002\n"
            u"UNION ALL\nSELECT 3, 0x0003");
        core::InterfacePtr<IDBSchema> schema;
        db_->currentSchema(schema);
        items_ = core::ascii_to_wide(std::to_string(schema->tableByName(u"Items")->tableNumber()));
    }
    static core::wstring id(int n) { return core::wstring(31, u'0') + core::ascii_to_wide(std::to_string(n)); }
    // The reference literal of item n.
    core::wstring ref(int n) const { return items_ + u":" + id(n); }

    // Runs the statement with @A = 0x0002, @B = 0x0003 and @C = 0x0001 (or with A and C changing
    // places) and answers the rows of the last statement of the batch.
    core::wstring runWithParameters(const core::wstring& text, bool swapped = false) {
        LiteralTextBuffer statement;
        statement.append(text);
        const std::map<core::wstring, std::vector<uint8_t>> values{
            {u"A", {0x00, uint8_t(swapped ? 1 : 2)}}, {u"B", {0x00, 0x03}}, {u"C", {0x00, uint8_t(swapped ? 2 : 1)}}};
        for (const auto& [name, bytes] : values) {
            StatementParameter p;
            p.bytes = std::make_shared<const std::vector<uint8_t>>(bytes);
            statement.parameters[name] = p;
        }
        core::InterfacePtr<IRecordReader> batch;
        db_->executeStatement(batch, statement);
        return lastRows(batch.get());
    }
    // The rows of the batch's last result: a record set, or the number a change answers.
    static core::wstring lastRows(IRecordReader* batch) {
        if (batch == nullptr) return u"<none>";
        batch->reset();
        core::wstring rows = u"<none>";
        while (batch->next()) {
            core::InterfacePtr<IRecordReader> table;
            int32_t count = 0;
            if (batch->getTable(0, table) && table) rows = result_rows_text(*table);
            else if (batch->getInt32(0, count)) rows = u"#" + core::ascii_to_wide(std::to_string(count));
        }
        return rows;
    }

    core::wstring items_;
};

struct Case {
    const char* place;
    core::wstring statement;
    core::wstring expected;  // the rows of the statement's result (a change: "#" and its count)
    core::wstring check;     // for a change: a SELECT of what it left, without parameters
    core::wstring checked;
    core::wstring swapped;  // the rows with @A and @C changing places ("" when not run)
};

TEST_F(RequestParametersEndToEnd, SelectStatementsSendTheValuesOfTheirMarks) {
    const Case cases[] = {
        {"WHERE", u"SELECT I.N FROM Items I WHERE I.Code = @A AND I.Code <> @C", u"2", u"", u"", u"1"},
        {"a parameter used twice",
         u"SELECT I.N FROM Items I WHERE I.Code = @B OR (I.N = 1 AND I.Code <> @B) ORDER BY I.N", u"1;3", u"", u"",
         u""},
        {"select list",
         u"SELECT I.N, CASE WHEN I.Code = @A THEN 1 ELSE 0 END AS M FROM Items I WHERE I.Code <> @C ORDER BY I.N",
         u"2|1;3|0", u"", u"", u"1|1;3|0"},
        {"ON", u"SELECT I.N FROM Items I INNER JOIN Plain P ON P.N = I.N AND P.Code = @A WHERE I.Code <> @C", u"2", u"",
         u"", u"1"},
        {"GROUP BY and HAVING",
         u"SELECT MAX(P.N) AS M FROM Plain P WHERE P.Code <> @C GROUP BY P.Code HAVING P.Code = @A", u"2", u"", u"",
         u""},
        {"GROUP BY an expression",
         u"SELECT MAX(P.N) AS M FROM Plain P GROUP BY CASE WHEN P.Code = @A THEN 1 ELSE 0 END HAVING COUNT(*) = 1",
         u"2", u"", u"", u"1"},
        {"ORDER BY",
         u"SELECT P.N FROM Plain P WHERE P.Code <> @B ORDER BY CASE WHEN P.Code = @A THEN 0 ELSE 1 END, P.N", u"2;1",
         u"", u"", u"1;2"},
        {"subquery in WHERE",
         u"SELECT I.N FROM Items I WHERE I.Code <> @C AND I.N IN (SELECT P.N FROM Plain P WHERE P.Code = @A)", u"2",
         u"", u"", u"1"},
        {"derived table",
         u"SELECT I.N FROM Items I INNER JOIN (SELECT P.N AS N FROM Plain P WHERE P.Code = @A) Q ON Q.N = I.N "
         u"WHERE I.Code <> @C",
         u"2", u"", u"", u"1"},
        {"UNION parts",
         u"SELECT P.N AS N FROM Plain P WHERE P.Code = @A UNION ALL "
         u"SELECT I.N AS N FROM Items I WHERE I.Code <> @C AND I.Code <> @B ORDER BY N",
         u"2;2", u"", u"", u"1;1"},
        {"nested-table levels", u"SELECT I.N, I.Parts.Q FROM Items I WHERE I.Code <> @B AND I.Code <> @C ORDER BY I.N",
         u"2|[20]", u"", u"", u"1|[10;11]"},
        {"nested-table levels with a condition of their own",
         u"SELECT I.N, I.Parts.Q FROM Items I WHERE I.Code <> @B AND I.Parts.PCode <> @C ORDER BY I.N",
         u"1|[11];2|[20]", u"", u"", u"1|[10]"},
        // Characters that the writer marks parameters with are a string's own inside a string.
        {"a string holding the characters of a mark",
         u"SELECT I.N FROM Items I WHERE I.Code = @A AND \"x\uE000B\uE001y\" <> \"x?y\"", u"2", u"", u"", u"1"},
        {"no parameter", u"SELECT COUNT(*) AS K FROM Plain P", u"3", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(runWithParameters(c.statement), c.expected);
        if (!c.swapped.empty()) {
            EXPECT_EQ(runWithParameters(c.statement, true), c.swapped);
        }
    }
}

TEST_F(RequestParametersEndToEnd, ChangesSendTheValuesOfTheirMarks) {
    const core::wstring items = u"SELECT I.N FROM Items I ORDER BY I.N";
    const core::wstring plain = u"SELECT P.N FROM Plain P ORDER BY P.N";
    const Case cases[] = {
        {"UPDATE direct", u"UPDATE Plain SET N = 9 WHERE Plain.Code = @A AND Plain.Code <> @C", u"#1", plain, u"1;3;9",
         u""},
        {"UPDATE by key", u"UPDATE Items SET N = 9 WHERE Items.ID = " + ref(1) + u" AND Items.Code = @C", u"#1", items,
         u"2;3;9", u""},
        {"UPDATE through the key table", u"UPDATE Items SET N = 9 WHERE Items.Code = @A", u"#1", items, u"1;3;9", u""},
        {"a value computed in the key table's SELECT",
         u"UPDATE Items SET N = CASE WHEN Items.Code = @A THEN 20 ELSE 30 END WHERE Items.Code <> @C", u"#2", items,
         u"1;20;30", u""},
        {"UPDATE with FROM",
         u"UPDATE Items SET N = Plain.N + 10 FROM Plain WHERE Plain.N = Items.N AND Plain.Code = @A", u"#1", items,
         u"1;3;12", u""},
        {"SET and WHERE", u"UPDATE Plain SET Code = @C WHERE Plain.Code = @A", u"#1",
         u"SELECT P.N FROM Plain P WHERE P.Code = 0x0001 ORDER BY P.N", u"1;2", u""},
        {"SET, a value computed from FROM and WHERE",
         u"UPDATE Items SET N = Plain.N + 10, Code = @C FROM Plain WHERE Plain.N = Items.N AND Plain.Code = @A", u"#1",
         u"SELECT I.N FROM Items I WHERE I.Code = 0x0001 ORDER BY I.N", u"1;12", u""},
        {"DELETE direct", u"DELETE FROM Plain WHERE Plain.Code = @A", u"#1", plain, u"1;3", u""},
        {"DELETE by key", u"DELETE FROM Items WHERE Items.ID = " + ref(2) + u" AND Items.Code = @A", u"#1",
         u"SELECT I.N, I.Parts.Q FROM Items I ORDER BY I.N", u"1|[10;11];3|[]", u""},
        {"DELETE through the key table", u"DELETE FROM Items WHERE Items.Code <> @A", u"#2", items, u"2", u""},
        {"dependent DELETE through the key table",
         u"UPDATE Items SET N = 5, (DELETE FROM Parts WHERE PCode = @A) WHERE Items.Code = @C", u"#1",
         u"SELECT I.N, I.Parts.Q FROM Items I ORDER BY I.N", u"2|[20];3|[];5|[10]", u""},
        {"dependent UPDATE by key",
         u"UPDATE Items SET N = 5, (UPDATE Parts SET Q = 7 WHERE PCode = @A) WHERE Items.ID = " + ref(1), u"#1",
         u"SELECT I.N, I.Parts.Q FROM Items I ORDER BY I.N", u"2|[20];3|[];5|[10;7]", u""},
        {"INSERT VALUES", u"INSERT INTO Plain (N, Code) VALUES (7, @B)", u"1",
         u"SELECT P.N FROM Plain P WHERE P.Code = 0x0003 ORDER BY P.N", u"3;7", u""},
        {"INSERT VALUES with a key field", u"INSERT INTO Items (N, Code) VALUES (7, @B)", u"?",
         u"SELECT I.N FROM Items I WHERE I.Code = 0x0003 ORDER BY I.N", u"3;7", u""},
        {"INSERT SELECT", u"INSERT INTO Plain (N, Code) VALUES (SELECT I.N + 10, @B FROM Items I WHERE I.Code = @A)",
         u"1", u"SELECT P.N FROM Plain P WHERE P.Code = 0x0003 ORDER BY P.N", u"3;12", u""},
        {"INSERT SELECT with a key field",
         u"INSERT INTO Items (N, Code) VALUES (SELECT P.N + 20, @B FROM Plain P WHERE P.Code = @A)", u"?",
         u"SELECT I.N FROM Items I WHERE I.Code = 0x0003 ORDER BY I.N", u"3;22", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        db_->beginTransaction();
        try {
            EXPECT_EQ(runWithParameters(c.statement), c.expected);
            EXPECT_EQ(lastRows(run(c.check).get()), c.checked);
        } catch (const DataBaseException& e) {
            ADD_FAILURE() << e.what();
        }
        db_->rollbackTransaction();
    }
}

// SELECT ... INTO a temporary table: its SELECT is sent with its values.
TEST_F(RequestParametersEndToEnd, SelectIntoSendsTheValuesOfItsMarks) {
    db_->beginTransaction();
    EXPECT_EQ(runWithParameters(u"SELECT P.N AS N INTO #Sel FROM Plain P WHERE P.Code <> @A AND P.Code <> @C; "
                                u"SELECT S.N FROM #Sel S ORDER BY S.N"),
              u"3");
    db_->rollbackTransaction();
}

}  // namespace
