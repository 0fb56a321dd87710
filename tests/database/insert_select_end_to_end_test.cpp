// End to end on the real file engine: INSERT ... SELECT into a table with a key field (the selected
// rows become records with new ids, a nested table's lines as their lines) and into a nested table
// from inside an UPDATE (the selected rows added to every changed record).
#include "record_writer_support.h"

using namespace korvane;
using korvane::testing::FileEngineComponent;

namespace {

class InsertSelectEndToEnd : public FileEngineComponent {
protected:
    void SetUp() override {
        FileEngineComponent::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD S STRING(10) VARYING, "
            u"TABLE Lines (FIELD Q NUMERIC(5,0))); "
            u"CREATE TABLE Plain (FIELD N NUMERIC(5,0), FIELD S STRING(10) VARYING)");
        run(u"INSERT INTO Plain VALUES ((1, \"a\"), (2, \"b\"), (3, \"c\"))");
    }
    core::InterfacePtr<IRecordReader> batch(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        db_->executeString(result, text);
        return result;
    }
    // The records of Goods as "N S" with their lines ":Q" in line order; records by N.
    core::wstring goods() {
        auto rows = query(
            u"SELECT _Goods._N, _Goods._S, _Goods_Lines._Q FROM _Goods\n"
            u"LEFT JOIN _Goods_Lines ON _Goods_Lines._Goods_IDRRef = _Goods._IDRRef\n"
            u"ORDER BY _Goods._N, _Goods_Lines._KeyField",
            {cell_numeric, cell_string, cell_numeric});
        core::wstring out;
        core::wstring last;
        while (rows->next()) {
            core::Numeric n;
            core::wstring s;
            rows->getNumeric(0, n);
            rows->getString(1, s);
            const core::wstring record = n.toString() + u" " + s;
            if (record != last) out += (out.empty() ? u"" : u";") + record;
            last = record;
            core::Numeric q;
            if (rows->getNumeric(2, q)) out += u":" + q.toString();
        }
        return out;
    }
    // The references of an INSERT's result.
    static std::vector<TableRecordRef> references(IRecordReader* result) {
        std::vector<TableRecordRef> refs;
        core::InterfacePtr<IRecordReader> nested;
        if (result == nullptr || !result->next() || !result->getTable(0, nested)) return refs;
        while (nested->next()) {
            TableRecordRef ref;
            if (nested->getReference(0, ref)) refs.push_back(ref);
        }
        return refs;
    }
};

TEST_F(InsertSelectEndToEnd, SelectedRowsBecomeRecordsWithTheirOwnIds) {
    auto result = batch(u"INSERT INTO Goods (N, S) VALUES (SELECT P.N, P.S FROM Plain P WHERE P.N > 1)");
    const auto refs = references(result.get());
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].tableNumber, static_cast<uint32_t>(tableNumber(u"Goods")));
    EXPECT_NE(refs[0].toText(), refs[1].toText());
    EXPECT_EQ(goods(), u"2 b;3 c");
    // Literal rows and the rows of a SELECT in one INSERT; a SELECT without rows adds none.
    run(u"INSERT INTO Goods (N, S) VALUES ((10, \"x\"), (SELECT P.N + 20, P.S FROM Plain P WHERE P.N = 1), "
        u"(SELECT P.N, P.S FROM Plain P WHERE P.N > 5), (11, \"y\"))");
    EXPECT_EQ(goods(), u"2 b;3 c;10 x;11 y;21 a");
}

TEST_F(InsertSelectEndToEnd, TheLinesOfSelectedRecordsBecomeTheLinesOfTheNewOnes) {
    run(u"INSERT INTO Goods (N, S, Lines.(Q)) VALUES ((1, \"a\", ((7), (8))), (2, \"b\", ()))");
    run(u"INSERT INTO Goods (N, S, Lines.(Q)) VALUES (SELECT G.N + 10, G.S, G.Lines.Q FROM Goods G)");
    EXPECT_EQ(goods(), u"1 a:7:8;2 b;11 a:7:8;12 b");
}

TEST_F(InsertSelectEndToEnd, ADependentInsertAddsTheSelectedRowsToEveryChangedRecord) {
    run(u"INSERT INTO Goods (N, S, Lines.(Q)) VALUES ((1, \"a\", ((7))), (2, \"b\", ()), (3, \"c\", ()))");
    run(u"UPDATE Goods SET S = \"z\", (INSERT INTO Lines (Q) VALUES (SELECT P.N * 100 FROM Plain P "
        u"WHERE P.N < 3)) WHERE Goods.N < 3");
    EXPECT_EQ(goods(), u"1 z:7:100:200;2 z:100:200;3 c");
    // A derived table in the dependent INSERT's SELECT, read from the UPDATE's recording.
    run(u"UPDATE Goods SET S = \"y\", (INSERT INTO Lines (Q) VALUES (SELECT D.M FROM "
        u"(SELECT P.N + 1 AS M FROM Plain P WHERE P.N = 3) D)) WHERE Goods.N = 3");
    EXPECT_EQ(goods(), u"1 z:7:100:200;2 z:100:200;3 y:4");
}

// A SELECT as the rows of a nested-table column is run where it stands: its rows become lines of
// that record, between the lines written before it and after it.
TEST_F(InsertSelectEndToEnd, ANestedTableTakesTheRowsOfASelect) {
    const struct {
        const char16_t* text;
        const char16_t* goods;
    } cases[] = {
        {u"INSERT INTO Goods (N, S, Lines.(Q)) VALUES (1, \"a\", (SELECT P.N FROM Plain P WHERE P.N > 1))", u"1 a:2:3"},
        {u"INSERT INTO Goods (N, S, Lines.(Q)) VALUES ((2, \"b\", ((7), (SELECT P.N * 10 FROM Plain P "
         u"WHERE P.N = 2), (8))), (3, \"c\", (SELECT P.N FROM Plain P WHERE P.N > 5)))",
         u"1 a:2:3;2 b:7:20:8;3 c"},
        // The nested-table column first in the list.
        {u"INSERT INTO Goods (Lines.(Q), N, S) VALUES ((SELECT P.N + 40 FROM Plain P WHERE P.N < 3), 4, \"d\")",
         u"1 a:2:3;2 b:7:20:8;3 c;4 d:41:42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        EXPECT_EQ(failure([&] { run(c.text); }).second, -1);
        EXPECT_EQ(goods(), c.goods);
    }
}

// The SELECT must fit the target's columns; nothing is written when it does not.
TEST_F(InsertSelectEndToEnd, ASelectThatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
    const struct {
        const char16_t* text;
        int32_t message;
    } cases[] = {
        {u"INSERT INTO Goods (N, S) VALUES (SELECT P.N FROM Plain P)", 389},
        {u"INSERT INTO Goods (N) VALUES (SELECT P.S FROM Plain P)", 160},
        {u"INSERT INTO Goods (N, Lines.(Q)) VALUES (SELECT P.N, P.N FROM Plain P)", 261},
        {u"UPDATE Goods SET S = \"z\", (INSERT INTO Lines (Q) VALUES (SELECT P.S FROM Plain P))", 160},
        {u"INSERT INTO Goods (N, Lines.(Q)) VALUES (1, (SELECT P.S FROM Plain P))", 160},
        {u"INSERT INTO Goods (N, Lines.(Q)) VALUES (1, (SELECT P.N, P.N FROM Plain P))", 158},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        EXPECT_EQ(failure([&] { run(c.text); }).second, c.message);
        EXPECT_EQ(count(u"_Goods"), 0);
        EXPECT_EQ(count(u"_Goods_Lines"), 0);
    }
}

}  // namespace
