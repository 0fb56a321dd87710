// The run of a query against a database component that counts its engine holds and answers
// statements with scripted rows: the hold taken and released once on every path, numeric errors
// as query error 58, two runs giving two results, the hierarchical row order of a query without
// TOTALS, and the structure of the result a compiled model gives.
#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_select_database.h"
#include "interfaces/query_description.h"
#include "platform/core/messages.h"
#include "platform/core/numeric.h"
#include "query/compiler/select_exception.h"
#include "query/field_fixtures.h"
#include "query/nodes/expr_node.h"
#include "query/results/query_result_data.h"
#include "query/results/record_rows.h"
#include "query/results/result_grouping.h"
#include "query/select_error.h"
#include "support/started_module.h"

namespace korvane::query {
namespace {

using fixtures::number_column;
using korvane::testing::make_records;
using korvane::testing::ref;
using korvane::testing::TestRow;

// An infobase whose database component is the counting fake.
using RunInfoBase = korvane::testing::SelectDatabaseInfoBase;

// The tree as text: rows in order, a row's children in braces.
std::string tree_text(const ResultTreeLevel& level) {
    // Walks the tree depth first and writes the record number held by each node, not its place in
    // the level. With four records, "1{2{0}} 3" reads: record 1 is a root with child 2, whose
    // child is 0, and record 3 is a second root. A level without nodes gives an empty string, and
    // a row with null or empty children gets no braces.
    std::string text;
    for (const ResultRowRef& node : level.nodes) {
        if (!text.empty()) text += ' ';
        text += std::to_string(node.row);
        if (node.children && !node.children->empty()) text += "{" + tree_text(*node.children) + "}";
    }
    return text;
}

// Runs whole queries over one hierarchical table G against the counting database. A test may
// replace rows_, makes a translator with query, sets its parameters and calls execute; afterwards
// it reads the result through data_of and the holds and statements through db. The pass observer
// is the second probe: it sees the named steps of a compile or a run and can count them or throw
// from them.
class QueryRunTest : public test_support::StartedModuleTest {
protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        // G: a hierarchical table: key Ref, parent Parent, ordering fields Code and Name.
        ref_ = number_column(u"Ref");
        // The parent column has the type group_type, which is also the type of the table G itself,
        // so a parent is another row of G; the HIERARCHY test rests on this.
        parent_ = korvane::testing::make_data_column(
            korvane::testing::column_setup(u"Parent", u"Родитель", u"Parent", core::TypeDomainPattern(group_type)));
        code_ = number_column(u"Code");
        groups_ = korvane::testing::make_table_with_columns(u"G", u"G", group_type, {ref_, parent_, code_}, ref_.get());
        tables_ = std::make_unique<fixtures::Tables>();
        tables_->context->add(group_type, groups_);
        korvane::testing::set_field_list(groups_.get(), parent_.get(), {code_});
        infobase_ = core::InterfacePtr<RunInfoBase>(new RunInfoBase());
        freshDatabase();
        // The default answer is an empty record set of two columns. It must not be left null: a
        // null reader turns the run into a database error, as
        // AStatementThatGivesNoRowsIsADatabaseError shows.
        rows_ = make_records(2, {});
    }
    // A new counting database component that answers every statement with `rows_`.
    void freshDatabase() {
        // The lambda captures the fixture and reads rows_ when a statement arrives, not when the
        // database is made, so a test can assign rows_ after SetUp and still have its rows handed
        // out.
        infobase_->db = core::InterfacePtr<korvane::testing::FakeSelectDatabase>(
            new korvane::testing::FakeSelectDatabase(nullptr, [this](const core::wstring&) { return rows_; }));
    }
    // A fresh database as above, and `compiles` counting the top query's compiles from now on.
    void freshCountedDatabase(int32_t& compiles) {
        freshDatabase();
        // A query inside another one also passes this step, so translators with a parent are left
        // out and a text with a subquery counts as one compile. The counter is captured by
        // reference and has to outlive every query that runs under this observer.
        QueryTranslator::setPassObserver([&compiles](std::string_view step, QueryTranslator& translator) {
            if (step == "bindSources 0" && !translator.parent()) ++compiles;
            return true;
        });
    }
    void TearDown() override {
        // The observer belongs to the class QueryTranslator, not to one translator. Left in place
        // it would be called in the next test with references to locals of a test that has ended.
        QueryTranslator::setPassObserver(nullptr);
        infobase_ = nullptr;
        rows_ = nullptr;
        groups_ = nullptr;
        // Columns, table, rows and infobase are let go before the base class tears down, the
        // reverse of SetUp, where the base comes first.
        ref_ = parent_ = code_ = nullptr;
        tables_.reset();
        StartedModuleTest::TearDown();
    }

