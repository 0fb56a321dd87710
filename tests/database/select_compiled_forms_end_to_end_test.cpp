// End to end on a real file infobase: the forms that compiled queries write read and run through the
// database component: the simple CASE, joins nested to the right, and reference paths beside
// DISTINCT, aggregates and GROUP BY; while a nested table beside them stays refused.
#include <gtest/gtest.h>

#include "file_engine_test.h"
#include "schema/database_exception.h"

using namespace korvane;

namespace {

// Goods with names and stock; sales of goods (two without any: one NULL reference, one empty
// reference) with amounts, a kind and lines of their own.
class SelectCompiledForms : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING); "
            u"CREATE TABLE Stock (FIELD ID REF SELF, FIELD Goods REF(Goods), FIELD Qty NUMERIC(10,0)); "
            u"CREATE TABLE Sales (FIELD ID REF SELF, FIELD Goods REF(Goods) NULL, "
            u"FIELD Amount NUMERIC(15,2), FIELD Kind NUMERIC(1,0) NULL, "
            u"TABLE Lines (FIELD Qty NUMERIC(10,0), FIELD Item REF(Goods)))");
        engineSql(
            u"INSERT INTO _Goods (_IDRRef, _Name)\n"
            u"SELECT 0x00000000000000000000000000000001, N'Bolt'\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000002, N'Nut'\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000003, N'Washer'");
        // The washer has no stock.
        engineSql(
            u"INSERT INTO _Stock (_IDRRef, _GoodsRRef, _Qty)\n"
            u"SELECT 0x00000000000000000000000000000011, 0x00000000000000000000000000000001, 5\n"
            u"UNION ALL\n"
            u"SELECT 0x00000000000000000000000000000012, 0x00000000000000000000000000000002, 7");
        engineSql(
            u"INSERT INTO _Sales (_IDRRef, _GoodsRRef, _Amount, _Kind)\n"
            u"SELECT 0x00000000000000000000000000000021, 0x00000000000000000000000000000001, 10.10, 1\n"
            u"UNION ALL\n"
            u"SELECT 0x00000000000000000000000000000022, 0x00000000000000000000000000000001, 0.20, 2\n"
            u"UNION ALL\n"
            u"SELECT 0x00000000000000000000000000000023, 0x00000000000000000000000000000002, 3.33, NULL\n"
            u"UNION ALL\n"
            u"SELECT 0x00000000000000000000000000000024, 0x00000000000000000000000000000003, 1.00, 3\n"
            u"UNION ALL\n"
            u"SELECT 0x00000000000000000000000000000025, NULL, 2.50, 1\n"
            u"UNION ALL\n"
            u"SELECT 0x00000000000000000000000000000026, 0x00000000000000000000000000000000, 0.05, 2");
        engineSql(
            u"INSERT INTO _Sales_Lines (_Sales_IDRRef, _KeyField, _Qty, _ItemRRef)\n"
            u"SELECT 0x00000000000000000000000000000021, 0x00000001, 1, 0x00000000000000000000000000000002\n"
            u"UNION ALL\n"
            u"SELECT 0x00000000000000000000000000000021, 0x00000002, 2, 0x00000000000000000000000000000003\n"
            u"UNION ALL\n"
            u"SELECT 0x00000000000000000000000000000023, 0x00000001, 4, 0x00000000000000000000000000000001");
    }

    struct RowsCase {
        const char16_t* statement;
        const char16_t* rows;
    };
    void expectRows(const RowsCase* begin, const RowsCase* end) {
        for (const RowsCase* c = begin; c != end; ++c) {
            SCOPED_TRACE(core::to_utf8(c->statement));
            try {
                EXPECT_EQ(rows(c->statement), c->rows);
            } catch (const DataBaseException& e) {
                ADD_FAILURE() << "message " << e.messageId() << ": " << core::to_utf8(e.text());
            }
        }
    }
    // The message a statement is refused with, 0 when it runs.
    int32_t refusal(const core::wstring& statement) {
        try {
            run(statement);
        } catch (const DataBaseException& e) {
            return e.messageId();
        }
        return 0;
    }
};

