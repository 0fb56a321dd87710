// The JSON document of a result, and JSON string escaping.
#include "platform/host/json_writer.h"

#include <cassert>

namespace host {

namespace {

const char hex_digits[] = "0123456789abcdef";

void append_unit_escape(std::string& out, char16_t c) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex_digits[(c >> shift) & 0xF];
}

bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::string JsonWriter::quoted(core::wstring_view text) {
    std::string out = "\"";
    size_t plainFrom = 0;
    auto flushPlain = [&](size_t to) {
        if (to > plainFrom) out += core::to_utf8(text.substr(plainFrom, to - plainFrom));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const char* escape = nullptr;
        switch (c) {
            case u'"': escape = "\\\""; break;
            case u'\\': escape = "\\\\"; break;
            case u'\n': escape = "\\n"; break;
            case u'\r': escape = "\\r"; break;
            case u'\t': escape = "\\t"; break;
            case u'\b': escape = "\\b"; break;
            case u'\f': escape = "\\f"; break;
            default: break;
        }
        const bool unitEscape = c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029;
        if (escape == nullptr && !unitEscape) continue;
        flushPlain(i);
        if (escape != nullptr)
            out += escape;
        else
            append_unit_escape(out, c);
        plainFrom = i + 1;
    }
    flushPlain(text.size());
    out += '"';
    return out;
}

bool JsonWriter::isJsonNumber(core::wstring_view text) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && text[i] == u'-') ++i;
    if (i >= n || !digit(text[i])) return false;
    if (text[i] == u'0') {
        ++i;
    } else {
        while (i < n && digit(text[i])) ++i;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        if (i >= n || !digit(text[i])) return false;
        while (i < n && digit(text[i])) ++i;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
        if (i >= n || !digit(text[i])) return false;
        while (i < n && digit(text[i])) ++i;
    }
    return i == n;
}

std::string JsonWriter::write(const ResultTable& table) {
    std::string out = "{\"columns\":[";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0) out += ',';
        out += quoted(table.columns[i].name);
    }
    out += "],\"rows\":[";
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        assert(row.size() == table.columns.size());
        out += r > 0 ? ",\n[" : "\n[";
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += ',';
            if (row[i].null)
                out += "null";
            else if (table.columns[i].numeric && isJsonNumber(row[i].text))
                out += core::to_utf8(row[i].text);
            else
                out += quoted(row[i].text);
        }
        out += ']';
    }
    out += table.rows.empty() ? "]}\n" : "\n]}\n";
    return out;
}

}  // namespace host