    // Gives a translator that has its infobase and text but is not compiled yet: the compile
    // happens inside execute. Parameters can therefore be set between this call and the run.
    core::InterfacePtr<QueryTranslator> query(const core::wstring& text) {
        auto made = tables_->translator();
        made->setInfoBase(infobase_.get());
        made->setText(text);
        return made;
    }
    // The result data that execute hands out.
    static QueryResultData* data_of(const core::InterfacePtr<core::IUnknown>& result) {
        // The cast relies on the object behind IQueryResultData being a QueryResultData. The local
        // reference ends with the function, so the returned pointer lives as long as the caller's
        // result does; it is null when result is empty or lacks the interface.
        auto face = result.query<IQueryResultData>();
        return face ? static_cast<QueryResultData*>(face.get()) : nullptr;
    }
    // Looks the database up through infobase_ at every call: after freshDatabase it gives the new
    // component with its own counters, and it cannot be used once infobase_ is null.
    korvane::testing::FakeSelectDatabase& db() { return *infobase_->db; }

    static constexpr core::GUID group_type = core::make_guid("{1A000000-0000-0000-0000-000000000077}");
    std::unique_ptr<fixtures::Tables> tables_;
    core::InterfacePtr<IColumn> ref_, parent_, code_;
    core::InterfacePtr<ITableSource> groups_;
    core::InterfacePtr<RunInfoBase> infobase_;
    core::InterfacePtr<IRecordReader> rows_;
};

TEST_F(QueryRunTest, ExecuteReleasesTheHoldAndHandsOutTheResult) {
    rows_ = make_records(1, {{korvane::testing::num("1.50")}, {korvane::testing::num("2")}});
    auto translator = query(u"SELECT G.Code FROM G");
    core::InterfacePtr<core::IUnknown> result;
    translator->execute(result);
    EXPECT_EQ(db().scopeCount(), 0);
    // A scope count of zero would also hold for a run that took no hold; the two call counters
    // show that one was taken and given back.
    EXPECT_EQ(db().acquireCalls, 1);
    EXPECT_EQ(db().releaseCalls, 1);
    QueryResultData* data = data_of(result);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->rowSets.size(), 1u);
    EXPECT_EQ(data->rowSets[0]->rowCount(), 2);
    EXPECT_FALSE(data->totalsRows) << "rows of a plain query stay in the cursor";
    EXPECT_TRUE(result.query<core::IValue>()) << "the caller receives the QueryResult value";
}

// The code of the database error that a query's execute raises, -1 when it raises none.
template <class Translator>
int32_t database_error_of_execute(Translator& translator, core::InterfacePtr<core::IUnknown>& result) {
    // Only database errors are turned into a code. Any other exception, a SelectException for
    // instance, leaves the function and fails the test that called it.
    try {
        translator.execute(result);
    } catch (const DataBaseException& error) {
        return error.code();
    }
    return -1;
}

// A query holds its infobase: one released by everyone else still runs the query's statement.
TEST_F(QueryRunTest, AQueryKeepsItsInfobase) {
    rows_ = make_records(1, {{korvane::testing::num("1")}});
    auto translator = query(u"SELECT G.Code FROM G");
    // Keeps a reference of its own, because db() goes through infobase_, which the next line
    // clears. From then on the translator is what holds the infobase, and the final scope count is
    // read from this reference.
    core::InterfacePtr<korvane::testing::FakeSelectDatabase> database = infobase_->db;
    infobase_ = nullptr;
    core::InterfacePtr<core::IUnknown> result;
    translator->execute(result);
    ASSERT_TRUE(data_of(result));
    EXPECT_EQ(data_of(result)->rowSets[0]->rowCount(), 1);
    EXPECT_EQ(database->scopeCount(), 0);
}

// A batch whose first row holds no record set gives no result: a database error, the hold
// released.
TEST_F(QueryRunTest, AStatementThatGivesNoRowsIsADatabaseError) {
    rows_ = nullptr;  // the batch's one cell is NULL
    auto translator = query(u"SELECT G.Code FROM G");
    core::InterfacePtr<core::IUnknown> result;
    const int32_t code = database_error_of_execute(*translator, result);
    EXPECT_EQ(code, db_error_internal);
    // A failed run leaves the caller's result pointer empty, so no half-built result can be read.
    EXPECT_FALSE(result);
    EXPECT_EQ(db().scopeCount(), 0);
}

