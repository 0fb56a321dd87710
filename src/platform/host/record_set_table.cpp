// A record set of the module as a result table of the host tool.
#include "platform/host/record_set_table.h"

#include "platform/core/date.h"
#include "platform/core/format.h"
#include "platform/core/guid_text.h"
#include "platform/core/numeric.h"
#include "platform/host/cell_text.h"
#include "platform/host/tool_texts.h"

namespace host {

using korvane::IRecordReader;

ResultCell RecordSetTable::cell(IRecordReader& rows, int32_t column, bool& isNumber) {
    isNumber = false;
    switch (rows.valueKind(column)) {
        case korvane::cell_null:
            return ResultCell::nullCell();
        case korvane::cell_undefined:
            return ResultCell::of(u"undefined");
        case korvane::cell_boolean: {
            bool value = false;
            rows.getBoolean(column, value);
            return ResultCell::of(value ? u"true" : u"false");
        }
        case korvane::cell_numeric: {
            core::Numeric value;
            if (!rows.getNumeric(column, value)) break;
            isNumber = true;
            return ResultCell::of(value.toString());
        }
        case korvane::cell_int32:
        case korvane::cell_int4c: {
            int32_t value = 0;
            if (!rows.getInt32(column, value) && !rows.getInt4C(column, value)) break;
            isNumber = true;
            return ResultCell::of(core::decimal(value));
        }
        case korvane::cell_datetime: {
            core::Date value;
            if (!rows.getDateTime(column, value)) break;
            return ResultCell::of(date_text(value));
        }
        case korvane::cell_string: {
            core::wstring value;
            if (!rows.getString(column, value)) break;
            return ResultCell::of(std::move(value));
        }
        case korvane::cell_reference: {
            korvane::TableRecordRef value;
            if (!rows.getReference(column, value)) break;
            return ResultCell::of(reference_text(value));
        }
        case korvane::cell_guid: {
            core::GUID value{};
            if (!rows.getGuid(column, value)) break;
            return ResultCell::of(core::to_string(value));
        }
        case korvane::cell_table: {
            core::InterfacePtr<IRecordReader> nested;
            if (!rows.getTable(column, nested)) break;
            return ResultCell::of(tool_text(ToolText::nested_rows, {nested ? nested->rowCount() : 0}));
        }
        default:
            break;
    }
    // Binary kinds, and whatever a getter above did not answer, as bytes.
    std::vector<uint8_t> bytes;
    if (rows.getBinaryBytes(column, bytes)) return ResultCell::of(bytes_text(bytes));
    core::wstring literal;
    rows.appendLiteral(column, literal);
    return ResultCell::of(std::move(literal));
}

ResultTable RecordSetTable::convert(IRecordReader& rows) {
    ResultTable table;
    const int32_t columns = rows.columnCount();
    const std::vector<core::wstring>& names = rows.columnNames();
    std::vector<int> numbers(static_cast<size_t>(columns), 0);  // 1 numbers so far, -1 a non-number seen
    for (int32_t c = 0; c < columns; ++c)
        table.columns.push_back({static_cast<size_t>(c) < names.size() ? names[static_cast<size_t>(c)] : core::wstring(),
                                 false});
    rows.reset();
    while (rows.next()) {
        auto& row = table.rows.emplace_back();
        for (int32_t c = 0; c < columns; ++c) {
            bool isNumber = false;
            row.push_back(cell(rows, c, isNumber));
            int& kind = numbers[static_cast<size_t>(c)];
            if (row.back().null || kind < 0) continue;
            kind = isNumber ? 1 : -1;
        }
    }
    for (int32_t c = 0; c < columns; ++c) table.columns[static_cast<size_t>(c)].numeric = numbers[static_cast<size_t>(c)] > 0;
    return table;
}

}  // namespace host
