// ResultGrouping: the description faces of a result grouping. The values at row handles, the
// child handles and the index by key values come with the totals of grouped results; until then
// they answer nothing.
#include "query/results/result_grouping.h"

#include "query/results/query_result_data.h"

namespace korvane::query {

ResultGrouping::ResultGrouping() = default;
ResultGrouping::~ResultGrouping() = default;

core::InterfacePtr<ResultGrouping> ResultGrouping::create() {
    core::InterfacePtr<IResultGrouping> face;
    if (core::create_instance<ResultGrouping>(nullptr, IResultGrouping::iid, face.putVoid()) < 0 || !face)
        return nullptr;
    return core::InterfacePtr<ResultGrouping>(static_cast<ResultGrouping*>(face.get()));
}

void ResultGrouping::detachResult() {
    result_ = nullptr;
    handlesByKey.clear();
}

namespace {

const ResultColumn* result_column(const QueryResultData* result, int32_t index) {
    if (!result || index < 0 || static_cast<size_t>(index) >= result->columns.size()) return nullptr;
    return result->columns[index].get();
}

void describe_column(const core::wstring& name, const ResultColumn* column, ResultColumnDescription& out) {
    out.name = name;
    out.title = name;
    out.tooltip = name;
    if (column) {
        out.width = column->width;
        out.valueType = column->valueType;
    }
}

}  // namespace

void ResultGrouping::columnInfo(ResultColumnDescription& out) {
    describe_column(name, result_column(result_, column), out);
    out.kind = ResultColumnDescription::grouping_column;
    out.pairRole = pairedInMemory ? ResultColumnDescription::pair_in_memory : ResultColumnDescription::no_pair;
}

int32_t ResultGrouping::extraColumnCount() { return result_ ? static_cast<int32_t>(extraColumns.size()) : 0; }

void ResultGrouping::extraColumnInfo(int32_t index, ResultColumnDescription& out) {
    if (!result_ || index < 0 || static_cast<size_t>(index) >= extraColumns.size()) return;
    const ResultColumn* extra = result_column(result_, extraColumns[index]);
    describe_column(extra ? extra->name : core::wstring(), extra, out);
    out.kind = ResultColumnDescription::detail_column;
}

void ResultGrouping::childHandles(core::IUnknown*, std::vector<core::InterfacePtr<core::IUnknown>>& out) {
    out.clear();
}

core::InterfacePtr<core::IUnknown> ResultGrouping::keyValues(core::IUnknown*) { return nullptr; }

core::InterfacePtr<core::IUnknown> ResultGrouping::handleByKey(core::IUnknown*) { return nullptr; }

bool ResultGrouping::valueAtHandle(core::IUnknown*, core::Value&) { return false; }

bool ResultGrouping::sameFieldValueAtHandle(core::IUnknown*, core::Value&) { return false; }

bool ResultGrouping::extraValueAtHandle(core::IUnknown*, int32_t, core::Value&) { return false; }

int32_t ResultGrouping::hierarchyKind() {
    if (!hierarchy) return 1;
    return keepsDetailRecords ? 2 : 3;
}

void ResultGrouping::describe(GroupingDescription& out) {
    out.name = name;
    out.title = name;
    out.tooltip = name;
    if (const ResultColumn* described = result_column(result_, column)) out.valueType = described->valueType;
    out.descriptionWord = levelCount;
    out.overall = overall;
}

}  // namespace korvane::query