TEST_F(QueryRunTest, EveryPathReleasesTheHoldOnce) {
    struct Case {
        const char* name;
        int32_t failingStatements;
        int32_t failingReleases;
        int32_t expectedCode;  // the database error that leaves, -1 none
    };
    const Case cases[] = {
        {"a batch that fails: its error passes", 1, 0, 7},
        {"a release that fails after a good run: not made again", 0, 1, db_error_internal},
        {"a batch and then the release fail: the batch's error passes", 1, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new component per case starts the counters at zero and drops any failure that the
        // previous case ordered but did not use up.
        freshDatabase();
        // The statement fails with the given code 7, while a failing release leaves as
        // db_error_internal. The two codes tell which error got out: in the third case both fail
        // and 7 is expected, so the error of the release must not replace the one of the batch.
        db().failNextStatements(c.failingStatements, 7);
        db().failNextReleases(c.failingReleases);
        auto translator = query(u"SELECT G.Code FROM G");
        core::InterfacePtr<core::IUnknown> result;
        const int32_t code = database_error_of_execute(*translator, result);
        EXPECT_EQ(code, c.expectedCode);
        EXPECT_FALSE(result);
        // One release call is expected in all three cases, also where that call itself fails: a
        // failed release is not repeated, and the scope count still ends at zero.
        EXPECT_EQ(db().releaseCalls, 1);
        EXPECT_EQ(db().scopeCount(), 0);
    }
}

TEST_F(QueryRunTest, NumericErrorsBecomeQueryError58) {
    struct Case {
        int numericCode;
        core::wstring quoted;
    };
    const Case cases[] = {
        // An overflow is named ("Numeric overflow"); every other numeric error quotes nothing.
        {core::NumericException::division_by_zero, u""}, {core::NumericException::overflow, core::load_message(5119)},
        {core::NumericException::bad_text, u""},         {core::NumericException::out_of_range, u""},
        {core::NumericException::bad_argument, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numericCode);
        // Throws from inside the step named "run", so the error rises where a numeric error of a
        // real run would, and execute has to translate it. The lambda refers to the loop's case,
        // and the next round replaces it before that case is used again.
        QueryTranslator::setPassObserver([&](std::string_view step, QueryTranslator&) {
            if (step == "run") throw core::NumericException(c.numericCode, u"numeric");
            return true;
        });
        auto translator = query(u"SELECT G.Code FROM G");
        core::InterfacePtr<core::IUnknown> result;
        try {
            translator->execute(result);
            // Reached when execute returns normally. Without it a query that swallowed the numeric
            // error would pass, since the checks stand in the handler.
            ADD_FAILURE() << "no error";
        } catch (const SelectException& error) {
            EXPECT_EQ(error.code(), 58);
            // The expected text is built from the same message with the quoted part filled in, so
            // the overflow case differs from the other four by its quotation alone.
            EXPECT_EQ(error.text(), select_error_text(58, c.quoted));
        }
        EXPECT_EQ(db().scopeCount(), 0);
    }
}

TEST_F(QueryRunTest, ExecuteTwiceCompilesOnceAndGivesTwoResults) {
    rows_ = make_records(1, {{korvane::testing::num("3")}});
    int32_t compiles = 0;
    // This count has no test for a parent, unlike freshCountedDatabase; the text holds no
    // subquery, so both ways of counting agree here.
    QueryTranslator::setPassObserver([&](std::string_view step, QueryTranslator&) {
        if (step == "bindSources 0") ++compiles;
        return true;
    });
    auto translator = query(u"SELECT G.Code FROM G");
    core::InterfacePtr<core::IUnknown> first, second;
    translator->execute(first);
    translator->execute(second);
    EXPECT_EQ(compiles, 1);
    // Two statements against one compile: the second execute reuses the model but still asks the
    // database.
    EXPECT_EQ(db().statements.size(), 2u);
    ASSERT_TRUE(data_of(first));
    ASSERT_TRUE(data_of(second));
    // Both the result objects and their row sets must differ. Were a row set shared, moving
    // through the first result would move the second one too.
    EXPECT_NE(data_of(first), data_of(second));
    EXPECT_NE(data_of(first)->rowSets[0].get(), data_of(second)->rowSets[0].get());
    EXPECT_EQ(db().scopeCount(), 0);
}

// A new value of a parameter resets the query: the next run compiles it again, whatever the
// model took from the former value, and writes the statement with the new literal.
TEST_F(QueryRunTest, ANewParameterValueCompilesTheQueryAgain) {
    struct Case {
        const char16_t* text;
        core::Value first, second;
        int32_t compiles;                 // compilations of the root over both runs: always 2
        const char16_t* secondStatement;  // the engine SQL of the second run, whole
    };
    // The scaled form is digits and decimal places: 15 with one place is 1.5, and 2 with none is
    // 2, which is how they appear in the statements below.
    const core::Numeric two = core::Numeric::fromScaled(2, 0), oneAndHalf = core::Numeric::fromScaled(15, 1);
    // Each row changes something the model may have absorbed from the first value: its type (1,
    // then "a"), a string's length (ab, then abc), or a folded sum, where &Min + 1 with 2 is
    // written as 3. The last text names no parameter and still expects two compiles, because
    // setting a value resets the query whether the text uses it or not.
    const Case cases[] = {
        {u"SELECT G.Code FROM G WHERE G.Code > &Min", core::Value(1), core::Value(two), 2,
         u"SELECT\nQ_000_T_001.Code\nFROM\nG Q_000_T_001\nWHERE\n(Q_000_T_001.Code > 2)\n"},
        {u"SELECT G.Code FROM G WHERE G.Code > &Min", core::Value(1), core::Value(oneAndHalf), 2,
         u"SELECT\nQ_000_T_001.Code\nFROM\nG Q_000_T_001\nWHERE\n(Q_000_T_001.Code > 1.5)\n"},
        {u"SELECT G.Code FROM G WHERE G.Code > &Min", core::Value(1), core::Value(u"a"), 2,
         u"SELECT\nQ_000_T_001.Code\nFROM\nG Q_000_T_001\nWHERE\n(Q_000_T_001.Code > \"a\")\n"},
        {u"SELECT G.Code FROM G WHERE G.Code > &Min + 1", core::Value(1), core::Value(two), 2,
         u"SELECT\nQ_000_T_001.Code\nFROM\nG Q_000_T_001\nWHERE\n(Q_000_T_001.Code > 3)\n"},
        {u"SELECT &P AS P, G.Code FROM G", core::Value(1), core::Value(two), 2,
         u"SELECT\n2,\nQ_000_T_001.Code\nFROM\nG Q_000_T_001\n"},
        {u"SELECT &P AS P, G.Code FROM G", core::Value(u"ab"), core::Value(u"cd"), 2,
         u"SELECT\n\"cd\",\nQ_000_T_001.Code\nFROM\nG Q_000_T_001\n"},
        {u"SELECT &P AS P, G.Code FROM G", core::Value(u"ab"), core::Value(u"abc"), 2,
         u"SELECT\n\"abc\",\nQ_000_T_001.Code\nFROM\nG Q_000_T_001\n"},
        {u"SELECT G.Code FROM G WHERE G.Code IN (&Min, 5)", core::Value(1), core::Value(two), 2,
         u"SELECT\nQ_000_T_001.Code\nFROM\nG Q_000_T_001\nWHERE\nQ_000_T_001.Code IN (2, 5)\n"},
        {u"SELECT Q.Code FROM (SELECT G.Code AS Code FROM G WHERE G.Code > &Min) AS Q", core::Value(1),
         core::Value(two), 2,
         u"SELECT\nQ_000_T_001.Q_001_F_000\nFROM\n(SELECT\nQ_001_T_001.Code Q_001_F_000\nFROM\nG Q_001_T_001\n"
         u"WHERE\n(Q_001_T_001.Code > 2)\n) Q_000_T_001\n"},
        // A parameter in ORDER BY is no position: its value is a column the rows are ordered by.
        {u"SELECT G.Code, G.Ref FROM G ORDER BY &Min", core::Value(1), core::Value(two), 2,
         u"SELECT\nQ_000_T_001.Code,\nQ_000_T_001.Ref,\n2 sf_1\nFROM\nG Q_000_T_001\nORDER BY\nsf_1\n"},
        // Max keeps its value.
        {u"SELECT G.Code FROM G WHERE G.Code > &Min AND G.Code < &Max", core::Value(1), core::Value(two), 2,
         u"SELECT\nQ_000_T_001.Code\nFROM\nG Q_000_T_001\nWHERE\nQ_000_T_001.Code > 2 AND Q_000_T_001.Code < 9\n"},
        {u"SELECT G.Code FROM G WHERE G.Code > 1", core::Value(1), core::Value(u"a"), 2,
         u"SELECT\nQ_000_T_001.Code\nFROM\nG Q_000_T_001\nWHERE\n(Q_000_T_001.Code > 1)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        int32_t compiles = 0;
        // A new database for each row empties the statement list, so entry 1 below is the second
        // run of this text, and the compile counter starts anew with it.
        freshCountedDatabase(compiles);
        auto translator = query(c.text);
        // All three parameters are given to every text, used or not. Max is set this once, so a
        // reset by another parameter must not lose it: the row with &Max expects 9 in its second
        // statement.
        translator->setParameter(u"Max", core::Value(9));
        translator->setParameter(u"Min", c.first);
        translator->setParameter(u"P", c.first);
        core::InterfacePtr<core::IUnknown> result;
        translator->execute(result);
        // The names now differ in case from those of the first run. They must reach the same
        // parameters; if MIN were stored beside Min, the second statement would still show the
        // first value.
        translator->setParameter(u"MIN", c.second);
        translator->setParameter(u"p", c.second);
        translator->execute(result);
        EXPECT_EQ(compiles, c.compiles);
        ASSERT_EQ(db().statements.size(), 2u);
        EXPECT_EQ(core::to_utf8(db().statements[1]), core::to_utf8(c.secondStatement));
        ASSERT_EQ(db().statementParameters.size(), 2u);
        // The value of the second run is in its text: the statement carries no parameters.
        EXPECT_TRUE(db().statementParameters[1].empty());
        EXPECT_TRUE(data_of(result));
        EXPECT_EQ(db().scopeCount(), 0);
    }
}

// From the second run of one compiled model on, the statement is kept with the parameters'
// literals left open and written again with the values in force: every run writes what a query
// compiled for that value writes. A text whose own constants look like the marks of the open
// literals is written in full at every run. A new parameter value compiles the query again.
TEST_F(QueryRunTest, ARunOfAKeptModelWritesTheStatementACompileWrites) {
    struct Case {
        const char16_t* text;
        std::vector<core::Value> values;  // of P, one run each
        bool kept;                        // the statement is kept after the runs
    };
    const auto number = [](int64_t n) { return core::Value(core::Numeric::fromScaled(n, 0)); };
    // The values cover numbers and strings, one of them with a quote inside, which has to be
    // escaped when the open literal is filled in again. The subquery rows check that a parameter
    // below the root is filled in as well.
    const Case cases[] = {
        {u"SELECT G.Code FROM G WHERE G.Code > &P", {number(1), number(2), number(3), number(4)}, true},
        {u"SELECT &P AS P, G.Code FROM G WHERE G.Code = &P",
         {core::Value(u"ab"), core::Value(u"c\""), core::Value(u"xy")},
         true},
        {u"SELECT G.Code FROM G WHERE G.Code IN (&P, 5) ORDER BY &P", {number(1), number(2), number(3)}, true},
        {u"SELECT Q.Code FROM (SELECT G.Code AS Code FROM G WHERE G.Code > &P) AS Q",
         {number(1), number(2), number(3)},
         true},
        {u"SELECT G.Code FROM G WHERE G.Code IN (SELECT H.Code FROM G AS H WHERE H.Code > &P) AND G.Code < &Max",
         {number(1), number(2), number(3)},
         true},
        {u"SELECT \"\uFFFF0\uFFFF\" AS S, &P AS P FROM G", {number(1), number(2), number(3)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        int32_t compiles = 0;
        freshCountedDatabase(compiles);
        auto translator = query(c.text);
        // Given before the loop, so that inside it P is the one parameter whose new value can
        // cause a compile.
        translator->setParameter(u"Max", number(9));
        std::vector<core::wstring> written;
        for (const core::Value& value : c.values) {
            translator->setParameter(u"P", value);
            // The first run after a new value compiles; the second finds the model unchanged and
            // can write from it. Four values thus give eight statements and four compiles.
            for (int twice = 0; twice < 2; ++twice) {
                core::InterfacePtr<core::IUnknown> result;
                translator->execute(result);
                EXPECT_TRUE(data_of(result));
            }
        }
        // The compile count and the number of statements have to be checked before the loop below:
        // its fresh queries are top queries under the same observer and database and would raise
        // both.
        EXPECT_EQ(compiles, static_cast<int32_t>(c.values.size()));
        EXPECT_EQ(translator->keepsStatement(), c.kept);
        ASSERT_EQ(db().statements.size(), 2 * c.values.size());
        for (size_t run = 0; run < 2 * c.values.size(); ++run) {
            SCOPED_TRACE(run);
            auto fresh = query(c.text);
            fresh->setParameter(u"Max", number(9));
            // Two runs belong to each value, so halving the run number finds it: runs 0 and 1 used
            // value 0, runs 2 and 3 value 1.
            fresh->setParameter(u"P", c.values[run / 2]);
            core::InterfacePtr<core::IUnknown> result;
            fresh->execute(result);
            // The fresh query has just added its statement to the same list, so the last entry is
            // what a new compile writes, while the entries of the earlier runs keep their places.
            EXPECT_EQ(core::to_utf8(db().statements[run]), core::to_utf8(db().statements.back()));
        }
        EXPECT_EQ(db().scopeCount(), 0);
    }
}

TEST_F(QueryRunTest, ADescribedQueryIsCompiledAgainBeforeItRuns) {
    rows_ = make_records(1, {{korvane::testing::num("3")}});
    std::vector<bool> deferred;  // the flag at each compilation
    QueryTranslator::setPassObserver([&](std::string_view step, QueryTranslator& translator) {
        if (step == "bindSources 0") deferred.push_back(translator.parametersDeferred());
        return true;
    });
    auto translator = query(u"SELECT G.Code FROM G WHERE G.Code > &Min");
    QueryDescription description;
    translator->compile(description, nullptr);  // described without the parameter
    core::InterfacePtr<core::IUnknown> result;
    EXPECT_EQ(query_test::select_error([&] { translator->execute(result); }).first, 37);
    // The first entry is the description, compiled with parameters deferred; the second is the
    // compile that execute starts on its own, not deferred, which meets the missing value and
    // raises error 37. Running the described model as it stood would leave one entry here.
    EXPECT_EQ(deferred, (std::vector<bool>{true, false}));
    EXPECT_EQ(db().scopeCount(), 0);
    // The same translator is used again: a run that failed for want of a value can be repeated
    // once the value is set.
    translator->setParameter(u"Min", core::Value(1.0));
    translator->execute(result);
    EXPECT_TRUE(data_of(result));
}

TEST_F(QueryRunTest, HierarchyOrderingWithoutTotalsArrangesTheRows) {
    // A record is the key followed by its parent's key, and ref(1, 0, 0) is the parent given to
    // both roots.
    const TestRow root1 = {ref(1, 1), ref(1, 0, 0)};
    const TestRow child1 = {ref(1, 2), ref(1, 1)};
    const TestRow grandchild = {ref(1, 3), ref(1, 2)};
    const TestRow root2 = {ref(1, 4), ref(1, 0, 0)};
    struct Case {
        const char* name;
        std::vector<TestRow> rows;
        const char* expected;
    };
    // The grandchild comes first in the records, before its parent and its root, so the
    // arrangement cannot rest on parents being read earlier. The record numbers are grandchild 0,
    // root1 1, child1 2 and root2 3, which gives 1{2{0}} 3.
    const Case cases[] = {
        {"children under their parents", {grandchild, root1, child1, root2}, "1{2{0}} 3"},
        {"no rows: an empty list", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows_ = make_records(2, c.rows);
        auto translator = query(u"SELECT G.Ref FROM G ORDER BY G.Ref HIERARCHY");
        core::InterfacePtr<core::IUnknown> result;
        translator->execute(result);
        QueryResultData* data = data_of(result);
        ASSERT_TRUE(data);
        // This tree exists although the text has no TOTALS; for a plain query it stays null. With
        // no records it is still made, but empty.
        ASSERT_TRUE(data->totalsRows);
        EXPECT_EQ(tree_text(*data->totalsRows), c.expected);
        EXPECT_EQ(data->visibleColumnCount, 1);
        EXPECT_EQ(data->columns.size(), 2u) << "the parent column is hidden after the visible one";
    }
}

}  // namespace
}  // namespace korvane::query

namespace korvane::query {
namespace {

// The structure of the result that compiled models give, the run's storage bindings set by hand
// where a case needs them.
class ResultStructureTest : public test_support::StartedModuleTest {
protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        tables_ = std::make_unique<fixtures::Tables>();
    }
    void TearDown() override {
        tables_.reset();
        StartedModuleTest::TearDown();
    }
    core::InterfacePtr<QueryTranslator> compiled(const core::wstring& text) {
        auto query = tables_->translator();
        query->setText(text);
        // Compiles directly, without an infobase and without a run, so the tests below can still
        // change the model before the result structure is derived from it.
        query->compileText(CompileArgs{});
        return query;
    }
    // The result's structure over `rows` (row set 0).
    static core::InterfacePtr<QueryResultData> prepared(QueryTranslator& query,
                                                        core::InterfacePtr<IRecordReader> rows = nullptr) {
        // The order matters: the rows go in as row set 0 before prepareResultData, which reads
        // them for the side codes of storage groups. A caller that passes no rows gets an empty
        // set of one column.
        auto result = query.createResultData();
        if (!rows) rows = core::InterfacePtr<IRecordReader>(make_records(1, {}).get());
        result->rowSets.push_back(rows);
        query.prepareResultData(*result);
        return result;
    }

    std::unique_ptr<fixtures::Tables> tables_;
};

TEST_F(ResultStructureTest, ColumnsOfPlainItemsAndOfColumnSets) {
    struct Nested {
        core::wstring name;
        int32_t firstCell;
    };
    struct Case {
        const char16_t* text;
        int32_t visible;
        std::vector<core::wstring> names;  // of `columns`, hidden ones included
        std::vector<Nested> nested;        // of column 0
    };
    // The second text selects one item but expects two columns: Price, needed for ORDER BY,
    // follows as a hidden one. In the third text the cells of the nested columns count from 0
    // within the set, so Qty is 0 and Price 1.
    const Case cases[] = {
        {u"SELECT T.Qty, T.Price AS Cost FROM T", 2, {u"Qty", u"Cost"}, {}},
        {u"SELECT T.Qty FROM T ORDER BY T.Price", 1, {u"Qty", u""}, {}},
        {u"SELECT T.Items.(Qty, Price) AS Lines FROM T", 1, {u"Lines"}, {{u"Qty", 0}, {u"Price", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        auto query = compiled(c.text);
        auto result = prepared(*query);
        EXPECT_EQ(result->visibleColumnCount, c.visible);
        EXPECT_EQ(result->visibleColumnCount, query->visibleItemCount());
        ASSERT_EQ(result->columns.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            // An empty expected name stands for a hidden column, whose name is left unchecked.
            if (!c.names[i].empty()) {
                EXPECT_EQ(result->columns[i]->name, c.names[i]);
            }
            EXPECT_EQ(result->columns[i]->rowSetIndex, 0);
            EXPECT_EQ(result->columns[i]->firstCell, query->resultColumn(static_cast<int32_t>(i)));
        }
        const ResultColumn& first = *result->columns[0];
        ASSERT_EQ(first.nestedColumns.size(), c.nested.size());
        EXPECT_EQ(first.nestedVisibleCount, static_cast<int32_t>(c.nested.size()));
        for (size_t j = 0; j < c.nested.size(); ++j) {
            EXPECT_EQ(first.nestedColumns[j]->name, c.nested[j].name);
            EXPECT_EQ(first.nestedColumns[j]->firstCell, c.nested[j].firstCell);
            EXPECT_TRUE(first.nestedColumns[j]->valueType.contains(core::type_id_number));
        }
        // Plain columns make no entry here; the column set Lines makes one, even though no other
        // item shares its source.
        EXPECT_EQ(result->sameSourceColumns.size(), c.nested.empty() ? 0u : 1u);
        EXPECT_TRUE(result->levelRecords.empty());
        EXPECT_TRUE(result->pairedTotalsA.empty());
    }
}

// A number literal, a parameter or a cast to NUMBER(p, s) gives its column no qualifiers, whatever
// scale it was written with.
TEST_F(ResultStructureTest, NumberLiteralsAndParametersGiveTheirColumnNoScale) {
    const struct {
        const char16_t* text;
        uint32_t scale;
        uint32_t digits = 0;
    } cases[] = {
        {u"SELECT 1.25 AS A FROM T", 0},
        {u"SELECT &P AS A FROM T", 0},
        {u"SELECT 7 AS A FROM T", 0},
        {u"SELECT 12.50 AS A FROM T", 0},
        {u"SELECT 3.000 AS A FROM T", 0},
        {u"SELECT 7. AS A FROM T", 0},
        {u"SELECT CAST(1.5 AS NUMBER(15, 2)) AS A FROM T", 0},
        {u"SELECT CAST(1.5 AS NUMBER(10)) AS A FROM T", 0},
        {u"SELECT CAST(1.5 AS NUMBER) AS A FROM T", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        auto query = tables_->translator();
        query->setText(c.text);
        // The value is 1.25 written with three decimal places, so a scale taken over from the
        // parameter would show as 3. It must be set before compileText, which is why the helper
        // compiled is not used.
        query->setParameter(u"P", core::Value(core::Numeric::fromScaled(1250, 3)));
        query->compileText(CompileArgs{});
        auto result = prepared(*query);
        const core::TypeDomainPattern& type = result->columns[0]->valueType;
        EXPECT_TRUE(type.contains(core::type_id_number));
        EXPECT_EQ(type.numericQualifiers(), core::NumericQualifiers(c.digits, c.scale, false));
    }
}

TEST_F(ResultStructureTest, ItemsOfOneColumnSetShareTheirFirstCells) {
    auto query = compiled(u"SELECT T.Items.(Qty) AS A, T.Qty, T.Items.(Price) AS B FROM T");
    auto result = prepared(*query);
    // Items 0 and 2 come from the same column set, with a plain column between them. Each of their
    // entries lists the first cells of both, its own included.
    const std::vector<int32_t> both = {query->resultColumn(0), query->resultColumn(2)};
    EXPECT_EQ(result->sameSourceColumns[0], both);
    EXPECT_EQ(result->sameSourceColumns[2], both);
    // Asks with count, since the index operator used above would create the very entry that must
    // be absent.
    EXPECT_EQ(result->sameSourceColumns.count(1), 0u);
}

TEST_F(ResultStructureTest, LevelRecordsComeRootsFirstAndPairsKeepThem) {
    struct Case {
        const char* name;
        bool pair;
        std::vector<std::pair<int32_t, int32_t>> levels;  // (cell, parent cell)
    };
    const Case cases[] = {
        {"with an A pair: roots, then children; a cycle is left out", true, {{0, -1}, {1, 0}}},
        {"without A pairs: no level records", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto query = compiled(u"SELECT T.Qty AS A, T.Price AS B, T.Qty AS C, T.Price AS D FROM T");
        auto& items = query->selectItems();
        // Sets by hand the bindings that the level records are built from. The ids count the
        // select items from 1: id 1 on B names A, and ids 4 and 3 make C and D each other's
        // parent.
        for (auto& item : items) item->storageFlags = 4;
        items[1]->boundIds[0] = core::CompositeID(1);  // B under A
        items[2]->boundIds[0] = core::CompositeID(4);  // C and D under each other
        items[3]->boundIds[0] = core::CompositeID(3);
        // The pair is declared on A through a second flag, the id 2, which names B, and an
        // aggregate over A. It shows up below as first cell 0 and second cell 1; without it no
        // level records are kept either.
        if (c.pair) {
            items[0]->storageFlags |= 8;
            items[0]->boundIds[1] = core::CompositeID(2);
            query->totalsAggregates()[0] = {QueryTranslator::TotalsAggregate{items[0]->node->clone(), 0, -1}};
        }
        auto result = prepared(*query);
        std::vector<std::pair<int32_t, int32_t>> levels;
        for (const LevelRecord& record : result->levelRecords) levels.emplace_back(record.cell, record.parentCell);
        // The comparison includes the order. A has no parent and leads with -1, then B follows
        // with parent cell 0; C and D are reachable from no root and stay out.
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(result->pairsAFound, c.pair);
        if (!c.pair) continue;
        ASSERT_EQ(result->pairedTotalsA.size(), 1u);
        EXPECT_EQ(result->pairedTotalsA[0].firstCell, 0);
        EXPECT_EQ(result->pairedTotalsA[0].secondCell, 1);
        ASSERT_EQ(result->totalsColumns.size(), 1u);
        EXPECT_TRUE(result->totalsColumns[0].isPaired);
        EXPECT_TRUE(result->totalsColumns[0].isFirstOfPair);
        EXPECT_EQ(result->totalsColumns[0].pairSlot, 0);
    }
}

TEST_F(ResultStructureTest, SideCodesOfStorageGroups) {
    using korvane::testing::int_cell;
    using korvane::testing::num;
    using korvane::testing::str;
    struct Case {
        const char* name;
        std::vector<TestRow> rows;
        int32_t expected;
    };
    // The side code keeps 0 and 1 and gives 2 for everything else: other integers, a negative one,
    // a string, or no row to read. A fraction is cut first, so 1.5 counts as 1.
    const Case cases[] = {
        {"0", {{int_cell(0)}}, 0},      {"1", {{num("1")}}, 1},      {"2", {{int_cell(2)}}, 2},
        {"5", {{int_cell(5)}}, 2},      {"-1", {{int_cell(-1)}}, 2}, {"1.5 reads as the integer 1", {{num("1.5")}}, 1},
        {"a string", {{str(u"1")}}, 2}, {"no rows", {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto query = compiled(u"SELECT T.Qty FROM T");
        // The first group has -1 in place of a linked select column and takes its code from the
        // rows; the second is left at its defaults and must come out with the values compared
        // below, whatever the rows hold.
        query->storageGroupColumns() = {QueryTranslator::StorageGroupColumn{nullptr, -1, 0, {}},
                                        QueryTranslator::StorageGroupColumn{}};
        auto result = prepared(*query, core::InterfacePtr<IRecordReader>(make_records(1, c.rows).get()));
        ASSERT_EQ(result->pairValues.size(), 2u);
        // With no grouping to supply it, the code is fixed for the whole result. The next test
        // adds an OVERALL grouping and gets the same kind of group unfixed.
        EXPECT_TRUE(result->pairValues[0].fixed);
        EXPECT_EQ(result->pairValues[0].value, c.expected);
        const PairValue& untouched = result->pairValues[1];
        EXPECT_EQ(std::make_tuple(untouched.fixed, untouched.value, untouched.selectIndex, untouched.word),
                  std::make_tuple(true, 2, -100, 0));
    }
}

// A group linked to no select column takes the side code its added column gives, and the
// grouping tied to no column (OVERALL) gives it per group.
TEST_F(ResultStructureTest, AGroupLinkedToNoColumnIsGivenByTheGroupingTiedToNone) {
    auto query = compiled(u"SELECT T.Qty FROM T");
    ParsedItem overall;
    overall.position = 0;
    overall.overall = true;
    query->totalsGroupings()[0] = {overall};
    query->storageGroupColumns() = {QueryTranslator::StorageGroupColumn{nullptr, -1, 0, {}}};
    auto result =
        prepared(*query, core::InterfacePtr<IRecordReader>(make_records(1, {{korvane::testing::int_cell(1)}}).get()));
    // The row's 1 is still read as the value, but fixed is now false, because the OVERALL
    // grouping, at position 0, gives the code per group.
    ASSERT_EQ(result->pairValues.size(), 1u);
    const PairValue& value = result->pairValues[0];
    EXPECT_EQ(std::make_tuple(value.fixed, value.value, value.selectIndex, value.word),
              std::make_tuple(false, 1, 0, 0));
}

TEST_F(ResultStructureTest, AGroupingBoundToTheLinkedColumnGivesTheSideCode) {
    auto query = compiled(u"SELECT T.Qty, T.Price FROM T");
    // Position, select index and bound index are all different, so each number expected below
    // shows where it came from. The bound index 1 equals the linked column of the storage group,
    // and that match ties the two together.
    ParsedItem by;
    by.position = 3;
    by.name = u"Qty";
    by.selectIndex = 0;
    by.boundIndex = 1;
    query->totalsGroupings()[0] = {by};
    query->storageGroupColumns() = {QueryTranslator::StorageGroupColumn{nullptr, 1, 0, {}}};
    auto result = prepared(*query);
    ASSERT_EQ(result->pairValues.size(), 1u);
    const PairValue& value = result->pairValues[0];
    // Despite its name, selectIndex receives the grouping's position, 3, and not its select index
    // 0. The value is 2 because the result has no rows to read a code from.
    EXPECT_EQ(std::make_tuple(value.fixed, value.value, value.selectIndex, value.word),
              std::make_tuple(false, 2, 3, 0));
    ASSERT_EQ(result->groupings.size(), 1u);
    EXPECT_EQ(result->groupings[0]->key, 3);
    EXPECT_EQ(result->groupings[0]->firstCell, 0);
    // The second number of the map key is the select item: 0 is Qty, which the grouping uses, and
    // 1 is Price. Lookup with at throws on a missing key, so a plain column needs an entry of its
    // own holding -1.
    EXPECT_EQ(result->groupKeyMap.at({0, 0}), 3) << "a simple key column keys its grouping";
    EXPECT_EQ(result->groupKeyMap.at({0, 1}), -1) << "a plain column keys no grouping";
}

}  // namespace
}  // namespace korvane::query
