// How program values become stored values of a column and back, with each column type's rules:
// exact decimals rounded to the scale, fixed-length strings and binaries padded, limits checked.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/wstring.h"
#include "platform/engine/definition.h"
#include "platform/engine/sql_value.h"
#include "platform/engine/values.h"

namespace lodrix {

// The value of a new record's column: null for NULL columns, else the type's empty value.
SqlValue default_value(const ColumnDefinition& column);

// Program value -> stored value. Values that do not fit raise error_bad_value naming the column.
SqlValue encode_string(const ColumnDefinition& column, const core::wstring& value);
SqlValue encode_bytes(const ColumnDefinition& column, const ByteString& value);
SqlValue encode_bool(const ColumnDefinition& column, bool value);
SqlValue encode_numeric(const ColumnDefinition& column, const std::string& decimalText);
SqlValue encode_int32(const ColumnDefinition& column, int32_t value);
SqlValue encode_date(const ColumnDefinition& column, const Date& value);
// A null: refused for columns without NULL.
SqlValue encode_null(const ColumnDefinition& column);
// The same, written into `out`, whose memory is kept (a record filled again and again): `out` is
// unchanged when the value is refused.
void encode_string_into(const ColumnDefinition& column, core::wstring_view value, SqlValue& out);
void encode_bytes_into(const ColumnDefinition& column, std::string_view value, SqlValue& out);
void encode_numeric_into(const ColumnDefinition& column, std::string_view decimalText, SqlValue& out);

// Stored value -> program value (never null here; callers handle null first).
core::wstring decode_string(const ColumnDefinition& column, const SqlValue& value);
ByteString decode_bytes(const ColumnDefinition& column, const SqlValue& value);
bool decode_bool(const ColumnDefinition& column, const SqlValue& value);
std::string decode_numeric(const ColumnDefinition& column, const SqlValue& value);
int32_t decode_int32(const ColumnDefinition& column, const SqlValue& value);
Date decode_date(const ColumnDefinition& column, const SqlValue& value);

}  // namespace lodrix
