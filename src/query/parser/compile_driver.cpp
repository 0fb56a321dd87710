// The compile driver: parse, the prepasses and the passes in their fixed order and under their
// conditions, and the execute road that takes the database component's engine hold around it.
#include "interfaces/data_base.h"
#include "platform/core/context_exception.h"
#include "platform/core/messages.h"
#include "platform/core/numeric.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/constant_node.h"

namespace korvane::query {

namespace {

QueryTranslator::PassObserver& pass_observer() {
    static QueryTranslator::PassObserver observer;
    return observer;
}

// Whether the step runs: always, unless an observer declines it.
bool step(std::string_view name, QueryTranslator& translator) {
    const QueryTranslator::PassObserver& observer = pass_observer();
    return !observer || observer(name, translator);
}

// The script error of a query that has no database component to run on.
constexpr unsigned message_no_infobase = 5135;
}  // namespace

void QueryTranslator::execute(core::InterfacePtr<core::IUnknown>& result) {
    result.reset();
    core::InterfacePtr<IDataBase> database = infobase_ ? infobase_->database() : nullptr;
    if (!database) throw core::ContextException(core::load_message(message_no_infobase));
    database->enterScope();
    core::InterfacePtr<core::IUnknown> taken;
    try {
        try {
            // A model compiled with parameters deferred (for a description) lacks what parameters
            // give; it is compiled again before it runs.
            if (compiled_ && parametersDeferred_) reset();
            if (compiled_) {
                run();
            } else {
                reset();
                CompileArgs args;
                args.run = true;
                compileText(args);
            }
            parametersDeferred_ = false;
            taken = takeResultData();
        } catch (const SelectException& error) {
            errorOffset_ = error.offset();
            throw;
        } catch (const core::NumericException& error) {
            throw_numeric_select_exception(error);
        }
    } catch (...) {
        parametersDeferred_ = false;
        resultData_.reset();
        // The hold is released once; when that release fails too, the run's own error is the one
        // the caller needs, so it is the one that leaves.
        try {
            database->leaveScope();
        } catch (...) {
        }
        throw;
    }
    // Outside the handler: a failing release leaves as it is and is not made again, and the
    // caller gets no result with the error.
    database->leaveScope();
    result = std::move(taken);
}

void QueryTranslator::setPassObserver(PassObserver observer) { pass_observer() = std::move(observer); }

const char16_t* QueryTranslator::compileText(const CompileArgs& args) {
    ParseArgs parseArgs;
    parseArgs.text = args.text;
    parseArgs.parent = args.parent;
    parseArgs.fullStatement = args.fullStatement;
    parseArgs.outerNames = args.outerNames;
    parseArgs.skipLatePasses = args.skipLatePasses;
    parseArgs.noEndCheck = args.noEndCheck;
    const char16_t* end = parse(parseArgs);
    if (args.run && *end != 0) throw_select_exception(1, first_word_text(end));
    runPrepasses();
    analyze(args.run);
    return end;
}

void QueryTranslator::runPrepasses() {
    if (step("bindSources 0", *this)) bindSources(0);
    if (step("instantiateQuerySources", *this)) instantiateQuerySources();
    if (step("resolveSelectNames", *this)) resolveSelectNames();
    if (step("checkSimpleTypeItems", *this)) checkSimpleTypeItems();
    if (step("nameSelectColumns", *this)) nameSelectColumns();
    if (step("foldClauseConstants", *this)) foldClauseConstants();
    if (step("applyUnionPositions", *this)) applyUnionPositions();
    if (step("computeUnionPositions", *this)) computeUnionPositions();
    if (step("prepareUnionParts", *this)) prepareUnionParts();
    if (!unionParts_.empty() && step("alignUnionOrdering", *this)) alignUnionOrdering();
}

void QueryTranslator::analyze(bool runQuery) {
    if (step("checkExpressionTypes", *this)) checkExpressionTypes();
    if (step("checkItemFlagsAgree", *this)) checkItemFlagsAgree();
    if (step("keepWrittenOrder", *this)) keepWrittenOrder();
    if (step("buildQueryFields", *this)) buildQueryFields();
    if (step("bindTotalsAggregates", *this)) bindTotalsAggregates();
    if (step("bindTotalsGroups", *this)) bindTotalsGroups();
    if (step("bindTotalsItems", *this)) bindTotalsItems();
    if (step("expandTotalsColumns", *this)) expandTotalsColumns();
    if (step("distributeOrderItems", *this)) distributeOrderItems();
    if (step("collectGroupedFields", *this)) collectGroupedFields();
    if (step("analyzeUnionParts", *this)) analyzeUnionParts();
    if (step("checkUnionColumns", *this)) checkUnionColumns();
    if (step("computeResultColumns", *this)) computeResultColumns();
    if (step("bindStorageFields 0", *this)) bindStorageFields(0);
    if (!skipLatePasses_) {
        if (!totalsGroupings_.empty()) {
            if (step("prepareTotals", *this)) prepareTotals();
            if (step("bindStorageFields 1", *this)) bindStorageFields(1);
            if (step("prepareTotalsQueries", *this)) prepareTotalsQueries();
        }
        if (step("matchUnionFields", *this)) matchUnionFields();
        if (step("assignFieldAliases", *this)) assignFieldAliases();
        if (step("normalizeColumnSets", *this)) normalizeColumnSets();
        if (step("assignSubfieldAliases", *this)) assignSubfieldAliases();
    }
    compiled_ = true;
    if (runQuery && !parent_ && step("run", *this)) run();
}

}  // namespace korvane::query
