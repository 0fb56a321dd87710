// QueryResultColumn: Name, Width and ValueType of one visible column, read from the result's
// column descriptor; an unbound column, or one past the visible columns, reads nothing.
#include "query/results/query_result_column.h"

#include "platform/core/exception.h"
#include "platform/core/type_description_value.h"
#include "query/results/query_result_data.h"

namespace korvane::query {

namespace {

// Presents one column of a query result to scripts as an object with three readable properties.
// create makes the object unbound, and bind then gives it a result and a column number. getPropVal
// looks the column descriptor up through those two on every read, so the object keeps no name,
// width or type of its own. A read that finds no descriptor answers false and leaves the output as
// it was.
constexpr int32_t prop_name = 0;
constexpr int32_t prop_width = 1;
constexpr int32_t prop_value_type = 2;

}  // namespace

QueryResultColumn::QueryResultColumn() { setTypeId(CLSID_QueryResultColumnType); }

QueryResultColumn::~QueryResultColumn() = default;

core::InterfacePtr<QueryResultColumn> QueryResultColumn::create(core::IContextDefBase* definition) {
    core::InterfacePtr<IQueryResultColumnRef> face;
    if (core::create_instance<QueryResultColumn>(nullptr, IQueryResultColumnRef::iid, face.putVoid()) < 0 || !face)
        return nullptr;
    core::InterfacePtr<QueryResultColumn> column(static_cast<QueryResultColumn*>(face.get()));
    // finalConstruct has attached the type's own definition by now, so a definition given by the
    // caller is attached second.
    if (definition) column->attachDefinition(definition);
    return column;
}

core::HRESULT QueryResultColumn::finalConstruct() {
    attachDefinition(CLSID_QueryResultColumnType);
    return core::S_OK;
}

void QueryResultColumn::bind(QueryResultData* result, int32_t columnNumber) {
    resultData_ = core::InterfacePtr<QueryResultData>(result);
    columnNumber_ = columnNumber;
}

core::InterfacePtr<core::IUnknown> QueryResultColumn::resultData() {
    if (!resultData_) return nullptr;
    return resultData_.query<core::IUnknown>();
}

bool QueryResultColumn::getPropVal(int32_t prop, core::GenericValue& out) {
    // A script face: only the system's own exceptions leave.
    return core::at_component_face([&] {
        if (!resultData_) return false;
        // Casting both sides to unsigned lets one test reject negative numbers too: -1 becomes
        // 4294967295, which is beyond a count of 3.
        if (static_cast<uint32_t>(columnNumber_) >= static_cast<uint32_t>(resultData_->visibleColumnCount))
            return false;
        const auto& columns = resultData_->columns;
        // The visible count and the list are separate members, so the number is tested against the
        // list as well before it is used as a subscript.
        if (static_cast<size_t>(columnNumber_) >= columns.size() || !columns[columnNumber_]) return false;
        const ResultColumn& column = *columns[columnNumber_];
        switch (prop) {
            case prop_name: out = core::GenericValue(core::Value(column.name)); return true;
            case prop_width: out = core::GenericValue(core::Value(static_cast<uint32_t>(column.width))); return true;
            case prop_value_type: {
                auto type = core::create_type_domain_val(column.valueType);
                if (!type) return false;
                out = core::GenericValue(core::Value(type.query<core::IValue>()));
                return true;
            }
            default: return false;
        }
    });
}

}  // namespace korvane::query
