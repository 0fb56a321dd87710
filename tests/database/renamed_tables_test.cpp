// End to end: a table with nested tables renamed (alone, in chains, back and forth) keeps its
// nested rows readable and writable under the new name, and a new generation of the renamed table
// carries them over.
#include <gtest/gtest.h>

#include "file_engine_test.h"
#include "record_reader_support.h"
#include "schema/database_exception.h"
#include "schema/record_buffer.h"

using namespace korvane;

namespace {

struct RenameCase;

class RenamedTables : public ComponentTest, public ::testing::WithParamInterface<RenameCase> {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD N NUMERIC(5,0), "
            u"TABLE Lines (FIELD LineID REF SELF, FIELD Q NUMERIC(5,0), TABLE Parts (FIELD C NUMERIC(5,0))))");
        run(u"CREATE TABLE Cc (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Rows (FIELD R NUMERIC(5,0)))");
        run(u"INSERT INTO Doc (N, Lines.(Q)) VALUES ((1, ()), (2, ()))");
        run(u"UPDATE Doc SET N = 1, (INSERT INTO Lines (Q, Parts.(C)) VALUES ((10, ((100), (101))), (11, ()))) "
            u"WHERE Doc.N = 1");
        run(u"INSERT INTO Cc (N, Rows.(R)) VALUES ((7, ((70), (71))))");
    }
    // The documents with their lines and parts, and the other table with its rows.
    core::wstring docs(const core::wstring& table) {
        return rows(u"SELECT D.N, D.Lines.(Q) FROM " + table + u" D ORDER BY D.N") + u" / " +
               rows(u"SELECT L.Q, L.Parts.(C) FROM " + table + u".Lines L ORDER BY L.Q");
    }
    core::wstring others(const core::wstring& table) {
        return rows(u"SELECT D.N, D.Rows.(R) FROM " + table + u" D ORDER BY D.N");
    }
};

constexpr const char16_t* doc_rows = u"1|[10;11];2|[] / 10|[100;101];11|[]";
constexpr const char16_t* other_rows = u"7|[70;71]";

struct RenameCase {
    const char* name;
    std::vector<const char16_t*> renames;  // batches, run in order
    const char16_t* docTable;              // where Doc's rows are at the end
    const char16_t* otherTable;            // where Cc's rows are at the end
};

const RenameCase rename_cases[] = {
    {"one rename", {u"RENAME TABLE Doc TO Items"}, u"Items", u"Cc"},
    {"two renames in a row", {u"RENAME TABLE Doc TO Items", u"RENAME TABLE Items TO Wares"}, u"Wares", u"Cc"},
    {"there and back", {u"RENAME TABLE Doc TO Items", u"RENAME TABLE Items TO Doc"}, u"Doc", u"Cc"},
    {"a chain in one statement", {u"RENAME (TABLE Doc TO Items, TABLE Cc TO Doc)"}, u"Items", u"Doc"},
    {"a swap through a third name", {u"RENAME (TABLE Doc TO Tmp, TABLE Cc TO Doc, TABLE Tmp TO Cc)"}, u"Cc", u"Doc"},
    {"a chain over batches",
     {u"RENAME TABLE Doc TO Items; RENAME TABLE Cc TO Doc", u"RENAME TABLE Doc TO Other"},
     u"Items",
     u"Other"},
};

