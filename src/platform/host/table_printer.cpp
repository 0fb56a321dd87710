// The aligned table: widths measured in terminal columns, so that any script lines up.
#include "platform/host/table_printer.h"

#include <algorithm>
#include <cassert>

#include "platform/core/display_width.h"

namespace host {

namespace {

const char16_t escape_hex_digits[] = u"0123456789ABCDEF";

bool is_control(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

core::wstring escaped(const core::wstring& text) {
    if (std::none_of(text.begin(), text.end(), is_control)) return text;
    core::wstring out;
    for (char16_t c : text) {
        if (!is_control(c)) {
            out += c;
        } else if (c == u'\n') {
            out += u"\\n";
        } else if (c == u'\t') {
            out += u"\\t";
        } else if (c == u'\r') {
            out += u"\\r";
        } else {
            out += u"\\x";
            out += escape_hex_digits[(c >> 4) & 0xF];
            out += escape_hex_digits[c & 0xF];
        }
    }
    return out;
}

void pad(std::u16string& line, size_t count) { line.append(count, u' '); }

}  // namespace

core::wstring TablePrinter::cellText(const ResultCell& cell) {
    return cell.null ? core::wstring(u"NULL") : escaped(cell.text);
}

std::string TablePrinter::print(const ResultTable& table) {
    const size_t columns = table.columns.size();
    if (columns == 0) return {};
    std::vector<core::wstring> header(columns);
    std::vector<size_t> widths(columns);
    for (size_t i = 0; i < columns; ++i) {
        header[i] = escaped(table.columns[i].name);
        widths[i] = core::display_width(header[i]);
    }
    std::vector<std::vector<core::wstring>> cells;
    cells.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        assert(row.size() == columns);
        auto& texts = cells.emplace_back();
        for (size_t i = 0; i < columns; ++i) {
            texts.push_back(cellText(row[i]));
            widths[i] = std::max(widths[i], core::display_width(texts.back()));
        }
    }

    std::string out;
    auto writeLine = [&](const std::vector<core::wstring>& texts) {
        core::wstring line;
        for (size_t i = 0; i < columns; ++i) {
            const bool last = i + 1 == columns;
            if (i > 0) line += texts[i].empty() && last && !table.columns[i].numeric ? u" |" : u" | ";
            const size_t padding = widths[i] - core::display_width(texts[i]);
            if (table.columns[i].numeric) pad(line, padding);
            line += texts[i];
            if (!table.columns[i].numeric && !last) pad(line, padding);
        }
        out += core::to_utf8(line);
        out += '\n';
    };
    writeLine(header);
    for (size_t i = 0; i < columns; ++i) {
        if (i > 0) out += "-+-";
        out.append(widths[i], '-');
    }
    out += '\n';
    for (const auto& texts : cells) writeLine(texts);
    return out;
}

}  // namespace host