// CASE x WHEN v THEN r means CASE WHEN x = v THEN r: a NULL operand matches no branch and takes
// the ELSE value, or NULL without one.
TEST_F(SelectCompiledForms, SimpleCaseComparesItsOperandWithEachWhenValue) {
    const RowsCase cases[] = {
        {u"SELECT S.Amount AS A, CASE S.Kind WHEN 1 THEN \"retail\" WHEN 2 THEN \"wholesale\" ELSE \"other\" END AS K, "
         u"CASE S.Kind WHEN 3 THEN \"returned\" END AS R FROM Sales S ORDER BY A",
         u"0.05|wholesale|NULL;0.2|wholesale|NULL;1|other|returned;2.5|retail|NULL;3.33|other|NULL;"
         u"10.1|retail|NULL"},
        // The same as the searched form it stands for.
        {u"SELECT S.Amount AS A, CASE WHEN S.Kind = 1 THEN \"retail\" WHEN S.Kind = 2 THEN \"wholesale\" "
         u"ELSE \"other\" END AS K FROM Sales S ORDER BY A",
         u"0.05|wholesale;0.2|wholesale;1|other;2.5|retail;3.33|other;10.1|retail"},
        // The operand may be a reference path, and the CASE an aggregate's operand.
        {u"SELECT SUM(CASE S.Goods.Name WHEN \"Bolt\" THEN S.Amount ELSE 0 END) AS Bolts FROM Sales S", u"10.3"},
        {u"SELECT S.Amount AS A, CASE S.Kind + 1 WHEN 2 THEN S.Amount * 2 END AS D FROM Sales S "
         u"WHERE S.Amount > 2 ORDER BY A",
         u"2.5|5;3.33|NULL;10.1|20.2"},
        // A NULL WHEN value matches no operand, not even a NULL one.
        {u"SELECT S.Amount AS A, CASE S.Kind WHEN NULL THEN \"none\" ELSE \"some\" END AS K FROM Sales S "
         u"WHERE S.Amount > 3 ORDER BY A",
         u"3.33|some;10.1|some"},
        // As a condition.
        {u"SELECT S.Amount AS A FROM Sales S WHERE CASE S.Kind WHEN 2 THEN TRUE ELSE FALSE END ORDER BY A",
         u"0.05;0.2"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

// P LEFT JOIN Q INNER JOIN R ON (Q-R) ON (P-Q) keeps every P row; a P row whose Q has no R gets
// neither Q nor R, as P LEFT JOIN (Q INNER JOIN R ON (Q-R)) ON (P-Q) gives it.
TEST_F(SelectCompiledForms, JoinsNestedToTheRightGiveTheRowsOfTheParenthesisedForm) {
    const char16_t* nestedRows = u"0.05|NULL|NULL;0.2|Bolt|5;1|NULL|NULL;2.5|NULL|NULL;3.33|Nut|7;10.1|Bolt|5";
    const RowsCase cases[] = {
        {u"SELECT S.Amount AS A, G.Name AS N, K.Qty AS Q FROM Sales S "
         u"LEFT JOIN Goods G INNER JOIN Stock K ON K.Goods = G.ID ON S.Goods = G.ID ORDER BY A",
         nestedRows},
        // The parenthesised form, as a derived table.
        {u"SELECT S.Amount AS A, X.N AS N, X.Q AS Q FROM Sales S LEFT JOIN "
         u"(SELECT G.ID AS ID, G.Name AS N, K.Qty AS Q FROM Goods G INNER JOIN Stock K ON K.Goods = G.ID) X "
         u"ON S.Goods = X.ID ORDER BY A",
         nestedRows},
        // Read to the left, the inner join drops the sales without stock.
        {u"SELECT S.Amount AS A, G.Name AS N, K.Qty AS Q FROM Sales S "
         u"LEFT JOIN Goods G ON S.Goods = G.ID INNER JOIN Stock K ON K.Goods = G.ID ORDER BY A",
         u"0.2|Bolt|5;3.33|Nut|7;10.1|Bolt|5"},
        // A reference followed inside the nested join, and a join after it closed.
        {u"SELECT S.Amount AS A, K.Goods.Name AS N, H.Name AS H FROM Sales S "
         u"LEFT JOIN Goods G INNER JOIN Stock K ON K.Goods = G.ID ON S.Goods = G.ID "
         u"INNER JOIN Goods H ON H.ID = S.Goods ORDER BY A",
         u"0.2|Bolt|Bolt;1|NULL|Washer;3.33|Nut|Nut;10.1|Bolt|Bolt"},
        // A reference followed from the right of a join nests its join there.
        {u"SELECT S.Amount AS A, K.Goods.Name AS N FROM Sales S LEFT JOIN Stock K ON K.Goods = S.Goods ORDER BY A",
         u"0.05|NULL;0.2|Bolt;1|NULL;2.5|NULL;3.33|Nut;10.1|Bolt"},
        // Nested twice: each ON closes the innermost open join.
        {u"SELECT S.Amount AS A, G.Name AS N, K.Qty AS Q FROM Sales S "
         u"LEFT JOIN Goods G INNER JOIN Stock K INNER JOIN Goods H ON H.ID = K.Goods ON K.Goods = G.ID "
         u"ON S.Goods = G.ID WHERE S.Amount < 1 ORDER BY A",
         u"0.05|NULL|NULL;0.2|Bolt|5"},
    };
    expectRows(std::begin(cases), std::end(cases));
    // A nested join left without the ON of its outer join.
    EXPECT_EQ(refusal(u"SELECT S.Amount FROM Sales S LEFT JOIN Goods G INNER JOIN Stock K ON K.Goods = G.ID"), 204);
}

// A reference joins at most one row: its columns are grouped, aggregated and made distinct like
// any column, and the sales without goods fall under NULL; the sums are exact.
TEST_F(SelectCompiledForms, ReferencePathsBesideDistinctAggregatesAndGrouping) {
    const char16_t* totals = u"NULL|2.55;Bolt|10.3;Nut|3.33;Washer|1";
    const char16_t* names = u"NULL;Bolt;Nut;Washer";
    const RowsCase cases[] = {
        {u"SELECT S.Goods.Name AS Name, SUM(S.Amount) AS Total FROM Sales S GROUP BY S.Goods.Name ORDER BY Name",
         totals},
        {u"SELECT DISTINCT S.Goods.Name AS Name, SUM(S.Amount) AS Total FROM Sales S GROUP BY S.Goods.Name "
         u"ORDER BY Name",
         totals},
        {u"SELECT DISTINCT S.Goods.Name AS Name FROM Sales S ORDER BY Name", names},
        {u"SELECT S.Goods.Name AS Name FROM Sales S GROUP BY S.Goods.Name ORDER BY Name", names},
        {u"SELECT COUNT(DISTINCT S.Goods.Name) AS C, SUM(S.Amount) AS T FROM Sales S", u"3|17.18"},
        {u"SELECT S.Goods.Name AS Name, COUNT(*) AS C, MAX(S.Amount) AS M FROM Sales S GROUP BY S.Goods.Name "
         u"HAVING SUM(S.Amount) > 2 ORDER BY Name",
         u"NULL|2|2.5;Bolt|2|10.1;Nut|1|3.33"},
        {u"SELECT DISTINCT S.Goods.Name AS Name, S.Kind AS K FROM Sales S WHERE S.Kind < 3 ORDER BY Name, K",
         u"NULL|1;NULL|2;Bolt|1;Bolt|2"},
        // The lines of a nested table beside a followed reference of the main rows.
        {u"SELECT S.Goods.Name AS Name, S.Lines.Qty AS Q FROM Sales S WHERE S.Amount > 3 ORDER BY Name",
         u"Bolt|[1;2];Nut|[4]"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

// A nested table multiplies rows: named beside DISTINCT (228), beside an aggregate of the main
// rows (277) or with a grouping of the main rows (400) it stays refused, references or not.
TEST_F(SelectCompiledForms, NestedTablesBesideDistinctAggregatesAndGroupingStayRefused) {
    const struct {
        const char16_t* statement;
        int32_t message;
    } cases[] = {
        {u"SELECT DISTINCT S.Lines.Qty FROM Sales S", 228},
        {u"SELECT DISTINCT S.Goods.Name, S.Lines.Qty FROM Sales S", 228},
        {u"SELECT DISTINCT S.Lines.Item.Name FROM Sales S", 228},
        {u"SELECT SUM(S.Amount) AS T, S.Lines.Qty FROM Sales S", 277},
        {u"SELECT S.Lines.Qty, COUNT(*) AS C FROM Sales S", 277},
        {u"SELECT S.Lines.Item.Name, SUM(S.Amount) AS T FROM Sales S", 277},
        {u"SELECT S.Goods.Name, S.Lines.Qty, SUM(S.Amount) AS T FROM Sales S GROUP BY S.Goods.Name", 277},
        {u"SELECT S.Amount, S.Lines.Qty FROM Sales S GROUP BY S.Amount", 400},
        {u"SELECT S.Goods.Name, S.Lines.Qty FROM Sales S GROUP BY S.Goods.Name", 400},
        // Aggregates of the lines themselves group the lines of each main row.
        {u"SELECT S.Goods.Name, SUM(S.Lines.Qty) AS T FROM Sales S", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        EXPECT_EQ(refusal(c.statement), c.message);
    }
}

}  // namespace