TEST_P(RenamedTables, NestedRowsStayReadableWritableAndSurviveANewGeneration) {
    const RenameCase& c = GetParam();
    {
        for (const char16_t* batch : c.renames) run(batch);
        EXPECT_EQ(docs(c.docTable), doc_rows);
        EXPECT_EQ(others(c.otherTable), other_rows);

        // A new line of an existing document, and a new document with lines, under the new name.
        const core::wstring doc = c.docTable;
        run(u"UPDATE " + doc + u" SET N = 1, (INSERT INTO Lines (Q, Parts.(C)) VALUES ((12, ((120))))) WHERE " + doc +
            u".N = 1");
        run(u"INSERT INTO " + doc + u" (N, Lines.(Q)) VALUES ((3, ((30))))");
        const core::wstring grown = u"1|[10;11;12];2|[];3|[30] / 10|[100;101];11|[];12|[120];30|[]";
        EXPECT_EQ(docs(doc), grown);

        // Deleting a document takes its lines and parts.
        run(u"DELETE FROM " + doc + u" WHERE " + doc + u".N = 1");
        EXPECT_EQ(docs(doc), u"2|[];3|[30] / 30|[]");

        // A new generation of the renamed table: the rows written into it, its nested tables'
        // included, are there after the commit.
        run(u"CREATE NEW GENERATION TABLE " + doc +
            u" (FIELD ID REF SELF, FIELD N NUMERIC(6,0), "
            u"TABLE Lines (FIELD LineID REF SELF, FIELD Q NUMERIC(6,0), TABLE Parts (FIELD C NUMERIC(6,0))))");
        run(u"SET GENERATION NEW; INSERT INTO " + doc + u" (N, Lines.(Q)) VALUES ((5, ((50))))");
        run(u"UPDATE " + doc + u" SET N = 5, (INSERT INTO Lines (Q, Parts.(C)) VALUES ((51, ((510))))) WHERE " + doc +
            u".N = 5");
        run(u"COMMIT NEW GENERATION; REMOVE OLD GENERATION");
        EXPECT_EQ(docs(doc), u"5|[50;51] / 50|[];51|[510]");
        EXPECT_EQ(others(c.otherTable), other_rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, RenamedTables, ::testing::ValuesIn(rename_cases),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace

namespace {

// Every stored name derived from a table's name fits what the engine holds (128 characters), the
// column of a nested table that refers to its owner ("_" + owner + "_" + key field + "RRef")
// included: a name that would not is refused with the table, the name and the limit, by CREATE and
// by RENAME alike, before anything changes.
TEST_F(RenamedTables, NamesTooLongForAStoredNameAreRefusedWithTheLimit) {
    struct Case {
        size_t length;    // of the owner's name
        bool nested;      // the table has a nested table
        int32_t message;  // 0: accepted
    };
    const Case cases[] = {
        {120, true, 0}, {121, true, 572}, {123, true, 572}, {125, true, 572}, {121, false, 0}, {125, false, 0},
    };
    const HostTextsInEnglish english;
    for (const Case& c : cases) {
        const core::wstring name(c.length, u'W');
        SCOPED_TRACE(std::to_string(c.length) + (c.nested ? " nested" : ""));
        const core::wstring body = c.nested
                                       ? u" (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE L (FIELD Q NUMERIC(5,0)))"
                                       : u" (FIELD ID REF SELF, FIELD N NUMERIC(5,0))";
        for (const bool rename : {false, true}) {
            SCOPED_TRACE(rename ? "RENAME" : "CREATE");
            int32_t message = 0;
            core::wstring text;
            try {
                if (rename) {
                    run(u"CREATE TABLE Short" + body);
                    run(u"INSERT INTO Short (N) VALUES (1)");
                    run(u"RENAME TABLE Short TO " + name);
                } else {
                    run(u"CREATE TABLE " + name + body);
                }
            } catch (const DataBaseException& e) {
                message = e.messageId();
                text = e.text();
            }
            EXPECT_EQ(message, c.message) << core::to_utf8(text);
            if (c.message != 0) {
                EXPECT_NE(text.find(u"_" + name + u"_IDRRef"), core::wstring::npos) << core::to_utf8(text);
                EXPECT_NE(text.find(u"128"), core::wstring::npos) << core::to_utf8(text);
                if (rename) {
                    EXPECT_EQ(rows(u"SELECT S.N FROM Short S"), u"1");
                }
            } else if (c.nested) {
                run(u"UPDATE " + name + u" SET N = 1, (INSERT INTO L (Q) VALUES ((7))) WHERE " + name + u".N = 1");
                run(u"INSERT INTO " + name + u" (N, L.(Q)) VALUES ((2, ((8))))");
                EXPECT_EQ(rows(u"SELECT D.N, D.L.(Q) FROM " + name + u" D ORDER BY D.N"),
                          rename ? u"1|[7];2|[8]" : u"2|[8]");
            }
            run(u"DROP TABLE Short; DROP TABLE " + name);
        }
    }
}

}  // namespace

namespace {

// A keyed write (a record set written by table name) while the generations are committed and the
// old one kept: refused as a batch's statement is (487), its message ending with the statement
// position as every message of the component.
TEST_F(RenamedTables, AKeyedWriteInTheCommittedStateIsRefusedAsABatchIs) {
    run(u"CREATE NEW GENERATION TABLE Cc (FIELD ID REF SELF, FIELD N NUMERIC(6,0), TABLE Rows (FIELD R NUMERIC(5,0))); "
        u"COMMIT NEW GENERATION");
    int32_t batchMessage = 0;
    try {
        run(u"SELECT D.N FROM Doc D");
    } catch (const DataBaseException& e) {
        batchMessage = e.messageId();
    }
    EXPECT_EQ(batchMessage, 487);
    auto keyed = RecordBuffer::create();
    keyed->begin({u"N"});
    keyed->putNumeric(core::Numeric::fromAscii("9"));
    keyed->endRow();
    int32_t keyedMessage = 0;
    core::wstring text;
    try {
        db_->applyRecordSet(u"Doc", korvane::testing::reader_of(keyed).get(), nullptr);
    } catch (const DataBaseException& e) {
        keyedMessage = e.messageId();
        text = e.text();
    }
    EXPECT_EQ(keyedMessage, 487);
    // Its message ends, as every message of the component, with the statement position.
    EXPECT_TRUE(text.ends_with(u")") && text.find(u" (pos=") != core::wstring::npos) << core::to_utf8(text);
    run(u"REMOVE OLD GENERATION");
    db_->applyRecordSet(u"Doc", korvane::testing::reader_of(keyed).get(), nullptr);
    EXPECT_EQ(rows(u"SELECT D.N FROM Doc D ORDER BY D.N"), u"1;2;9");
}

}  // namespace
