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
    // A value without an ordinal counts as a detail record, so it never makes a result look as if
    // it had totals.
    return ordinal ? *ordinal : 0;
}

// The scale of the numbers of a column whose ValueType describes them; -1 when it does not.
int32_t column_scale(const core::Value& valueType) {
    auto description = valueType.getObject<core::ITypeDomainPatternValue>();
    if (!description || !description->pattern().contains(core::type_id_number)) return -1;
    // These digits become the least scale QueryCommand::cell prints the column's numbers with; the
    // -1 above loses to any number's own scale there.
    return static_cast<int32_t>(description->pattern().numericQualifiers().fractionDigits);
}

// Copies a value table into the printers' form. Its cells go through QueryCommand::cell, which
// comes back here for a value table inside a cell, so nesting is followed to its full depth.
ResultTable value_table_rows(core::IValueTableBase& table) {
    ResultTable out;
    const int32_t columns = table.columnCount();
    for (int32_t c = 0; c < columns; ++c) {
        auto column = table.columnAt(c);
        // A missing column still gets an entry, with an empty name, so that headers and cells keep
        // the same indexes.
        out.columns.push_back({column ? column->name(core::current_language()) : core::wstring(), false});
    }
    // One state per column: 0 while only nulls were seen, 1 while every other value was a number,
    // -1 once something else turned up. A negative column count is taken as 0 before the cast to
    // an unsigned size.
    std::vector<int> numbers(static_cast<size_t>(std::max(columns, 0)), 0);
    for (int32_t r = 0; r < table.rowCount(); ++r) {
        auto& row = out.rows.emplace_back();
        for (int32_t c = 0; c < columns; ++c) {
            row.push_back(QueryCommand::cell(table.getValueAt(r, c)));
            int& kind = numbers[static_cast<size_t>(c)];
            // The -1 is final and nulls change nothing: 5, null, "x", 7 goes 1, 1, -1, -1, and the
            // column is not numeric. A column of nulls alone stays at 0 and is not numeric either.
            if (!row.back().null && kind >= 0) kind = row.back().kind == CellKind::number ? 1 : -1;
        }
    }
    for (int32_t c = 0; c < columns; ++c)
        out.columns[static_cast<size_t>(c)].numeric = numbers[static_cast<size_t>(c)] > 0;
    return out;
}

// The current infobase's object manager makes reference values of reference texts.
core::Value reference_value(korvane::IInfoBase& infoBase, const korvane::TableRecordRef& ref) {
    core::InterfacePtr<korvane::IObjectManager> manager = infoBase.objectManager();
    core::InterfacePtr<korvane::IStoredObjectRef> made;
    if (manager) manager->createObject(made, ref);
    // A missing manager and a reference it makes no object for end in the same error, which names
    // the reference.
    if (!made) throw core::Exception(tool_text(ToolText::no_reference_table, {reference_text(ref)}));
    return core::Value(made);
}

}  // namespace

// Turns the negative number of an unknown name into an exception, so callers use the result
// without checking it.
int32_t ScriptCalls::method(core::wstring_view name) {
    const int32_t number = object_.findMethod(name);
    if (number < 0) throw core::Exception(tool_text(ToolText::no_script_member, {core::wstring(name)}));
    return number;
}

core::Value ScriptCalls::call(core::wstring_view name, std::vector<core::Value> arguments) {
    const int32_t number = method(name);
    // Parameters that were not given are filled with the method's defaults: one argument to a
    // method of three parameters leaves parameters 1 and 2 to getParamDefValue. Arguments beyond
    // the declared count are passed on, not dropped.
    const int32_t count = std::max<int32_t>(object_.getNParams(number), static_cast<int32_t>(arguments.size()));
    std::vector<core::GenericValue> values;
    for (int32_t i = 0; i < count; ++i) {
        core::GenericValue value;
        if (static_cast<size_t>(i) < arguments.size()) value = core::GenericValue(arguments[static_cast<size_t>(i)]);
        else object_.getParamDefValue(number, i, &value);
        values.push_back(std::move(value));
    }
    // The pointers are taken only when `values` has its final size; a later push_back could move
    // the elements and leave them dangling.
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
    // The number is tested first, so getPropVal is never called with a negative one. An unknown
    // name and a failed read raise the same error.
    if (number < 0 || !object_.getPropVal(number, value))
        throw core::Exception(tool_text(ToolText::no_script_member, {core::wstring(name)}));
    return value;
}

void ScriptCalls::setProperty(core::wstring_view name, const core::Value& value) {
    const int32_t number = object_.findProp(name);
    if (number < 0 || !object_.setPropVal(number, core::GenericValue(value)))
        throw core::Exception(tool_text(ToolText::no_script_member, {core::wstring(name)}));
}

// Gives the method's name in `language`, for use as a column header; when the object has no text
// for it, the name that was asked for stands in.
core::wstring ScriptCalls::methodName(core::wstring_view name, int32_t language) {
    const char16_t* text = object_.getMethodName(method(name), language);
    return text ? core::wstring(text) : core::wstring(name);
}

