// Values between engine records and record buffers or dump lists. Each kind has one road each
// way, so a dump read back gives the values it was written from.
#include "dataaccess/engine_value_transfer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "dataaccess/engine_binders.h"
#include "interfaces/engine_connection.h"
#include "platform/core/char_class.h"
#include "platform/core/date.h"
#include "platform/core/guid_text.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/numeric.h"
#include "platform/core/temp_file.h"
#include "schema/record_buffer.h"
#include "schema/record_ref_list.h"

namespace korvane {

namespace {

bool is_image(lodrix::IColumn* column) { return column->kind() == lodrix::kind_image; }

// Shortens the text in place; a text of blanks alone becomes empty, which is still a value and not
// a null.
void trim_trailing_blanks(core::wstring& text) {
    size_t end = text.size();
    while (end > 0 && core::is_space(text[end - 1])) --end;
    text.resize(end);
}

// Writes a null in the exchange kind that the column's engine kind picks.
void write_null(lodrix::IRecordExchange& exchange, lodrix::IColumn* column) {
    // The exchange fills this flag when a record is read and takes it when one is written. Here it
    // goes in as true, and the default values below only fill the parameter.
    bool isNull = true;
    switch (column->kind()) {
        case lodrix::kind_numeric: {
            core::Numeric n;
            exchange.numeric(column, n, &isNull);
            return;
        }
        case lodrix::kind_nchar:
        case lodrix::kind_nvarchar:
        case lodrix::kind_ntext: {
            core::wstring s;
            exchange.string(column, s, &isNull);
            return;
        }
        case lodrix::kind_logical: {
            bool b = false;
            exchange.boolean(column, b, &isNull);
            return;
        }
        case lodrix::kind_datetime:
        case 13: {
            core::Date d;
            exchange.date(column, d, &isNull);
            return;
        }
        // Image columns come here too: a null has no content, so it needs no file and goes as
        // bytes.
        default: {
            lodrix::ByteString bytes;
            exchange.bytes(column, bytes, &isNull);
            return;
        }
    }
}

// Takes the first four bytes with the most significant first. Shorter input is filled with zeros
// on the right, so the two bytes 01 02 give 0x01020000, and bytes after the fourth are ignored.
uint32_t big_endian(const lodrix::ByteString& bytes) {
    uint8_t four[4] = {};
    std::memcpy(four, bytes.data(), std::min<size_t>(bytes.size(), 4));
    return read_be_uint32(four);
}

// The inverse of big_endian for four-byte values: 258 becomes 00 00 01 02.
lodrix::ByteString big_endian_bytes(uint32_t value) {
    uint8_t four[4];
    write_be_uint32(value, four);
    return lodrix::ByteString(reinterpret_cast<const char*>(four), 4);
}

std::vector<uint8_t> read_all(core::IFile& file) {
    std::vector<uint8_t> bytes;
    // Whoever filled the file may have left its position at the end, where the loop below would
    // find nothing to read.
    file.seek(0, core::seek_begin);
    uint8_t buffer[65536];
    while (uint32_t n = file.read(buffer, sizeof buffer)) bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

void write_all(core::IFile& file, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The file takes a 32-bit count, so a larger block goes in steps of at most 1 MB: 2.5 MB is
    // written as 1, 1 and 0.5 MB. Writing starts at the file's current position, and a size of 0
    // writes nothing.
    while (size > 0) {
        const uint32_t step = static_cast<uint32_t>(std::min<size_t>(size, 1u << 20));
        file.write(bytes, step);
        bytes += step;
        size -= step;
    }
}

// One value of the record into the writer.
void read_cell(lodrix::IRecordExchange& exchange, int32_t kind, lodrix::IColumn* column, IRecordWriter& writer) {
    // A case with a value returns as it puts it, while a null or a kind without a case falls
    // through to putNull at the end. So one call puts exactly one value, which keeps the writer's
    // columns in step.
    bool isNull = false;
    switch (kind) {
        case cell_boolean: {
            bool v = false;
            exchange.boolean(column, v, &isNull);
            if (!isNull) return writer.putBoolean(v);
            break;
        }
        case cell_numeric: {
            core::Numeric v;
            exchange.numeric(column, v, &isNull);
            if (!isNull) return writer.putNumeric(v);
            break;
        }
        case cell_datetime: {
            core::Date v;
            exchange.date(column, v, &isNull);
            if (!isNull) return writer.putDateTime(v);
            break;
        }
        case cell_string: {
            core::wstring v;
            exchange.string(column, v, &isNull);
            if (!isNull) return writer.putString(v);
            break;
        }
        case cell_binary: {
            if (is_image(column)) {
                // Image content is exchanged through a file instead of a byte string, so a large
                // value need not be held in memory as one block.
                core::InterfacePtr<core::IFile> file = new_image_content_file();
                exchange.content(column, file.get(), &isNull);
                if (!isNull) return writer.putStream(file.get());
                break;
            }
            lodrix::ByteString v;
            exchange.bytes(column, v, &isNull);
            if (!isNull)
                return writer.putBinary(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(v.data()), v.size()));
            break;
        }
        case cell_rowversion: {
            uint8_t v[8] = {};
            exchange.eightBytes(column->number(), v, &isNull);
            if (isNull) break;
            uint64_t value = 0;
            // The first byte is the most significant. The bytes 00 00 00 01 00 00 00 02 give
            // 0x100000002, which the writer receives as low half 2 and high half 1.
            for (uint8_t b : v) value = (value << 8) | b;
            return writer.putRowVersion(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
        }
        case cell_guid: {
            lodrix::ByteString v;
            exchange.bytes(column, v, &isNull);
            if (isNull) break;
            uint8_t id[16] = {};
            // A stored value shorter than 16 bytes is completed with zeros on the right, and a
            // longer one is cut, so the copy stays inside both buffers.
            std::memcpy(id, v.data(), std::min<size_t>(v.size(), 16));
            return writer.putGuid(core::guid_from_bytes(id));
        }
        case cell_bytes4k:
        case cell_bytes4a: {
            lodrix::ByteString v;
            exchange.bytes(column, v, &isNull);
            if (isNull) break;
            uint8_t four[4] = {};
            std::memcpy(four, v.data(), std::min<size_t>(v.size(), 4));
            // Both kinds are read in the same way and differ only in the writer method that
            // receives the four bytes.
            return kind == cell_bytes4k ? writer.putBytes4K(four) : writer.putBytes4A(four);
        }
        case cell_int4c:
        case cell_int32: {
            int32_t v = 0;
            exchange.int32(column, v, &isNull);
            if (isNull) break;
            return kind == cell_int4c ? writer.putInt4C(v) : writer.putInt32(v);
        }
        case cell_type_code: {
            lodrix::ByteString v;
            exchange.bytes(column, v, &isNull);
            if (isNull) break;
            // The cast to an unsigned byte keeps codes above 127 positive: the byte C8 gives 200
            // even where char is signed. An empty value counts as code 0.
            return writer.putTypeCode(v.empty() ? 0 : static_cast<uint8_t>(v[0]));
        }
        default: break;
    }
    writer.putNull();
}

}  // namespace

// Fetches columns 0 to count - 1, so that a column's place in the vector is its engine number. The
// count must not exceed the table's column count; the readers below limit it before they call.
EngineColumns columns_by_number(lodrix::ITable& table, size_t count) {
    EngineColumns columns(count);
    for (size_t i = 0; i < count; ++i) table.column(columns[i], static_cast<int32_t>(i));
    return columns;
}

namespace {

// The binder that reads each record of a result into the writer of the moment.
struct ResultRowReading {
    // The kinds and columns are held by reference and must outlive the reading.
    const std::vector<int32_t>& kinds;
    const EngineColumns& columns;
    // A pointer and not a reference, because read_result_windows turns it to a new buffer after
    // each full window.
    IRecordWriter* writer;
};

// The binder sees later changes of the writer because it refers to the caller's structure. That
// structure must therefore stay in place for as long as the binder is used.
RowBinder result_row_binder(ResultRowReading& read) {
    // One reference captured: the binder's function keeps it without an allocation of its own.
    return RowBinder([&read](lodrix::IRecordExchange& exchange, bool toRecord) {
        // Result rows are only read; a call in the other direction leaves the record as it is.
        if (toRecord) return;
        for (size_t i = 0; i < read.kinds.size(); ++i) {
            // A kind beyond the result's columns, or one whose column is missing, still gets a
            // null, so each row has as many values as there are kinds. Three kinds over a result
            // of two columns give two values and a null.
            if (i < read.columns.size() && read.columns[i])
                read_cell(exchange, read.kinds[i], read.columns[i].get(), *read.writer);
            else read.writer->putNull();
        }
        read.writer->endRow();
    });
}

// The columns are unnamed: the empty names of the widest result so far, kept by the thread.
const std::vector<core::wstring>& unnamed_columns(size_t count) {
    // Later calls on the same thread resize this one vector, so the returned reference has the
    // wanted length only until the next call. Callers hand it on at once and do not keep it.
    thread_local std::vector<core::wstring> unnamed;
    unnamed.resize(count);
    return unnamed;
}

}  // namespace

void read_result_rows(lodrix::ITable& result, const std::vector<int32_t>& kinds, IRecordWriter& writer) {
    // The writer is begun before any row is looked for, so a result without rows still leaves it
    // with its columns set up.
    writer.begin(unnamed_columns(kinds.size()));
    // A negative count is raised to 0 first; cast directly to an unsigned size it would become a
    // huge number.
    const size_t available = static_cast<size_t>(std::max(0, result.columnCount()));
    const EngineColumns columns = columns_by_number(result, std::min(kinds.size(), available));
    ResultRowReading read{kinds, columns, &writer};
    RowBinder binder = result_row_binder(read);
    // The order of these locals matters. The cursor is declared last and so destroyed first, which
    // takes the binder back from the engine while the binder and the structure it refers to still
    // exist.
    BoundCursor cursor(result, &binder);
    // The body is empty because moving the cursor does the work: the engine calls the binder for
    // the record reached, and the binder writes the row.
    for (bool more = cursor->first(); more; more = cursor->next()) {
    }
}

// Hands the result over in buffers of windowRows rows, so only part of a large result is held at a
// time. With windowRows 2, five rows arrive as 2, 2 and 1, and four rows as 2 and 2 with no empty
// window after them. A windowRows of 1 or less gives one row per window.
void read_result_windows(lodrix::ITable& result, const std::vector<int32_t>& kinds, int32_t windowRows,
                         const std::function<void(IRecordReader&)>& take) {
    const size_t available = static_cast<size_t>(std::max(0, result.columnCount()));
    const EngineColumns columns = columns_by_number(result, std::min(kinds.size(), available));
    core::InterfacePtr<RecordBuffer> window;
    // Each window is a fresh buffer and not the old one emptied, and it has to be begun before the
    // binder writes a row into it.
    const auto newWindow = [&] {
        window = RecordBuffer::create();
        window->begin(unnamed_columns(kinds.size()));
    };
    newWindow();
    ResultRowReading read{kinds, columns, window.get()};
    RowBinder binder = result_row_binder(read);
    BoundCursor cursor(result, &binder);
    int32_t inWindow = 0;
    bool taken = false;
    // The binder writes a record as the cursor moves onto it.
    for (bool more = cursor->first(); more; more = cursor->next()) {
        // The row being counted is already in the window, so the window is handed over as soon as
        // the count reaches windowRows, before the cursor moves again.
        if (++inWindow < windowRows) continue;
        take(*window);
        taken = true;
        // The window is let go before the next is filled.
        newWindow();
        // Without this the binder would go on writing to the buffer that newWindow has just
        // replaced, through a pointer that holds no reference to it.
        read.writer = window.get();
        inWindow = 0;
    }
    // Hands over the rows left after the last full window. A result without rows gives one empty
    // window, so take is called at least once.
    if (inWindow > 0 || !taken) take(*window);
}

// Writes the reader's current row into the record, matching value and column by position, so the
// reader must have at least as many columns as the vector. The scratch buffers belong to the
// caller and can be used again for the next row without new allocations.
void write_reader_row(lodrix::IRecordExchange& exchange, IRecordReader& reader, const EngineColumns& columns,
                      ReaderRowScratch& scratch) {
    lodrix::ByteString& bytes = scratch.bytes;
    for (size_t i = 0; i < columns.size(); ++i) {
        lodrix::IColumn* column = columns[i].get();
        // A place without a column is passed over, and its value in the reader is not used.
        if (column == nullptr) continue;
        const int32_t c = static_cast<int32_t>(i);
        bool isNull = false;
        // The kind is asked for each value and not once per column, so rows may differ in it. Only
        // for a null does the column's own engine kind choose the exchange call.
        switch (reader.valueKind(c)) {
            case cell_null: write_null(exchange, column); break;
            case cell_boolean: {
                bool v = false;
                reader.getBoolean(c, v);
                exchange.boolean(column, v, &isNull);
                break;
            }
            case cell_numeric: {
                core::Numeric v;
                reader.getNumeric(c, v);
                exchange.numeric(column, v, &isNull);
                break;
            }
            case cell_datetime: {
                core::Date v;
                reader.getDateTime(c, v);
                exchange.date(column, v, &isNull);
                break;
            }
            case cell_string: {
                // Cleared first, so that nothing of an earlier string can remain in the shared
                // buffer.
                scratch.text.clear();
                reader.getString(c, scratch.text);
                exchange.string(column, scratch.text, &isNull);
                break;
            }
            case cell_binary: {
                scratch.binary.clear();
                reader.getBinaryBytes(c, scratch.binary);
                bytes.assign(scratch.binary.begin(), scratch.binary.end());
                exchange.bytes(column, bytes, &isNull);
                break;
            }
            case cell_guid: {
                core::GUID v{};
                reader.getGuid(c, v);
                uint8_t id[16];
                core::guid_to_bytes(v, id);
                bytes.assign(reinterpret_cast<const char*>(id), 16);
                exchange.bytes(column, bytes, &isNull);
                break;
            }
            case cell_bytes4k:
            case cell_bytes4a: {
                uint8_t four[4] = {};
                if (reader.valueKind(c) == cell_bytes4k) reader.getBytes4K(c, four);
                else reader.getBytes4A(c, four);
                bytes.assign(reinterpret_cast<const char*>(four), 4);
                exchange.bytes(column, bytes, &isNull);
                break;
            }
            case cell_type_code: {
                int32_t code = 0;
                reader.getTypeCode(c, code);
                // The code is stored as a single byte, the form in which read_cell and dump_record
                // read it: 200 is written as C8 and read back as 200.
                bytes.assign(1, static_cast<char>(code));
                exchange.bytes(column, bytes, &isNull);
                break;
            }
            case cell_binary_data: {
                BinaryDataRef value;
                reader.getBinaryData(c, value);
                core::InterfacePtr<core::IFile> file = value.stream;
                // The value's own stream is used only if its kind is not 0 and the stream is
                // there; otherwise the bytes are taken from memory. A null data pointer then gives
                // empty content, not a null.
                if (value.kind == 0 || !file) {
                    // A block in memory goes to the engine through a file of its own.
                    file = new_image_content_file();
                    if (value.data != nullptr) write_all(*file, value.data, value.size);
                    // Writing left the position at the end; the content must be read from its
                    // start.
                    file->seek(0, core::seek_begin);
                }
                exchange.content(column, file.get(), &isNull);
                break;
            }
            case cell_stream: {
                core::InterfacePtr<core::IFile> file = reader.getBinaryFile(c);
                // A stream value without a file is written as a null, whereas a file without
                // content stays an empty value.
                if (!file) {
                    write_null(exchange, column);
                    break;
                }
                exchange.content(column, file.get(), &isNull);
                break;
            }
            default: break;  // row versions and integers are not written; other kinds stay
        }
    }
}

// Writes one record as one list. Each column whose kind has a dump form gives a flag, true for a
// value and false for a null, and after true the value itself. A string "ab" followed by a null
// number becomes true, "ab", false. No kinds are stored, so load_record must be given the same
// ones in the same order.
void dump_record(lodrix::IRecordExchange& exchange, const std::vector<int32_t>& kinds, const EngineColumns& columns,
                 int32_t options, core::IOutPersistenceStorage& target) {
    core::ListOutStream& out = target.stream();
    out.putBeginOfList();
    for (size_t i = 0; i < kinds.size() && i < columns.size(); ++i) {
        lodrix::IColumn* column = columns[i].get();
        bool isNull = false;
        switch (kinds[i]) {
            case cell_boolean: {
                bool v = false;
                exchange.boolean(column, v, &isNull);
                out.put(!isNull);
                if (!isNull) out.put(v);
                break;
            }
            case cell_numeric: {
                core::Numeric v;
                exchange.numeric(column, v, &isNull);
                out.put(!isNull);
                if (!isNull) out.put(v);
                break;
            }
            case cell_datetime: {
                core::Date v;
                exchange.date(column, v, &isNull);
                out.put(!isNull);
                if (!isNull) out.put(v);
                break;
            }
            case cell_string: {
                core::wstring v;
                exchange.string(column, v, &isNull);
                out.put(!isNull);
                if (isNull) break;
                // Trimming comes after the null test, so a string of blanks is dumped as true and
                // an empty text and remains distinct from a null.
                if (options & transfer_trim_strings) trim_trailing_blanks(v);
                out.put(v);
                break;
            }
            case cell_binary: {
                // This file receives the content of an image column; other binary columns are read
                // into the byte string instead, and the file stays unused.
                core::InterfacePtr<core::IFile> content = new_image_content_file();
                lodrix::ByteString v;
                if (is_image(column)) exchange.content(column, content.get(), &isNull);
                else exchange.bytes(column, v, &isNull);
                out.put(!isNull);
                if (isNull) break;
                // The bytes go into an object beside the list, and the list itself holds only the
                // flag. Objects are matched to values by order alone, so a null must leave before
                // this call: an extra object would shift those of the values after it.
                core::InterfacePtr<core::IFile> file = target.newBinaryObject();
                if (is_image(column)) {
                    const std::vector<uint8_t> bytes = read_all(*content);
                    write_all(*file, bytes.data(), bytes.size());
                } else {
                    write_all(*file, v.data(), v.size());
                }
                break;
            }
            case cell_guid: {
                lodrix::ByteString v;
                exchange.bytes(column, v, &isNull);
                out.put(!isNull);
                if (isNull) break;
                uint8_t id[16] = {};
                // The array starts as zeros, so a shorter stored value still gives the full 16
                // bytes that put_uuid takes.
                std::memcpy(id, v.data(), std::min<size_t>(v.size(), 16));
                put_uuid(out, id);
                break;
            }
            case cell_bytes4k:
            case cell_bytes4a: {
                lodrix::ByteString v;
                exchange.bytes(column, v, &isNull);
                out.put(!isNull);
                // The four bytes go out as one unsigned number, which load_record turns back into
                // the same bytes: FF FF FF FE is dumped as 4294967294.
                if (!isNull) out.put(static_cast<unsigned>(big_endian(v)));
                break;
            }
            case cell_type_code: {
                lodrix::ByteString v;
                exchange.bytes(column, v, &isNull);
                out.put(!isNull);
                if (!isNull) out.put(static_cast<int>(v.empty() ? 0 : static_cast<uint8_t>(v[0])));
                break;
            }
            default: break;  // null, row version and integer columns have no dump form
        }
    }
    out.putEndOfList();
}

// Reads a list written by dump_record into the record, with the same walk over kinds and columns.
// Since the list carries no kinds, a different order would take one column's value for another's.
void load_record(lodrix::IRecordExchange& exchange, const std::vector<int32_t>& kinds, const EngineColumns& columns,
                 int32_t options, core::IInPersistenceStorage& source) {
    core::ListInStream& in = source.stream();
    in.getBeginOfList();
    for (size_t i = 0; i < kinds.size() && i < columns.size(); ++i) {
        lodrix::IColumn* column = columns[i].get();
        const int32_t kind = kinds[i];
        // These must be the kinds that dump_record writes. A kind listed here but not written
        // there, or the reverse, would put the reading out of step, and the next flag or value
        // would be taken for something else.
        const bool hasDumpForm = kind == cell_boolean || kind == cell_numeric || kind == cell_datetime ||
                                 kind == cell_string || kind == cell_binary || kind == cell_guid ||
                                 kind == cell_bytes4k || kind == cell_bytes4a || kind == cell_type_code;
        if (!hasDumpForm) continue;
        // A false flag has no value after it, so the next item already belongs to the next column.
        if (!in.getBool()) {
            write_null(exchange, column);
            continue;
        }
        bool isNull = false;
        switch (kind) {
            case cell_boolean: {
                bool v = in.getBool();
                exchange.boolean(column, v, &isNull);
                break;
            }
            case cell_numeric: {
                core::Numeric v = in.getNumeric();
                exchange.numeric(column, v, &isNull);
                break;
            }
            case cell_datetime: {
                core::Date v = in.getDate();
                exchange.date(column, v, &isNull);
                break;
            }
            case cell_string: {
                core::wstring v = in.getString();
                // Trimming here as well lets a dump written without the option be loaded with
                // trimmed strings.
                if (options & transfer_trim_strings) trim_trailing_blanks(v);
                exchange.string(column, v, &isNull);
                break;
            }
            case cell_binary: {
                // Takes the next object in the order in which dump_record made them. A null has
                // left the loop above without taking one, just as it made none.
                core::InterfacePtr<core::IFile> file = source.nextBinaryObject();
                file->seek(0, core::seek_begin);
                if (is_image(column)) {
                    // An image column is filled straight from the dump's file, while the other
                    // binary columns need the whole content in memory as a byte string.
                    exchange.content(column, file.get(), &isNull);
                    break;
                }
                const std::vector<uint8_t> bytes = read_all(*file);
                lodrix::ByteString v(bytes.begin(), bytes.end());
                exchange.bytes(column, v, &isNull);
                break;
            }
            case cell_guid: {
                uint8_t id[16];
                get_uuid(in, id);
                lodrix::ByteString v(reinterpret_cast<const char*>(id), 16);
                exchange.bytes(column, v, &isNull);
                break;
            }
            case cell_bytes4k:
            case cell_bytes4a: {
                // Restores the stored byte order whatever the machine's own: 1 becomes 00 00 00
                // 01.
                lodrix::ByteString v = big_endian_bytes(in.getUnsigned());
                exchange.bytes(column, v, &isNull);
                break;
            }
            case cell_type_code: {
                // The position is noted before the number is read, so the error points at the item
                // itself and not behind it.
                const int64_t at = in.position();
                const int code = in.getInt();
                // The column holds one byte. A code of 255 still fits, but 256 would become 0 in
                // the cast below, so it is refused and loading stops there.
                if (code < 0 || code > 255) throw core::ListStreamException(u"a type code was expected", at);
                lodrix::ByteString v(1, static_cast<char>(code));
                exchange.bytes(column, v, &isNull);
                break;
            }
            default: break;
        }
    }
    // Items a newer writer added are skipped.
    in.skipListContent();
    // The end of the list is read too, which leaves the stream at whatever follows this record.
    // The skip before it also passes over values whose kinds lie beyond the given columns.
    in.getEndOfList();
}

}  // namespace korvane
