// Record sets written from tables of cells, and rows of a record set read back as short texts,
// for the tests of the value order and of period totals.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "interfaces/record_set.h"
#include "interfaces/table_record_ref.h"
#include "module/module_object.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "schema/record_buffer.h"

namespace korvane::testing {

// One cell to write: its kind and the value that kind takes.
struct TestCell {
    int32_t kind = cell_null;
    core::Numeric number;
    core::Date date;
    core::wstring text;
    TableRecordRef ref;
    bool flag = false;
    std::vector<uint8_t> bytes;
    int32_t integer = 0;
};

// The sign of an order's answer: -1, 0 or 1.
inline int sign(int value) { return (value > 0) - (value < 0); }

inline TestCell null_cell() { return {}; }
inline TestCell undefined_cell() {
    TestCell c;
    c.kind = cell_undefined;
    return c;
}
inline TestCell flag_cell(bool value) {
    TestCell c;
    c.kind = cell_boolean;
    c.flag = value;
    return c;
}
inline TestCell num(const char* text) {
    TestCell c;
    c.kind = cell_numeric;
    c.number = core::Numeric::fromAscii(text);
    return c;
}
inline TestCell int_cell(int32_t value) {
    TestCell c;
    c.kind = cell_int32;
    c.integer = value;
    return c;
}
inline TestCell day(int year, int month, int dayOfMonth) {
    TestCell c;
    c.kind = cell_datetime;
    c.date = core::Date(year, month, dayOfMonth);
    return c;
}
inline TestCell date_cell(const core::Date& date) {
    TestCell c;
    c.kind = cell_datetime;
    c.date = date;
    return c;
}
inline TestCell str(const char16_t* text) {
    TestCell c;
    c.kind = cell_string;
    c.text = text;
    return c;
}
inline TestCell bin(std::vector<uint8_t> bytes) {
    TestCell c;
    c.kind = cell_binary;
    c.bytes = std::move(bytes);
    return c;
}
// A reference of `table` whose id is zero but for its first and last bytes.
inline TableRecordRef record_ref(uint32_t table, uint8_t first, uint8_t last = 0) {
    uint8_t id[16] = {};
    id[0] = first;
    id[15] = last;
    return TableRecordRef(table, id);
}
inline TestCell ref(uint32_t table, uint8_t first, uint8_t last = 0) {
    TestCell c;
    c.kind = cell_reference;
    c.ref = record_ref(table, first, last);
    return c;
}

inline void put_cell(IRecordWriter& writer, const TestCell& cell) {
    switch (cell.kind) {
        case cell_undefined: return writer.putUndefined();
        case cell_boolean: return writer.putBoolean(cell.flag);
        case cell_numeric: return writer.putNumeric(cell.number);
        case cell_int32: return writer.putInt32(cell.integer);
        case cell_datetime: return writer.putDateTime(cell.date);
        case cell_string: return writer.putString(cell.text);
        case cell_binary: return writer.putBinary(cell.bytes);
        case cell_reference: return writer.putReference(cell.ref);
        default: return writer.putNull();
    }
}

using TestRow = std::vector<TestCell>;

// A record set of `columns` columns holding `rows`.
inline core::InterfacePtr<RecordBuffer> make_records(size_t columns, const std::vector<TestRow>& rows) {
    auto records = RecordBuffer::create();
    records->begin(std::vector<core::wstring>(columns));
    for (const TestRow& row : rows) {
        for (const TestCell& cell : row) put_cell(*records, cell);
        records->endRow();
    }
    return records;
}

// A cell as text: dates as YYYYMMDD (with the time when there is one), decimals in their text
// form, references as table:first id byte, "U" for UNDEFINED and "N" for NULL.
inline std::string cell_text(IRecordReader& reader, int32_t column) {
    switch (reader.typeKind(column)) {
        case cell_undefined: return "U";
        case cell_boolean: {
            bool value = false;
            reader.getBoolean(column, value);
            return value ? "true" : "false";
        }
        case cell_numeric: {
            core::Numeric value;
            reader.getNumeric(column, value);
            return value.toAscii();
        }
        case cell_datetime: {
            core::Date value;
            reader.getDateTime(column, value);
            const std::string text = value.toAscii();
            return value.isMidnight() ? text.substr(0, 8) : text;
        }
        case cell_string: {
            core::wstring value;
            reader.getString(column, value);
            return core::to_utf8(value);
        }
        case cell_reference: {
            TableRecordRef value;
            reader.getReference(column, value);
            return std::to_string(value.tableNumber) + ":" + std::to_string(value.recordId[0]);
        }
        default: return "N";
    }
}

// Every row, its cells as texts joined by blanks.
inline std::vector<std::string> row_texts(IRecordReader& reader) {
    std::vector<std::string> rows;
    for (int32_t row = 0; row < reader.rowCount(); ++row) {
        reader.seek(row);
        std::string text;
        for (int32_t column = 0; column < reader.columnCount(); ++column) {
            if (column > 0) text += ' ';
            text += cell_text(reader, column);
        }
        rows.push_back(text);
    }
    return rows;
}

// Runs `call` and expects the range error "vector" of an index outside a container.
inline void expect_vector_range_error(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "vector");
    }
}

// A process that knows the module's classes (the record set among them), current while a test
// runs.
class ModuleClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = core::SCOM_Process::create();
        for (const core::SCOM_ClassRecord* r : module_object().records()) process_->registerClass(*r);
        core::set_current_process(process_.get());
    }
    void TearDown() override {
        process_->releaseServices();
        core::set_current_process(nullptr);
    }

    core::InterfacePtr<core::SCOM_Process> process_;
};

}  // namespace korvane::testing
