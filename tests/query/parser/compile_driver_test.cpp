// The compile driver: the order and the conditions of the prepasses and passes (watched through
// the pass observer, which lets no pass run), the UNION parts, the root's parameters and flags.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "query/compiler/select_exception.h"
#include "query/nodes/in_nodes.h"
#include "query/parser/parser_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// Steps are spelled just as the driver passes them to the observer, so the number in "bindSources
// 0" is part of the compared text. "alignUnionOrdering" is not listed, because it is expected only
// on a root with UNION parts, where it follows these nine.
const std::vector<std::string> prepasses = {"bindSources 0",        "instantiateQuerySources", "resolveSelectNames",
                                            "checkSimpleTypeItems", "nameSelectColumns",       "foldClauseConstants",
                                            "applyUnionPositions",  "computeUnionPositions",   "prepareUnionParts"};
// UNION parts go through these passes too, and stop after them. The three bindTotals steps are
// expected even for a statement without TOTALS.
const std::vector<std::string> early_passes = {"checkExpressionTypes", "checkItemFlagsAgree",  "keepWrittenOrder",
                                               "buildQueryFields",     "bindTotalsAggregates", "bindTotalsGroups",
                                               "bindTotalsItems",      "expandTotalsColumns",  "distributeOrderItems",
                                               "collectGroupedFields", "analyzeUnionParts",    "checkUnionColumns",
                                               "computeResultColumns", "bindStorageFields 0"};
// Expected between the early and the late passes, and only on a root with TOTALS.
const std::vector<std::string> totals_passes = {"prepareTotals", "bindStorageFields 1", "prepareTotalsQueries"};
// Expected on a root and on a FROM subquery, but not on a UNION part.
const std::vector<std::string> late_passes = {"matchUnionFields", "assignFieldAliases", "normalizeColumnSets",
                                              "assignSubfieldAliases"};

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The observer is set on the class, not on one translator, so steps_ also collects the steps of
// subqueries and UNION parts, interleaved as they happen. It grows over successive compiles until
// a test clears it.
class CompileDriverTest : public ParserTest {
protected:
    // Records each step as "<select item 0 of the translator>:<step>" and runs the translator's
    // own UNION steps only, so that the parts are visited.
    void watch() {
        // The returned flag decides whether the step's work is done. A skipped step is still
        // reported, which is how the order can be checked without sources being bound. The tests
        // give each statement a different first select item, so that its shape can serve as the
        // label.
        QueryTranslator::setPassObserver([this](std::string_view step, QueryTranslator& translator) {
            std::string who = translator.selectItems().empty() ? "?" : shape(translator.selectItems()[0]->node.get());
            steps_.push_back(who + ":" + std::string(step));
            return step == "prepareUnionParts" || step == "analyzeUnionParts";
        });
    }
    std::vector<std::string> stepsOf(const std::string& who) const {
        std::vector<std::string> own;
        for (const std::string& step : steps_)
            if (step.rfind(who + ":", 0) == 0) own.push_back(step.substr(who.size() + 1));
        return own;
    }
    void compile(const core::wstring& text) {
        query_->setText(text);
        CompileArgs args;
        query_->compileText(args);
    }

    std::vector<std::string> steps_;
};

TEST_F(CompileDriverTest, StepsRunInTheirOrder) {
    watch();
    compile(u"SELECT a FROM T");
    // 9 + 14 + 4 = 27 steps. The total is checked apart from the sequence because stepsOf() drops
    // the steps recorded under another label.
    EXPECT_EQ(steps_.size(), prepasses.size() + early_passes.size() + late_passes.size());
    EXPECT_EQ(stepsOf("a"), join({prepasses, early_passes, late_passes}));
    EXPECT_TRUE(query_->compiled());
}

TEST_F(CompileDriverTest, TotalsStepsRunOnlyOnARootWithTotals) {
    watch();
    compile(u"SELECT a FROM T TOTALS BY a");
    EXPECT_EQ(stepsOf("a"), join({prepasses, early_passes, totals_passes, late_passes}));
}

TEST_F(CompileDriverTest, UnionPartsAreVisitedInTextOrder) {
    watch();
    compile(u"SELECT a FROM T UNION SELECT b FROM U UNION ALL SELECT c FROM A TOTALS BY a");
    // The TOTALS clause after the last part belongs to the root: the totals passes are expected
    // for "a" and not for "c".
    const std::vector<std::string> rootPrepasses = join({prepasses, {"alignUnionOrdering"}});
    EXPECT_EQ(stepsOf("a"), join({rootPrepasses, early_passes, totals_passes, late_passes}));
    for (const char* part : {"b", "c"}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(stepsOf(part), join({prepasses, early_passes}));
    }
    // Prepass 9 runs the parts' prepasses, pass 11 their passes, each in text order.
    auto at = [&](const std::string& step) { return std::find(steps_.begin(), steps_.end(), step) - steps_.begin(); };
    // A step that is not found gives the index steps_.size(), which is greater than that of any
    // recorded step, so these comparisons lean on the full sequences checked above.
    EXPECT_LT(at("a:prepareUnionParts"), at("b:bindSources 0"));
    EXPECT_LT(at("b:prepareUnionParts"), at("c:bindSources 0"));
    EXPECT_LT(at("c:prepareUnionParts"), at("a:alignUnionOrdering"));
    EXPECT_LT(at("a:analyzeUnionParts"), at("b:checkExpressionTypes"));
    EXPECT_LT(at("b:bindStorageFields 0"), at("c:checkExpressionTypes"));
    EXPECT_LT(at("c:bindStorageFields 0"), at("a:checkUnionColumns"));
    // A part counts as compiled although the late passes are not run on it.
    for (const auto& part : query_->unionParts()) EXPECT_TRUE(part.translator()->compiled());
    EXPECT_TRUE(query_->compiled());
}

