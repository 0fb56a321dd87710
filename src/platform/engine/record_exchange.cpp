// The exchange of values between binders and a record or key, with each column type's rules.
#include "platform/engine/record_exchange.h"

#include <cassert>
#include <cstring>

#include "platform/engine/column.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/value_codec.h"

namespace lodrix {

// Moves values between program variables and a vector of SqlValue that the caller owns: a record's
// values in table column order, or a key's values in index order. A null index_ marks a record and
// a set one marks a key, and the checking helpers refuse calls meant for the other. Record methods
// look up the column, then decode what readable finds or, unless writesNull has settled the
// column, encode into its slot. Key methods only write. The table, index and vector are held by
// reference or pointer, so they must outlive the exchange.
RecordExchange::RecordExchange(const TableInfo& table, std::vector<SqlValue>& record, bool reading)
    : table_(table), values_(&record), reading_(reading) {
    assert(record.size() == table.definition.columns.size());
}

RecordExchange::RecordExchange(const TableInfo& table, const IndexInfo& index, std::vector<SqlValue>& key)
    : table_(table), index_(&index), values_(&key), reading_(false) {
    // Slot i of the key belongs to index.columns[i], so keyColumn's range check covers the vector
    // too only while the sizes agree.
    assert(key.size() == index.columns.size());
}

// Only the pointer moves, so one exchange can serve a row after row read; the new vector must stay
// alive while values are read through it.
void RecordExchange::readRecord(std::vector<SqlValue>& record) {
    assert(reading_ && index_ == nullptr && record.size() == table_.definition.columns.size());
    values_ = &record;
}

int RecordExchange::number(IColumn* column) const { return column_number_of(column, table_.id, table_.temporary); }

const ColumnDefinition& RecordExchange::recordColumn(int32_t column) const {
    if (index_ != nullptr) raise(error_bad_usage, "record values asked of a key");
    // Column numbers are 0-based: with 5 columns, 0 to 4 pass, while -1 and 5 raise.
    if (column < 0 || static_cast<size_t>(column) >= table_.definition.columns.size())
        raise(error_bad_usage, "no column number " + std::to_string(column));
    return table_.definition.columns[static_cast<size_t>(column)];
}

const ColumnDefinition& RecordExchange::keyColumn(int32_t position) const {
    if (index_ == nullptr) raise(error_bad_usage, "key values given to a record");
    if (position < 0 || static_cast<size_t>(position) >= index_->columns.size())
        raise(error_bad_usage, "no key column number " + std::to_string(position));
    // Goes from key position to table column number to definition. With index columns {4, 1},
    // position 0 takes its encoding rules from table column 4, though its value is stored in slot
    // 0.
    return table_.definition.columns[static_cast<size_t>(index_->columns[static_cast<size_t>(position)])];
}

// The reverse of keyColumn's mapping: with index columns {4, 1}, table column 1 gives position 1.
// A column of the table that the index does not contain raises.
int RecordExchange::keyPosition(IColumn* column) const {
    if (index_ == nullptr) raise(error_bad_usage, "key values given to a record");
    int n = number(column);
    for (size_t i = 0; i < index_->columns.size(); ++i)
        if (index_->columns[i] == n) return static_cast<int>(i);
    raise(error_bad_usage, "the column is not in the key's index");
}

// The right side of the assignment is evaluated first (C++17), so keyColumn refuses a bad position
// before the vector is indexed. The other key setters rely on the same order.
void RecordExchange::keyNumeric(int32_t position, const Numeric& value) {
    (*values_)[static_cast<size_t>(position)] = encode_numeric(keyColumn(position), numeric_to_text(value));
}
void RecordExchange::keyDate(int32_t position, const Date& value) {
    (*values_)[static_cast<size_t>(position)] = encode_date(keyColumn(position), value);
}
void RecordExchange::keyBool(int32_t position, bool value) {
    (*values_)[static_cast<size_t>(position)] = encode_bool(keyColumn(position), value);
}
void RecordExchange::keyString(int32_t position, const core::wstring& value) {
    (*values_)[static_cast<size_t>(position)] = encode_string(keyColumn(position), value);
}
void RecordExchange::keyString(IColumn* column, const core::wstring& value) { keyString(keyPosition(column), value); }
void RecordExchange::keyBytes(int32_t position, const ByteString& value) {
    (*values_)[static_cast<size_t>(position)] = encode_bytes(keyColumn(position), value);
}
void RecordExchange::keyBytes(IColumn* column, const ByteString& value) { keyBytes(keyPosition(column), value); }
void RecordExchange::keyInt32(int32_t position, int32_t value) {
    (*values_)[static_cast<size_t>(position)] = encode_int32(keyColumn(position), value);
}

// The pointer returned refers into the current vector, so it must be used before that vector
// changes or goes away.
const SqlValue* RecordExchange::readable(int32_t column, bool* isNull) const {
    // Called for its checks alone: it raises on a key or a bad number before the unchecked
    // indexing below.
    recordColumn(column);
    const SqlValue& v = (*values_)[static_cast<size_t>(column)];
    // Set for both outcomes, so a flag left true by an earlier null becomes false when a value is
    // present.
    if (isNull) *isNull = v.isNull();
    return v.isNull() ? nullptr : &v;
}

// True means the caller has nothing left to write, either because a null was stored or because the
// slot must stay untouched.
bool RecordExchange::writesNull(int32_t column, bool* isNull) {
    const ColumnDefinition& c = recordColumn(column);
    // Tested before isNull, so even an explicit null leaves a row version's slot as it was.
    if (c.kind == kind_rowversion) return true;  // the engine writes row versions itself
    // When writing, isNull is an input: a missing pointer or a false flag means that value counts.
    if (isNull == nullptr || !*isNull) return false;
    (*values_)[static_cast<size_t>(column)] = encode_null(c);
    return true;
}

void RecordExchange::string(int32_t column, core::wstring& value, bool* isNull) {
    const ColumnDefinition& c = recordColumn(column);
    if (reading_) {
        const SqlValue* v = readable(column, isNull);
        // A null gives an empty string, which the caller can tell from a stored empty one only
        // through isNull. The other typed reads fall back to a default in the same way.
        value = v ? decode_string(c, *v) : core::wstring();
        return;
    }
    if (!writesNull(column, isNull)) encode_string_into(c, value, (*values_)[static_cast<size_t>(column)]);
}
void RecordExchange::string(IColumn* column, core::wstring& value, bool* isNull) {
    string(number(column), value, isNull);
}

void RecordExchange::bytes(int32_t column, ByteString& value, bool* isNull) {
    const ColumnDefinition& c = recordColumn(column);
    if (reading_) {
        const SqlValue* v = readable(column, isNull);
        value = v ? decode_bytes(c, *v) : ByteString();
        return;
    }
    if (!writesNull(column, isNull)) encode_bytes_into(c, value, (*values_)[static_cast<size_t>(column)]);
}
void RecordExchange::bytes(IColumn* column, ByteString& value, bool* isNull) { bytes(number(column), value, isNull); }

void RecordExchange::boolean(int32_t column, bool& value, bool* isNull) {
    const ColumnDefinition& c = recordColumn(column);
    if (reading_) {
        const SqlValue* v = readable(column, isNull);
        value = v ? decode_bool(c, *v) : false;
        return;
    }
    if (!writesNull(column, isNull)) (*values_)[static_cast<size_t>(column)] = encode_bool(c, value);
}
void RecordExchange::boolean(IColumn* column, bool& value, bool* isNull) { boolean(number(column), value, isNull); }

void RecordExchange::numeric(int32_t column, Numeric& value, bool* isNull) {
    const ColumnDefinition& c = recordColumn(column);
    if (reading_) {
        const SqlValue* v = readable(column, isNull);
        // Numbers pass through text in both directions, with numeric_to_text as the counterpart
        // when writing.
        value = v ? numeric_from_text(decode_numeric(c, *v)) : Numeric();
        return;
    }
    if (!writesNull(column, isNull))
        encode_numeric_into(c, numeric_to_text(value), (*values_)[static_cast<size_t>(column)]);
}
void RecordExchange::numeric(IColumn* column, Numeric& value, bool* isNull) { numeric(number(column), value, isNull); }

void RecordExchange::int32(int32_t column, int32_t& value, bool* isNull) {
    const ColumnDefinition& c = recordColumn(column);
    if (reading_) {
        const SqlValue* v = readable(column, isNull);
        value = v ? decode_int32(c, *v) : 0;
        return;
    }
    if (!writesNull(column, isNull)) (*values_)[static_cast<size_t>(column)] = encode_int32(c, value);
}
void RecordExchange::int32(IColumn* column, int32_t& value, bool* isNull) { int32(number(column), value, isNull); }

void RecordExchange::date(int32_t column, Date& value, bool* isNull) {
    const ColumnDefinition& c = recordColumn(column);
    if (reading_) {
        const SqlValue* v = readable(column, isNull);
        value = v ? decode_date(c, *v) : Date{};
        return;
    }
    if (!writesNull(column, isNull)) (*values_)[static_cast<size_t>(column)] = encode_date(c, value);
}
void RecordExchange::date(IColumn* column, Date& value, bool* isNull) { date(number(column), value, isNull); }

void RecordExchange::content(int32_t column, core::IFile* file, bool* isNull) {
    const ColumnDefinition& c = recordColumn(column);
    // Checked ahead of the direction and of nulls, so a file is required even when no content will
    // be moved.
    if (file == nullptr) raise(error_bad_usage, "content exchanged without a file");
    if (reading_) {
        const SqlValue* v = readable(column, isNull);
        ByteString bytes = v ? decode_bytes(c, *v) : ByteString();
        file->seek(0, core::seek_begin);
        size_t done = 0;
        while (done < bytes.size()) {
            // Pieces of at most 1 MiB keep the length within uint32_t: 2,500,000 bytes go out as
            // 1,048,576, 1,048,576 and 402,848.
            uint32_t step = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 20));
            file->write(bytes.data() + done, step);
            done += step;
        }
        // Ends the file where writing stopped, so a longer earlier content leaves no tail; a null
        // value leaves the file empty.
        file->setEndOfFile();
        file->seek(0, core::seek_begin);
        return;
    }
    // Returns before the file is touched when a null is given or the column is a row version.
    if (writesNull(column, isNull)) return;
    ByteString bytes;
    // The content is taken from the start, wherever the caller left the position, and gathered
    // whole in memory because it is encoded in one call.
    file->seek(0, core::seek_begin);
    char buffer[65536];
    while (uint32_t n = file->read(buffer, sizeof buffer)) bytes.append(buffer, n);
    (*values_)[static_cast<size_t>(column)] = encode_bytes(c, bytes);
}
void RecordExchange::content(IColumn* column, core::IFile* file, bool* isNull) {
    content(number(column), file, isNull);
}

void RecordExchange::eightBytes(int32_t column, uint8_t (&value)[8], bool* isNull) {
    const ColumnDefinition& c = recordColumn(column);
    if (reading_) {
        const SqlValue* v = readable(column, isNull);
        ByteString bytes = v ? decode_bytes(c, *v) : ByteString();
        // Cleared first because the copy may be shorter than the array: 5 stored bytes fill places
        // 0 to 4 and leave 5 to 7 zero, and a null gives eight zeros. Beyond 8 bytes, only the
        // first 8 are copied.
        std::memset(value, 0, 8);
        std::memcpy(value, bytes.data(), std::min<size_t>(bytes.size(), 8));
        return;
    }
    // The length is given explicitly, so zero bytes inside the value are stored too.
    if (!writesNull(column, isNull))
        (*values_)[static_cast<size_t>(column)] = encode_bytes(c, ByteString(reinterpret_cast<char*>(value), 8));
}

}  // namespace lodrix
