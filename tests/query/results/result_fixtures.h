// Hand-filled query results for the tests of the result objects: columns of given names and
// types over a record set of given rows, groupings of given names, and the script calls made as
// the script dispatch makes them.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/core/context_exception.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/type_ids.h"
#include "query/results/query_result_data.h"
#include "query/results/record_rows.h"
#include "query/results/result_grouping.h"

namespace korvane::testing {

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
inline core::InterfacePtr<query::QueryResultData> make_result(const std::vector<ColumnSpec>& columns, int32_t visible,
                                                              const std::vector<TestRow>& rows) {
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

inline core::InterfacePtr<query::ResultGrouping> add_grouping(query::QueryResultData& result, const core::wstring& name) {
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
