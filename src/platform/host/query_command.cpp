// "query": the text compiled and run by the module's query translator through its script face
// (Text, SetParameter, Execute; the result's Columns and Choose; the selection's Next, Get,
// RecordType and Level), its records printed as one result.
#include "platform/host/query_command.h"

#include <algorithm>

#include "interfaces/object_manager.h"
#include "interfaces/query.h"
#include "interfaces/query_result.h"
#include "interfaces/ref_value.h"
#include "platform/core/binary_data.h"
#include "platform/core/exception.h"
#include "platform/core/generic_value.h"
#include "platform/core/guid_text.h"
#include "platform/core/itype.h"
#include "platform/core/ivalue.h"
#include "platform/core/language.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_description_value.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/host/cell_text.h"
#include "platform/host/infobase_session.h"
#include "platform/host/progress_line.h"
#include "platform/host/query_parameters.h"
#include "platform/host/sql_command.h"
#include "platform/host/tool_texts.h"

namespace host {

namespace {

// The ordinal of a SelectRecordType value (0 a detail record); 0 when the value carries none.
int32_t record_type_ordinal(const core::Value& value) {
    auto object = value.valueObject();
    const auto* ordinal = object ? static_cast<const int32_t*>(object->getDataPtr()) : nullptr;
    return ordinal ? *ordinal : 0;
}

// The scale of the numbers of a column whose ValueType describes them; -1 when it does not.
int32_t column_scale(const core::Value& valueType) {
    auto description = valueType.getObject<core::ITypeDomainPatternValue>();
    if (!description || !description->pattern().contains(core::type_id_number)) return -1;
    return static_cast<int32_t>(description->pattern().numericQualifiers().fractionDigits);
}

ResultTable value_table_rows(core::IValueTableBase& table) {
    ResultTable out;
    const int32_t columns = table.columnCount();
    for (int32_t c = 0; c < columns; ++c) {
        auto column = table.columnAt(c);
        out.columns.push_back({column ? column->name(core::current_language()) : core::wstring(), false});
    }
    std::vector<int> numbers(static_cast<size_t>(std::max(columns, 0)), 0);
    for (int32_t r = 0; r < table.rowCount(); ++r) {
        auto& row = out.rows.emplace_back();
        for (int32_t c = 0; c < columns; ++c) {
            row.push_back(QueryCommand::cell(table.getValueAt(r, c)));
            int& kind = numbers[static_cast<size_t>(c)];
            if (!row.back().null && kind >= 0) kind = row.back().kind == CellKind::number ? 1 : -1;
        }
    }
    for (int32_t c = 0; c < columns; ++c) out.columns[static_cast<size_t>(c)].numeric = numbers[static_cast<size_t>(c)] > 0;
    return out;
}

// The current infobase's object manager makes reference values of reference texts.
core::Value reference_value(korvane::IInfoBase& infoBase, const korvane::TableRecordRef& ref) {
    core::InterfacePtr<korvane::IObjectManager> manager = infoBase.objectManager();
    core::InterfacePtr<korvane::IStoredObjectRef> made;
    if (manager) manager->createObject(made, ref);
    if (!made) throw core::Exception(tool_text(ToolText::no_reference_table, {reference_text(ref)}));
    return core::Value(made);
}

}  // namespace

int32_t ScriptCalls::method(core::wstring_view name) {
    const int32_t number = object_.findMethod(name);
    if (number < 0) throw core::Exception(tool_text(ToolText::no_script_member, {core::wstring(name)}));
    return number;
}

core::Value ScriptCalls::call(core::wstring_view name, std::vector<core::Value> arguments) {
    const int32_t number = method(name);
    const int32_t count = std::max<int32_t>(object_.getNParams(number), static_cast<int32_t>(arguments.size()));
    std::vector<core::GenericValue> values;
    for (int32_t i = 0; i < count; ++i) {
        core::GenericValue value;
        if (static_cast<size_t>(i) < arguments.size())
            value = core::GenericValue(arguments[static_cast<size_t>(i)]);
        else
            object_.getParamDefValue(number, i, &value);
        values.push_back(std::move(value));
    }
    std::vector<core::GenericValue*> pointers;
    for (core::GenericValue& value : values) pointers.push_back(&value);
    core::GenericValue result;
    if (!object_.call(number, &result, pointers))
        throw core::Exception(tool_text(ToolText::no_script_member, {core::wstring(name)}));
    return result;
}

core::Value ScriptCalls::property(core::wstring_view name) {
    const int32_t number = object_.findProp(name);
    core::GenericValue value;
    if (number < 0 || !object_.getPropVal(number, value))
        throw core::Exception(tool_text(ToolText::no_script_member, {core::wstring(name)}));
    return value;
}

void ScriptCalls::setProperty(core::wstring_view name, const core::Value& value) {
    const int32_t number = object_.findProp(name);
    if (number < 0 || !object_.setPropVal(number, core::GenericValue(value)))
        throw core::Exception(tool_text(ToolText::no_script_member, {core::wstring(name)}));
}

core::wstring ScriptCalls::methodName(core::wstring_view name, int32_t language) {
    const char16_t* text = object_.getMethodName(method(name), language);
    return text ? core::wstring(text) : core::wstring(name);
}

ResultCell QueryCommand::cell(const core::Value& value, int32_t scale) {
    if (value.isNull()) return ResultCell::nullCell();
    if (value.isUndefined()) return ResultCell::of(u"undefined");
    if (auto flag = value.getBoolean(); value.isBoolean() && flag) return ResultCell::boolean(*flag);
    if (value.isNumber()) {
        const core::Numeric number = *value.getNumeric();
        return ResultCell::number(numeric_text(number, std::max(scale, number.scale())));
    }
    if (value.isDate()) return ResultCell::of(date_text(*value.getDate()));
    if (value.isString()) return ResultCell::of(value.stringOrEmpty());
    if (auto reference = value.getObject<korvane::IRefValue>()) return ResultCell::of(reference_text(reference->reference()));
    // A nested table's rows: a query result of their own (a column of a nested table), or a value
    // table.
    std::shared_ptr<ResultTable> rows;
    if (auto nested = value.getObject<core::IContext>(); nested && value.getObject<korvane::IQueryResultData>())
        rows = std::make_shared<ResultTable>(resultTable(*nested));
    else if (auto table = value.getObject<core::IValueTableBase>())
        rows = std::make_shared<ResultTable>(value_table_rows(*table));
    if (rows) {
        core::wstring text = row_count_text(ToolText::nested_rows, rows->rows.size());
        return ResultCell::nested(std::move(text), std::move(rows));
    }
    if (auto bytes = value.getObject<core::IBinaryData>()) return ResultCell::of(bytes_text(bytes->bytes()));
    return ResultCell::of(value.toText());
}

ResultTable QueryCommand::resultTable(core::IContext& result) {
    ScriptCalls calls(result);
    ResultTable table;
    std::vector<int32_t> scales;
    auto columns = calls.property(u"Columns").getObject<core::IContext>();
    if (!columns) throw core::Exception(tool_text(ToolText::no_script_member, {u"Columns"}));
    ScriptCalls columnCalls(*columns);
    const int32_t count = static_cast<int32_t>(columnCalls.call(u"Count").toNumeric().toInt64());
    for (int32_t i = 0; i < count; ++i) {
        auto column = columnCalls.call(u"Get", {core::Value(i)}).getObject<core::IContext>();
        if (!column) throw core::Exception(tool_text(ToolText::no_script_member, {u"Get"}));
        ScriptCalls columnObject(*column);
        table.columns.push_back({columnObject.property(u"Name").stringOrEmpty(), false});
        core::Value valueType;
        try {
            valueType = columnObject.property(u"ValueType");
        } catch (const core::Exception&) {
            // A column that does not describe its type leaves numbers at their own scale.
        }
        scales.push_back(column_scale(valueType));
    }

    auto selection = calls.call(u"Choose").getObject<core::IContext>();
    if (!selection) throw core::Exception(tool_text(ToolText::no_script_member, {u"Choose"}));
    ScriptCalls records(*selection);
    ProgressLine progress = ProgressLine::onStandardError();
    // Each row is made whole at once: the record type and level first (taken out again at the end
    // when no record is a total), then the columns; no row grows after it is made.
    constexpr size_t kind_cells = 2;
    bool totals = false;
    while (records.call(u"Next").toBool()) {
        auto& row = table.rows.emplace_back();
        row.reserve(kind_cells + static_cast<size_t>(count));
        const core::Value type = records.call(u"RecordType");
        totals = totals || record_type_ordinal(type) != 0;
        row.push_back(ResultCell::of(type.toText()));
        row.push_back(cell(records.call(u"Level")));
        for (int32_t i = 0; i < count; ++i)
            row.push_back(cell(records.call(u"Get", {core::Value(i)}), scales[static_cast<size_t>(i)]));
        if (table.rows.size() % 1000 == 0) progress.show(tool_text(ToolText::rows_read, {table.rows.size()}));
    }
    progress.clear();

    for (int32_t i = 0; i < count; ++i) {
        bool numbers = false, others = false;
        for (const auto& row : table.rows) {
            const ResultCell& value = row[kind_cells + static_cast<size_t>(i)];
            if (value.null) continue;
            (value.kind == CellKind::number ? numbers : others) = true;
            if (value.kind == CellKind::rows && !table.columns[static_cast<size_t>(i)].nested) {
                table.columns[static_cast<size_t>(i)].nested = true;
                table.columns[static_cast<size_t>(i)].columns = value.rows->columns;
            }
        }
        table.columns[static_cast<size_t>(i)].numeric = numbers && !others;
    }

    if (!totals) {
        for (auto& row : table.rows) row.erase(row.begin(), row.begin() + kind_cells);
        return table;
    }
    const int32_t language = core::current_language();
    table.columns.insert(table.columns.begin(), {{records.methodName(u"RecordType", language), false},
                                                 {records.methodName(u"Level", language), true}});
    return table;
}

int QueryCommand::run(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    // The command line is checked whole before anything is opened.
    const std::vector<QueryParameterText> parameters = parse_query_parameters(invocation.values("--param"));
    InfoBaseSession session(context, invocation.arguments.at(0));
    session.logIn();
    const core::wstring text = SqlCommand::batchText(invocation);
    session.beginShared();
    session.openObjects();
    session.makeCurrent();

    // Made as a script's "New Query" makes it: through the script type, which gives the translator
    // its script definition (one made by its bare class id answers no name).
    auto type = context.process().createObject<core::IType>(korvane::CLSID_QueryType);
    core::InterfacePtr<core::IValue> made = type ? type->createIValue() : nullptr;
    auto query = made ? made.query<core::IContext>() : nullptr;
    if (!query) throw core::Exception(tool_text(ToolText::class_missing, {core::to_string(korvane::CLSID_QueryType)}));
    ScriptCalls calls(*query);
    calls.setProperty(u"Text", core::Value(text));
    for (const QueryParameterText& parameter : parameters) {
        const core::Value value = parameter.reference ? reference_value(session.infoBase(), *parameter.reference)
                                                      : parameter.value;
        calls.call(u"SetParameter", {core::Value(parameter.name), value});
    }
    core::Value result;
    try {
        result = calls.call(u"Execute");
    } catch (const core::Exception& e) {
        // A compile error whose place is known is shown there; a database error's " (pos=N)"
        // points into the engine SQL, not into this text, so it is shown as it stands.
        auto compiled = query.query<korvane::IQueryCompileDetails>();
        const int32_t offset = compiled ? compiled->errorOffset() : -1;
        if (offset < 0) throw;
        throw core::Exception(e.kind(), SqlCommand::placed(e.text(), text, static_cast<size_t>(offset)));
    }
    auto resultObject = result.getObject<core::IContext>();
    if (!resultObject) throw core::Exception(tool_text(ToolText::no_script_member, {u"Execute"}));
    const ResultTable table = resultTable(*resultObject);
    // The table holds every line in its own form: the result (its records, groups and keys) is let
    // go before the lines are written, so the two are never in memory beside the written text.
    resultObject = nullptr;
    result = core::Value();
    context.output().write(table);
    return 0;
}

}  // namespace host