TEST_F(CompileDriverTest, TheRunEndsTheSequenceOfARootThatRuns) {
    watch();
    query_->setText(u"SELECT a FROM T");
    CompileArgs args;
    args.run = true;
    query_->compileText(args);
    // The observer answers false for "run" too, so the step is reported but nothing is executed.
    EXPECT_EQ(steps_.back(), "a:run");
    // Blanks and comments after the statement end it as well.
    query_->setText(u"SELECT a FROM T  // the goods\n  ");
    query_->compileText(args);
    EXPECT_EQ(steps_.back(), "a:run");

    // The steps of the two compiles above must go first, or the check that none were recorded
    // would fail. Text left over after the statement is refused before the first prepass, and the
    // compiled state of the earlier success does not survive.
    steps_.clear();
    query_->setText(u"SELECT a FROM T WHERE x = 1 garbage");
    EXPECT_EQ(query_test::select_error([&] { query_->compileText(args); }),
              std::make_pair(1, select_error_text(1, u"garbage")));
    EXPECT_TRUE(steps_.empty());
    EXPECT_FALSE(query_->compiled());
}

TEST_F(CompileDriverTest, FromSubqueriesCompileAtParseTime) {
    watch();
    compile(u"SELECT a FROM (SELECT b FROM U) AS Q");
    // Unlike a UNION part, a FROM subquery goes through the late passes as well.
    EXPECT_EQ(stepsOf("b"), join({prepasses, early_passes, late_passes}));
    // The subquery is compiled before the enclosing query's first prepass.
    EXPECT_EQ(steps_.front(), "b:bindSources 0");
}

TEST_F(CompileDriverTest, ParametersAreReadThroughTheRoot) {
    const core::wstring text = u"SELECT Q.b FROM (SELECT b FROM U WHERE b LIKE &Mask) AS Q";
    // The pattern of LIKE needs its value while the text is parsed, so the missing parameter is an
    // error here, even though it stands in the subquery.
    EXPECT_EQ(query_test::select_error([&] { compile(text); }), std::make_pair(37, select_error_text(37, u"Mask")));
    query_->setParameter(u"MASK", core::Value(u"x%"));
    compile(text);
    auto* nested = static_cast<QueryTranslator*>(query_->sources().at(0)->subquery.get());
    // The nested translator holds no values of its own, so the value read below must come from the
    // root. The three spellings MASK, &Mask and mask also show that the case of a name does not
    // matter.
    EXPECT_TRUE(nested->parameterValues().empty());
    EXPECT_EQ(nested->parameterValue(u"mask").getString(), u"x%");
}

TEST_F(CompileDriverTest, ResetsClearTheDeferredFlag) {
    const std::function<void()> resets[] = {
        [&] { query_->setText(u"SELECT a FROM T"); },
        [&] { query_->setParameter(u"P", core::Value(1)); },
        [&] { query_->setPropVal(0, core::Value(u"SELECT a FROM T")); },
    };
    for (const auto& reset : resets) {
        // Set again in each round, because the reset of the round before has cleared it.
        query_->setParametersDeferred(true);
        EXPECT_TRUE(query_->parametersDeferred());
        reset();
        EXPECT_FALSE(query_->parametersDeferred());
    }
}

TEST_F(CompileDriverTest, InSubqueriesTakeTheRootFlagsWhenChecked) {
    query_->setText(u"SELECT a FROM T WHERE a IN (SELECT b FROM U WHERE b LIKE &Unset)");
    query_->setParametersDeferred(true);
    // Parsing only builds the nested translator of an IN subquery. &Unset has no value, and the
    // parse gets past it because the nested translator already sees the root's deferred flag. The
    // compile, and the nested translator's own copy of the flag, come with check().
    query_->parse(ParseArgs{});
    auto* in = static_cast<InSubqueryNode*>(query_->whereConditions().at(0).get());
    QueryTranslator* nested = in->subquery()->nested();
    ASSERT_TRUE(nested);
    EXPECT_TRUE(nested->rootParametersDeferred());
    EXPECT_FALSE(nested->compiled());
    in->subquery()->check(*query_, nullptr, 0);
    EXPECT_TRUE(nested->compiled());
    EXPECT_TRUE(nested->parametersDeferred());
}

TEST_F(CompileDriverTest, EachNestedInSubqueryIsAnalysedOncePerCompile) {
    int analysed = 0;
    // Unlike watch(), this observer lets the steps run.
    QueryTranslator::setPassObserver([&](std::string_view step, QueryTranslator&) {
        if (step == "checkExpressionTypes") ++analysed;
        return true;
    });
    for (int depth : {1, 2, 5, 12, 40}) {
        SCOPED_TRACE(depth);
        core::wstring text = u"SELECT a FROM T";
        // Each round wraps the text built so far, so depth 2 gives three statements, one inside
        // the other.
        for (int level = 0; level < depth; ++level) text = u"SELECT a FROM T WHERE a IN (" + text + u")";
        analysed = 0;
        compile(text);
        // One analysis for each statement: depth 2 gives 3. If each level analysed its subquery
        // twice, depth 2 would give 1 + 2 + 4 = 7, and depth 40 would not finish in any useful
        // time.
        EXPECT_EQ(analysed, depth + 1);
    }
}

}  // namespace
}  // namespace korvane::query
