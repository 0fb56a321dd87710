// Query results filled by hand (columns over scripted record sets, record trees, groupings) and
// calls of the script methods of result objects, for the tests of the result objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "interfaces/result_selection.h"
#include "platform/core/context_exception.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/type_ids.h"
#include "query/results/query_result_data.h"
#include "query/results/record_rows.h"
#include "query/results/result_grouping.h"
#include "query/results/result_selection.h"

namespace korvane::testing {

// A tree record: row, flags and the records below it.
struct TreeRecord {
    int32_t row = -1;
    uint16_t flags = 0;
    std::vector<TreeRecord> children;
};

inline std::shared_ptr<query::ResultTreeLevel> make_tree(const std::vector<TreeRecord>& records) {
    auto level = std::make_shared<query::ResultTreeLevel>();
    for (const TreeRecord& record : records) {
        query::ResultRowRef node;
        node.row = record.row;
        node.flags = record.flags;
        if (!record.children.empty()) node.children = make_tree(record.children);
        level->nodes.push_back(node);
    }
    return level;
}

inline std::shared_ptr<query::ResultColumn> plain_column(const char16_t* name, int32_t cell) {
    auto column = std::make_shared<query::ResultColumn>();
    column->name = name;
    column->rowSetIndex = 0;
    column->firstCell = cell;
    return column;
}

// A result without groupings over `rows`, whose first `names.size()` cells are its visible
// columns (one cell each), without a connection to an infobase.
inline core::InterfacePtr<query::QueryResultData> make_result(const std::vector<const char16_t*>& names, size_t cells,
                                                              const std::vector<TestRow>& rows) {
    core::InterfacePtr<query::QueryResultData> result(new query::QueryResultData());
    result->rowSets.push_back(make_records(cells, rows).query<IRecordReader>());
    for (size_t i = 0; i < names.size(); ++i)
        result->columns.push_back(plain_column(names[i], static_cast<int32_t>(i)));
    result->visibleColumnCount = static_cast<int32_t>(names.size());
    return result;
}

// A value of QueryResultIteration (0 Linear, 1 ByGroups, 2 ByGroupsWithHierarchy).
inline core::Value iteration_value(int32_t ordinal) {
    auto factory = core::current_process()->createObject<core::IEnumValFactory>(
        core::make_guid("{09A28343-E7CB-4178-92E1-5EF6B8E212DC}"));
    return factory ? factory->getValue(ordinal) : core::Value();
}

// Calls a script method with the arguments given; the answer, Undefined when none was written.
inline core::Value call_method(core::IContext& object, int32_t method, std::vector<core::Value> args = {},
                               bool* answered = nullptr) {
    std::vector<core::GenericValue> values(args.begin(), args.end());
    std::vector<core::GenericValue*> params;
    for (auto& value : values) params.push_back(&value);
    core::GenericValue result;
    const bool done = object.call(method, &result, params);
    if (answered != nullptr) *answered = done;
    return result;
}

inline core::TypeDomainPattern string_pattern(uint32_t length) {
    core::TypeDomainPattern pattern(core::type_id_string);
    pattern.setStringQualifiers(core::StringQualifiers(length, true));
    return pattern;
}

inline core::TypeDomainPattern number_pattern(int digits, int fraction) {
    core::TypeDomainPattern pattern(core::type_id_number);
    pattern.setNumericQualifiers(core::NumericQualifiers(digits, fraction, false));
    return pattern;
}

struct ColumnSpec {
    core::wstring name;
    core::TypeDomainPattern type;
};

// A result whose first `visible` columns are visible, column i reading cell i of the rows.
inline core::InterfacePtr<query::QueryResultData> make_typed_result(const std::vector<ColumnSpec>& columns,
                                                                    int32_t visible, const std::vector<TestRow>& rows) {
    auto result = query::QueryResultData::create();
    for (size_t i = 0; i < columns.size(); ++i) {
        auto column = query::ResultColumn::create(columns[i].name, columns[i].type);
        column->rowSetIndex = 0;
        column->firstCell = static_cast<int32_t>(i);
        result->columns.push_back(column);
    }
    result->visibleColumnCount = visible;
    auto records = make_records(columns.size(), rows);
    result->rowSets.push_back(core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(records.get())));
    return result;
}

inline core::InterfacePtr<query::ResultGrouping> add_grouping(query::QueryResultData& result,
                                                              const core::wstring& name) {
    auto grouping = query::ResultGrouping::create();
    grouping->name = name;
    grouping->key = static_cast<int32_t>(result.groupings.size());
    grouping->setResult(&result);
    result.groupings.push_back(grouping);
    return grouping;
}

// A script call with the arguments given (a missing argument: Undefined) and a result slot.
struct ScriptCall {
    std::vector<core::GenericValue> args;
    core::GenericValue result;

    bool run(core::IContext& context, int32_t method, bool wantResult = true) {
        std::vector<core::GenericValue*> params;
        for (auto& arg : args) params.push_back(&arg);
        return context.call(method, wantResult ? &result : nullptr, params);
    }
};

}  // namespace korvane::testing
