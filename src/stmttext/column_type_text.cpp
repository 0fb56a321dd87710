// Column type texts: the SQL Server column types, which the file engine reads as well; only
// BOOLEAN differs between the dialects.
#include "stmttext/column_type_text.h"

#include <string>

namespace korvane {

namespace {

// Spells the SQL column type of one type component. columnTypeText chooses by kind and, for
// BOOLEAN alone, by dialect; it hands NUMERIC to appendNumericTypeText and the types with a length
// to appendSized. The helpers append to the caller's string, so they must be called in the order
// in which the text reads.
void appendAscii(core::wstring& out, const char* ascii) {
    for (; *ascii != 0; ++ascii) out.push_back(static_cast<char16_t>(*ascii));
}

// Lengths and scales are written unsigned, in decimal, without leading zeros.
void appendUnsigned(core::wstring& out, int32_t value) {
    // The cast writes a negative value as its unsigned wrap, without a minus sign: -1 comes out as
    // 4294967295.
    appendAscii(out, std::to_string(static_cast<uint32_t>(value)).c_str());
}

void appendSized(core::wstring& out, const char* open, int32_t length) {
    appendAscii(out, open);
    appendUnsigned(out, length);
    out.push_back(u')');
}

}  // namespace

void appendNumericTypeText(const SqlTypeComponent& component, core::wstring& out) {
    appendAscii(out, "NUMERIC(");
    // SQL Server accepts no precision below 1, so length 0 with scale 0 gives NUMERIC(1,0).
    appendUnsigned(out, component.length == 0 ? 1 : component.length);
    out.push_back(u',');
    appendUnsigned(out, component.scale);
    out.push_back(u')');
}

core::wstring numericTypeText(const SqlTypeComponent& component) {
    core::wstring out;
    appendNumericTypeText(component, out);
    return out;
}

core::wstring columnTypeText(const SqlTypeComponent& component, bool tableNumber, int32_t dbmsKind) {
    core::wstring out;
    switch (component.kind) {
        case sql_boolean:
            if (dbmsKind == dbms_file_engine) appendAscii(out, "LOGICAL");
            else if (dbmsKind == dbms_sql_server) appendAscii(out, "BINARY(1)");
            break;
        case sql_numeric: appendNumericTypeText(component, out); break;
        case sql_datetime: appendAscii(out, "DATETIME"); break;
        case sql_string:
            // Length 0 means unlimited, and varying is then not looked at. Length 10 gives
            // NVARCHAR(10) when varying, otherwise NCHAR(10).
            if (component.length == 0) appendAscii(out, "NTEXT");
            else appendSized(out, component.varying ? "NVARCHAR(" : "NCHAR(", component.length);
            break;
        case sql_binary:
            if (component.length == 0) appendAscii(out, "IMAGE");
            else appendSized(out, component.varying ? "VARBINARY(" : "BINARY(", component.length);
            break;
        case sql_rowversion: appendAscii(out, "BINARY(8)"); break;
        // Only a reference looks at tableNumber; every other kind gives the same text for both
        // values.
        case sql_ref: appendAscii(out, tableNumber ? "BINARY(4)" : "BINARY(16)"); break;
        default: break;
    }
    return out;
}

}  // namespace korvane
