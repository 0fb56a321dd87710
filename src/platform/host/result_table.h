// ResultTable: the rows of one result as the host tool prints them, values already in text form,
// each with its kind, so that JSON can write numbers, booleans and nested record sets as such.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/wstring.h"

namespace host {

struct ResultTable;

struct ResultColumn {
    core::wstring name;
    // Numbers are right-aligned in tables; a cell of a numeric column whose text is a number is
    // written bare in JSON.
    bool numeric = false;
    // A column of nested record sets, and their columns (JSON names them once, in the header).
    bool nested = false;
    std::vector<ResultColumn> columns = {};
};

// What a cell holds; JSON writes numbers and booleans bare, a nested record set as an array of row
// arrays, anything else as a string. Tables and CSV print the text.
enum class CellKind { text, number, boolean, rows };

// One value: NULL, or a text (for numbers their exact decimal text, for a nested record set
// "(N rows)") with its kind.
struct ResultCell {
    bool null = true;
    core::wstring text;
    CellKind kind = CellKind::text;
    std::shared_ptr<const ResultTable> rows = nullptr;  // CellKind::rows: the nested record set

    static ResultCell nullCell() { return {}; }
    static ResultCell of(core::wstring text) { return {false, std::move(text), CellKind::text, nullptr}; }
    static ResultCell number(core::wstring text) { return {false, std::move(text), CellKind::number, nullptr}; }
    static ResultCell boolean(bool value) { return {false, value ? u"true" : u"false", CellKind::boolean, nullptr}; }
    static ResultCell nested(core::wstring text, std::shared_ptr<const ResultTable> rows) {
        return {false, std::move(text), CellKind::rows, std::move(rows)};
    }
};

struct ResultTable {
    std::vector<ResultColumn> columns = {};
    // Every row has one cell per column.
    std::vector<std::vector<ResultCell>> rows;
};

}  // namespace host
