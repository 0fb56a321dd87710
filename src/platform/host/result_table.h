// ResultTable: the rows of one result as the host tool prints them, values already in text form.
#pragma once

#include <vector>

#include "platform/core/wstring.h"

namespace host {

struct ResultColumn {
    core::wstring name;
    // Numbers are right-aligned in tables and written bare in JSON.
    bool numeric = false;
};

// One value: NULL, or a text (for numbers their exact decimal text).
struct ResultCell {
    bool null = true;
    core::wstring text;

    static ResultCell nullCell() { return {}; }
    static ResultCell of(core::wstring text) { return {false, std::move(text)}; }
};

struct ResultTable {
    std::vector<ResultColumn> columns;
    // Every row has one cell per column.
    std::vector<std::vector<ResultCell>> rows;
};

}  // namespace host
