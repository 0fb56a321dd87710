// End to end on the real file engine: the rows of an INSERT inside an UPDATE, with the rows of the
// nested table's own nested tables, land in the stored tables ("_Doc_Lines", "_Doc_Lines_Parts")
// owned by the right records and numbered after the lines each owner has; and the parts of the
// lines of a record set written by the component, matched by name or by position.
#include "record_writer_support.h"

using namespace korvane;
using korvane::testing::FileEngineComponent;

namespace {

class KeyedInsertEndToEnd : public FileEngineComponent {
protected:
    void SetUp() override {
        FileEngineComponent::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD Name STRING(10) VARYING, FIELD N NUMERIC(5,0), "
            u"TABLE Lines (FIELD LineID REF SELF, FIELD Q NUMERIC(5,0), "
            u"TABLE Parts (FIELD C NUMERIC(5,0))))");
        run(u"INSERT INTO Doc (Name, N, Lines.(Q)) VALUES ((\"a\", 1, ((10), (11))), (\"b\", 2, ()))");
    }
    // Every stored part as "document name/line number/Q/part number/C", joined through the
    // owner columns, in that order; lines without parts as "document/line/Q".
    core::wstring stored() {
        auto rows = query(
            u"SELECT _Doc._Name, _Doc_Lines._KeyField, _Doc_Lines._Q, "
            u"_Doc_Lines_Parts._KeyField, _Doc_Lines_Parts._C\n"
            u"FROM _Doc INNER JOIN _Doc_Lines ON _Doc_Lines._Doc_IDRRef = _Doc._IDRRef\n"
            u"LEFT JOIN _Doc_Lines_Parts ON _Doc_Lines_Parts._Lines_LineIDRRef = "
            u"_Doc_Lines._LineIDRRef\n"
            u"ORDER BY _Doc._Name, _Doc_Lines._KeyField, _Doc_Lines_Parts._KeyField",
            {cell_string, cell_bytes4k, cell_numeric, cell_bytes4k, cell_numeric});
        core::wstring out;
        while (rows->next()) {
            core::wstring name;
            rows->getString(0, name);
            uint8_t line[4] = {};
            rows->getBytes4K(1, line);
            core::Numeric q;
            rows->getNumeric(2, q);
            if (!out.empty()) out += u";";
            out += name + u"/" + core::ascii_to_wide(std::to_string(line[3])) + u"/" + q.toString();
            uint8_t part[4] = {};
            core::Numeric c;
            if (rows->getBytes4K(3, part) && rows->getNumeric(4, c))
                out += u"/" + core::ascii_to_wide(std::to_string(part[3])) + u"/" + c.toString();
        }
        return out;
    }
    core::wstring docRef(const core::wstring& name) {
        auto rows = query(u"SELECT _IDRRef FROM _Doc WHERE _Name = '" + name + u"'", {cell_guid});
        core::GUID id{};
        if (!rows || !rows->next() || !rows->getGuid(0, id)) return {};
        static const char16_t digits[] = u"0123456789ABCDEF";
        core::wstring text = core::ascii_to_wide(std::to_string(tableNumber(u"Doc"))) + u":";
        for (uint8_t b : std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&id), 16)) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    }
};

TEST_F(KeyedInsertEndToEnd, TheRowsOfEveryChangedRecordCarryTheirNestedRows) {
    ASSERT_EQ(stored(), u"a/1/10;a/2/11");
    // Through the key table: both documents get the two lines, numbered after their own lines;
    // the parts of each new line are owned by that line alone.
    run(u"UPDATE Doc SET N = 7, (INSERT INTO Lines (Q, Parts.(C)) VALUES "
        u"((20, ((1), (2))), (21, ((3))))) WHERE Doc.N > 0");
    EXPECT_EQ(stored(),
              u"a/1/10;a/2/11;a/3/20/1/1;a/3/20/2/2;a/4/21/1/3;"
              u"b/1/20/1/1;b/1/20/2/2;b/2/21/1/3");
    EXPECT_EQ(count(u"_Doc_Lines_Parts"), 6);
    // By key: one document.
    run(u"UPDATE Doc SET N = 8, (INSERT INTO Lines (Q, Parts.(C)) VALUES ((30, ((9))))) "
        u"WHERE Doc.ID = " +
        docRef(u"b"));
    EXPECT_EQ(stored(),
              u"a/1/10;a/2/11;a/3/20/1/1;a/3/20/2/2;a/4/21/1/3;"
              u"b/1/20/1/1;b/1/20/2/2;b/2/21/1/3;b/3/30/1/9");
    // Every new line has an id of its own.
    auto ids = query(u"SELECT COUNT(DISTINCT _LineIDRRef) FROM _Doc_Lines", {cell_int32});
    int32_t distinct = 0;
    ASSERT_TRUE(ids && ids->next() && ids->getInt32(0, distinct));
    EXPECT_EQ(distinct, 7);
    EXPECT_EQ(count(u"_Doc_Lines"), 7);
}