// Makes one value into a printable cell. The tests run in order and the first match wins: null and
// undefined, then the simple types, then the objects asked for by interface, and last the value's
// own text for whatever is left.
ResultCell QueryCommand::cell(const core::Value& value, int32_t scale) {
    if (value.isNull()) return ResultCell::nullCell();
    if (value.isUndefined()) return ResultCell::of(u"undefined");
    if (auto flag = value.getBoolean(); value.isBoolean() && flag) return ResultCell::boolean(*flag);
    if (value.isNumber()) {
        const core::Numeric number = *value.getNumeric();
        // The column's scale can only add decimals, never cut them: with a column scale of 2, a
        // number of scale 1 is printed with 2 and one of scale 3 keeps its 3. The default of -1
        // leaves each number at its own scale.
        return ResultCell::number(numeric_text(number, std::max(scale, number.scale())));
    }
    if (value.isDate()) return ResultCell::of(date_text(*value.getDate()));
    if (value.isString()) return ResultCell::of(value.stringOrEmpty());
    if (auto reference = value.getObject<korvane::IRefValue>())
        return ResultCell::of(reference_text(reference->reference()));
    // A nested table's rows: a query result of their own (a column of a nested table), or a value
    // table.
    std::shared_ptr<ResultTable> rows;
    // Being a script context is not enough to be read as a query result; the object must also
    // offer IQueryResultData. Its rows are read through resultTable, which calls cell again for
    // their values.
    if (auto nested = value.getObject<core::IContext>(); nested && value.getObject<korvane::IQueryResultData>())
        rows = std::make_shared<ResultTable>(resultTable(*nested));
    else if (auto table = value.getObject<core::IValueTableBase>())
        rows = std::make_shared<ResultTable>(value_table_rows(*table));
    if (rows) {
        // The count is taken while `rows` still owns the table, since the next statement moves it
        // away.
        core::wstring text = row_count_text(ToolText::nested_rows, rows->rows.size());
        return ResultCell::nested(std::move(text), std::move(rows));
    }
    if (auto bytes = value.getObject<core::IBinaryData>()) return ResultCell::of(bytes_text(bytes->bytes()));
    return ResultCell::of(value.toText());
}

// Reads a whole result into memory, as a nested cell needs it; the top-level result goes through
// QueryRows piece by piece instead.
ResultTable QueryCommand::resultTable(core::IContext& result) {
    QueryRows source(result);
    ResultTable table;
    // Does nothing with the rows, but its address makes columns() run its measuring pass; with a
    // null measure the numeric and nested marks of the columns would stay unset.
    const ResultRows::Measure none = [](const std::vector<ResultCell>&) {};
    table.columns = source.columns(&none);
    std::vector<std::vector<ResultCell>> rows;
    // next() empties `rows` before refilling it, so moving the rows out of each batch is fine.
    while (source.next(rows, 1024))
        for (auto& row : rows) table.rows.push_back(std::move(row));
    return table;
}

// Starts the records over with a new selection, so columns() can go through them several times.
// `records_` is built on `*selection_`, so it is dropped before the selection is replaced. The
// count for the progress line starts again too.
ScriptCalls& QueryRows::choose() {
    records_.reset();
    selection_ = ScriptCalls(result_).call(u"Choose").getObject<core::IContext>();
    if (!selection_) throw core::Exception(tool_text(ToolText::no_script_member, {u"Choose"}));
    records_.emplace(*selection_);
    read_ = 0;
    return *records_;
}

// Makes a row of the record the selection stands on. It relies on `totals_` and `scales_`, so
// columns() must have run; with totals, the record type and level come before the result's own
// columns.
std::vector<ResultCell> QueryRows::record(ScriptCalls& records) const {
    std::vector<ResultCell> row;
    const size_t count = scales_.size();
    row.reserve((totals_ ? 2 : 0) + count);
    if (totals_) {
        row.push_back(ResultCell::of(records.call(u"RecordType").toText()));
        row.push_back(QueryCommand::cell(records.call(u"Level")));
    }
    for (size_t i = 0; i < count; ++i)
        row.push_back(QueryCommand::cell(records.call(u"Get", {core::Value(static_cast<int32_t>(i))}), scales_[i]));
    return row;
}

