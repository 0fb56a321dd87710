// Query results of unnamed types over scripted record sets, record trees and script calls that
// answer their value, for the tests of selections and of reading values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "interfaces/result_selection.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/generic_value.h"
#include "query/results/query_result_data.h"
#include "query/results/record_rows.h"
#include "query/results/result_fixtures.h"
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
    auto column = query::ResultColumn::create(name, {});
    column->rowSetIndex = 0;
    column->firstCell = cell;
    return column;
}

// A result without groupings over `rows` of `cells` cells, whose first `names.size()` cells are
// its visible columns; without a connection to an infobase.
inline core::InterfacePtr<query::QueryResultData> make_plain_result(const std::vector<const char16_t*>& names,
                                                                    size_t cells, const std::vector<TestRow>& rows) {
    std::vector<ColumnSpec> columns;
    for (size_t i = 0; i < cells; ++i) columns.push_back({i < names.size() ? names[i] : u"", {}});
    return make_result(columns, static_cast<int32_t>(names.size()), rows);
}

// Choose on a result makes the selections of result_selection.h (other tests put fakes there).
inline void install_selection_choice() { query::QueryResultData::setSelectionFactory(&query::choose_selection); }

// A value of QueryResultIteration (0 Linear, 1 ByGroups, 2 ByGroupsWithHierarchy).
inline core::Value iteration_value(int32_t ordinal) {
    auto factory = core::current_process()->createObject<core::IEnumValFactory>(
        core::make_guid("{09A28343-E7CB-4178-92E1-5EF6B8E212DC}"));
    return factory ? factory->getValue(ordinal) : core::Value();
}

// Calls a script method with the arguments given; the answer, Undefined when none was written.
inline core::Value call_method(core::IContext& object, int32_t method, std::vector<core::Value> args = {},
                               bool* answered = nullptr) {
    ScriptCall call{std::vector<core::GenericValue>(args.begin(), args.end()), {}};
    const bool done = call.run(object, method);
    if (answered != nullptr) *answered = done;
    return call.result;
}

}  // namespace korvane::testing