// The rows of a SELECT that stands for a new line's parts become the parts of that line for every
// changed record, between the parts written around it.
TEST_F(KeyedInsertEndToEnd, TheRowsOfASelectBecomeThePartsOfEveryNewLine) {
    run(u"CREATE TABLE Src (FIELD C NUMERIC(5,0))");
    run(u"INSERT INTO Src VALUES ((5), (6))");
    run(u"UPDATE Doc SET N = 7, (INSERT INTO Lines (Q, Parts.(C)) VALUES "
        u"((20, (SELECT S.C FROM Src S)), (21, ((1), (SELECT S.C + 10 FROM Src S WHERE S.C = 6), (2))))) "
        u"WHERE Doc.N > 0");
    EXPECT_EQ(stored(),
              u"a/1/10;a/2/11;a/3/20/1/5;a/3/20/2/6;a/4/21/1/1;a/4/21/2/16;a/4/21/3/2;"
              u"b/1/20/1/5;b/1/20/2/6;b/2/21/1/1;b/2/21/2/16;b/2/21/3/2");
}

// The statements inside an UPDATE of a nested table write the tables nested in it, whose rows the
// updated lines own; a table beside it (nested in its owner) is refused, and nothing is written.
TEST_F(KeyedInsertEndToEnd, TheStatementsInsideAnUpdateOfLinesWriteTheTablesOfTheLines) {
    const auto before = stored();
    const struct {
        const char16_t* dependent;
        int32_t message;
        const char16_t* stored;
    } cases[] = {
        {u"(INSERT INTO Lines (Q) VALUES (1))", 221, nullptr},
        {u"(DELETE FROM Lines)", 221, nullptr},
        {u"(UPDATE Lines SET Q = 0)", 221, nullptr},
        {u"(INSERT INTO Parts (C) VALUES (4))", -1, u"a/1/5/1/4;a/2/5/1/4"},
        {u"(UPDATE Parts SET C = 8)", -1, u"a/1/5/1/8;a/2/5/1/8"},
        {u"(DELETE FROM Parts)", -1, u"a/1/5;a/2/5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.dependent));
        EXPECT_EQ(failure([&] {
                      run(u"UPDATE L SET Q = 5, " + core::wstring(c.dependent) + u" FROM Doc.Lines AS L");
                  }).second,
                  c.message);
        EXPECT_EQ(stored(), c.stored != nullptr ? core::wstring(c.stored) : before);
        EXPECT_EQ(count(u"_Doc_Lines"), 2);
    }
}

// A failing value leaves nothing of the statement behind: the parts are checked before any table
// reaches the engine, and the statement's transaction is rolled back.
TEST_F(KeyedInsertEndToEnd, AFailingInsertLeavesTheTablesAsTheyWere) {
    const auto before = stored();
    EXPECT_NE(failure([&] {
                  run(u"UPDATE Doc SET N = 7, (INSERT INTO Lines (Q, Parts.(C)) VALUES "
                      u"((20, ((1), (\"x\"))))) WHERE Doc.N > 0");
              }).first,
              -1);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(count(u"_Doc_Lines_Parts"), 0);
}

// The component's write of a record set takes the rows of the lines' own parts too, matched by name
// or by position (each table's fields in order, then its nested tables), each part owned by the
// line that holds it.
TEST_F(KeyedInsertEndToEnd, ARecordSetWritesThePartsOfItsLinesByNameOrByPosition) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "by name" : "by position");
        const core::wstring doc = named ? u"c" : u"d";
        auto name = [&](const char16_t* field) { return named ? core::wstring(field) : core::wstring(); };
        auto parts = rows({name(u"C")});
        for (int c : {1, 2}) {
            parts->putInt32(c);
            parts->endRow();
        }
        auto none = rows({name(u"C")});
        std::vector<core::wstring> lineColumns{name(u"Q"), name(u"Parts")};
        if (!named) lineColumns.insert(lineColumns.begin(), core::wstring());  // LineID
        auto lines = rows(lineColumns);
        for (int q : {30, 31}) {
            if (!named) lines->putNull();
            lines->putInt32(q);
            lines->putTable((q == 30 ? parts : none).get());
            lines->endRow();
        }
        std::vector<core::wstring> docColumns{name(u"Name"), name(u"N"), name(u"Lines")};
        if (!named) docColumns.insert(docColumns.begin(), core::wstring());  // ID
        auto source = rows(docColumns);
        if (!named) source->putNull();
        source->putString(doc);
        source->putInt32(3);
        source->putTable(lines.get());
        source->endRow();
        db_->applyRecordSetSimple(u"Doc", source.get());
    }
    EXPECT_EQ(stored(), u"a/1/10;a/2/11;c/1/30/1/1;c/1/30/2/2;c/2/31;d/1/30/1/1;d/1/30/2/2;d/2/31");
}

}  // namespace