// Reads the names and scales, looks for totals, measures the cells if asked, and leaves a fresh
// selection for next(). It has to be called before next(), which has no selection to read until
// then.
std::vector<ResultColumn> QueryRows::columns(const Measure* measure) {
    ScriptCalls calls(result_);
    columns_.clear();
    scales_.clear();
    auto columns = calls.property(u"Columns").getObject<core::IContext>();
    if (!columns) throw core::Exception(tool_text(ToolText::no_script_member, {u"Columns"}));
    ScriptCalls columnCalls(*columns);
    const int32_t count = static_cast<int32_t>(columnCalls.call(u"Count").toNumeric().toInt64());
    for (int32_t i = 0; i < count; ++i) {
        auto column = columnCalls.call(u"Get", {core::Value(i)}).getObject<core::IContext>();
        if (!column) throw core::Exception(tool_text(ToolText::no_script_member, {u"Get"}));
        ScriptCalls columnObject(*column);
        columns_.push_back({columnObject.property(u"Name").stringOrEmpty(), false});
        core::Value valueType;
        try {
            valueType = columnObject.property(u"ValueType");
        } catch (const core::Exception&) {
            // A column that does not describe its type leaves numbers at their own scale.
        }
        // Reached also when ValueType could not be read: `valueType` is then empty and gives -1.
        // Each column thus adds exactly one scale, and `scales_` stays in step with `columns_`.
        scales_.push_back(column_scale(valueType));
    }

    // Whether any record is a total: then every row begins with the record type and level.
    totals_ = false;
    // Stops at the first total; only a result without totals is read to its end here.
    for (ScriptCalls& records = choose(); !totals_ && records.call(u"Next").toBool();)
        totals_ = record_type_ordinal(records.call(u"RecordType")) != 0;
    // A copy, so that `columns_` keeps the result's own columns alone while the header may gain
    // two in front.
    std::vector<ResultColumn> header = columns_;
    if (totals_) {
        const int32_t language = core::current_language();
        ScriptCalls& records = *records_;
        header.insert(header.begin(), {{records.methodName(u"RecordType", language), false},
                                       {records.methodName(u"Level", language), true}});
    }
    if (measure != nullptr) {
        // Shifts from a column's index to its place in the row and header: with totals, column 0
        // is at 2.
        const size_t first = totals_ ? 2 : 0;
        std::vector<char> numbers(columns_.size(), 0), others(columns_.size(), 0);
        ScriptCalls& records = choose();
        while (records.call(u"Next").toBool()) {
            const std::vector<ResultCell> row = record(records);
            for (size_t i = 0; i < columns_.size(); ++i) {
                const ResultCell& value = row[first + i];
                if (value.null) continue;
                (value.kind == CellKind::number ? numbers : others)[i] = 1;
                // The first nested value that is not null gives the header its inner columns;
                // later ones leave them as they are.
                if (value.kind == CellKind::rows && !header[first + i].nested) {
                    header[first + i].nested = true;
                    header[first + i].columns = value.rows->columns;
                }
            }
            (*measure)(row);
            if (++read_ % 1000 == 0) progress_.show(tool_text(ToolText::rows_read, {read_}));
        }
        // Numeric needs at least one number and nothing else but nulls: 5, null, 7 qualifies,
        // while 5, "x" or nulls alone do not.
        for (size_t i = 0; i < columns_.size(); ++i) header[first + i].numeric = numbers[i] && !others[i];
    }
    progress_.clear();
    // The passes above have moved the selection on; without a new one, next() would miss the
    // records they read.
    choose();
    return header;
}

// Fills `rows` with up to `count` records, replacing what was there. `count` must be above 0,
// since an empty batch is taken as the end of the records.
bool QueryRows::next(std::vector<std::vector<ResultCell>>& rows, size_t count) {
    rows.clear();
    if (!records_) return false;
    while (rows.size() < count && records_->call(u"Next").toBool()) {
        rows.push_back(record(*records_));
        if (++read_ % 1000 == 0) progress_.show(tool_text(ToolText::rows_read, {read_}));
    }
    // A short batch still returns true, and the end shows only at the call after it: 1500 records
    // read by 1024 give 1024, then 476, then false. The selection is released at that point, and
    // further calls return false at once.
    if (rows.empty()) {
        progress_.clear();
        records_.reset();
        selection_ = nullptr;
    }
    return !rows.empty();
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
    // A type that is missing, makes no value or makes one without a script face leads to this one
    // check, as each step above passes null along.
    if (!query) throw core::Exception(tool_text(ToolText::class_missing, {core::to_string(korvane::CLSID_QueryType)}));
    ScriptCalls calls(*query);
    calls.setProperty(u"Text", core::Value(text));
    for (const QueryParameterText& parameter : parameters) {
        // References become values only here because that takes the object manager of the opened
        // infobase; the other parameters already have their values from the command line.
        const core::Value value =
            parameter.reference ? reference_value(session.infoBase(), *parameter.reference) : parameter.value;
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
        // Without a known place the original exception goes on unchanged; otherwise the new one
        // keeps its kind and only its text gains the place.
        if (offset < 0) throw;
        throw core::Exception(e.kind(), SqlCommand::placed(e.text(), text, static_cast<size_t>(offset)));
    }
    auto resultObject = result.getObject<core::IContext>();
    if (!resultObject) throw core::Exception(tool_text(ToolText::no_script_member, {u"Execute"}));
    // The records are made into text a piece at a time: a record in the printers' form costs many
    // times its text.
    QueryRows source(*resultObject);
    // The writer pulls the records through `source` while it prints, so the result object, the
    // query and the session must all live until this call returns.
    context.output().write(source);
    return 0;
}

}  // namespace host
