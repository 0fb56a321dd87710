// The dump and transfer component: INSERT texts in the Transact-SQL literal forms, and the
// "Folder" and "DataBase" entries of an infobase dump. Nothing is kept between calls.
#include "database/dump/dump_transfer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "interfaces/infobase.h"
#include "module/class_registrar.h"
#include "platform/core/case_fold.h"
#include "platform/core/date.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/numeric.h"
#include "platform/core/serializable_object.h"
#include "schema/database_exception.h"

namespace korvane {

namespace {

const ClassRegistrar dump_transfer_record{
    core::make_class_record(CLSID_DumpTransfer, &core::create_instance<DumpTransfer>, 1)};

constexpr const char16_t* folder_tag = u"Folder";
constexpr const char16_t* database_tag = u"DataBase";
// A name that createFile makes and removeFiles takes away again, so the files table exists.
constexpr const char16_t* probe_file_name = u"__aa__";
// Options of the folder transfers: strings lose their trailing blanks.
constexpr int32_t folder_options = transfer_trim_strings;

constexpr char16_t dump_hex_digits[] = u"0123456789ABCDEF";

void append_hex(const uint8_t* bytes, size_t size, core::wstring& out) {
    for (size_t i = 0; i < size; ++i) {
        out += dump_hex_digits[bytes[i] >> 4];
        out += dump_hex_digits[bytes[i] & 0x0F];
    }
}

// Left-padded with "0" to at least `width` digits.
void append_zero_padded(int value, int width, core::wstring& out) {
    std::string digits = std::to_string(value < 0 ? 0 : value);
    if (digits.size() < static_cast<size_t>(width)) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    out += core::ascii_to_wide(digits);
}

void append_date(const core::Date& date, core::wstring& out) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    date.split(year, month, day, hour, minute, second);
    out += u"{ts '";
    append_zero_padded(year, 4, out);
    out += u'-';
    append_zero_padded(month, 2, out);
    out += u'-';
    append_zero_padded(day, 2, out);
    out += u' ';
    append_zero_padded(hour, 2, out);
    out += u':';
    append_zero_padded(minute, 2, out);
    out += u':';
    append_zero_padded(second, 2, out);
    out += u"'}";
}

void append_string(const core::wstring& text, core::wstring& out) {
    out += u"N'";
    for (char16_t c : text) {
        if (c == u'\'') out += u'\'';
        out += c;
    }
    out += u'\'';
}

[[noreturn]] void no_literal(int32_t kind, int32_t column) {
    throw DataBaseException(db_error_internal, u"a value of kind " + core::ascii_to_wide(std::to_string(kind)) +
                                                   u" in column " + core::ascii_to_wide(std::to_string(column + 1)) +
                                                   u" has no INSERT literal");
}

// The literal of one value of the reader's current row; a "?" adds a parameter.
void append_value(IRecordReader& rows, int32_t column, core::wstring& out, std::list<DumpParameter>& parameters) {
    const int32_t kind = rows.valueKind(column);
    switch (kind) {
        case cell_null:
        case cell_rowversion: out += u"NULL"; return;
        case cell_boolean: {
            bool value = false;
            rows.getBoolean(column, value);
            out += value ? u'1' : u'0';
            return;
        }
        case cell_numeric: {
            core::Numeric value;
            rows.getNumeric(column, value);
            out += value.toString();
            return;
        }
        case cell_datetime: {
            core::Date value;
            rows.getDateTime(column, value);
            append_date(value, out);
            return;
        }
        case cell_string: {
            core::wstring value;
            rows.getString(column, value);
            append_string(value, out);
            return;
        }
        case cell_binary: {
            std::vector<uint8_t> bytes;
            rows.getBinaryBytes(column, bytes);
            out += u"0x";
            append_hex(bytes.data(), bytes.size(), out);
            return;
        }
        case cell_reference: {
            // The table number's four bytes as the TRef column keeps them (high byte first),
            // then the id in storage order.
            TableRecordRef ref;
            rows.getReference(column, ref);
            const uint8_t number[4] = {
                static_cast<uint8_t>(ref.tableNumber >> 24), static_cast<uint8_t>(ref.tableNumber >> 16),
                static_cast<uint8_t>(ref.tableNumber >> 8), static_cast<uint8_t>(ref.tableNumber)};
            out += u"0x";
            append_hex(number, 4, out);
            append_hex(ref.recordId, 16, out);
            return;
        }
        case cell_guid: {
            core::GUID id{};
            rows.getGuid(column, id);
            uint8_t bytes[16];
            static_assert(sizeof id == sizeof bytes);
            std::memcpy(bytes, &id, sizeof bytes);
            out += u"0x";
            append_hex(bytes, 16, out);
            return;
        }
        case cell_bytes4k:
        case cell_bytes4a: {
            uint8_t bytes[4] = {};
            if (kind == cell_bytes4k) rows.getBytes4K(column, bytes);
            else rows.getBytes4A(column, bytes);
            out += u"0x";
            append_hex(bytes, 4, out);
            return;
        }
        case cell_int4c:
        case cell_int32: {
            int32_t value = 0;
            if (kind == cell_int4c) rows.getInt4C(column, value);
            else rows.getInt32(column, value);
            out += core::ascii_to_wide(std::to_string(value));
            return;
        }
        case cell_type_code: {
            int32_t code = 0;
            rows.getTypeCode(column, code);
            const uint8_t byte = static_cast<uint8_t>(code);
            out += u"0x";
            append_hex(&byte, 1, out);
            return;
        }
        case cell_binary_data: {
            DumpParameter parameter;
            parameter.valueType = cell_binary_data;
            rows.getBinaryData(column, parameter.value);
            parameters.push_back(std::move(parameter));
            out += u'?';
            return;
        }
        case cell_stream: {
            DumpParameter parameter;
            parameter.valueType = cell_stream;
            parameter.value.kind = 1;
            parameter.value.stream = rows.getBinaryFile(column);
            if (!parameter.value.stream) no_literal(kind, column);
            parameter.value.size = static_cast<uint32_t>(parameter.value.stream->size());
            parameters.push_back(std::move(parameter));
            out += u'?';
            return;
        }
        default: no_literal(kind, column);
    }
}

// "INSERT INTO " table, and " (" the column names ")" when the first name is not empty.
void append_insert_head(const core::wstring& tableName, IRecordReader& rows, core::wstring& out) {
    out += u"INSERT INTO ";
    out += tableName;
    const std::vector<core::wstring>& names = rows.columnNames();
    const size_t count = std::min(names.size(), static_cast<size_t>(rows.columnCount()));
    if (count == 0 || names.front().empty()) return;
    out += u" (";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) out += u',';
        out += names[i];
    }
    out += u')';
}

// The folder a dump may name, in its own spelling; null for any other name.
const char16_t* known_folder(const core::wstring& name) {
    for (const char16_t* folder : dump_folder_names)
        if (core::compare_nocase(name, folder) == 0) return folder;
    return nullptr;
}

bool tag_is(const core::wstring& tag, const char16_t* expected) { return core::compare_nocase(tag, expected) == 0; }

// Opens the infobase's database (mode 0) for one entry and closes it whatever happens.
class DataBaseLock {
public:
    explicit DataBaseLock(IInfoBase* infoBase) : infoBase_(infoBase) {
        if (infoBase_ == nullptr) throw DataBaseException(db_error_internal, u"the dump entry has no infobase");
        infoBase_->openDatabase(0);
    }
    ~DataBaseLock() {
        try {
            infoBase_->closeDatabase();
        } catch (...) {
            // The entry's own outcome is the one to report.
        }
    }
    DataBaseLock(const DataBaseLock&) = delete;
    DataBaseLock& operator=(const DataBaseLock&) = delete;

    core::InterfacePtr<core::ISerializableObject> persistence() {
        core::InterfacePtr<IDataBase> db = infoBase_->database();
        core::InterfacePtr<core::ISerializableObject> object;
        if (db) object = db.query<core::ISerializableObject>();
        if (!object) throw DataBaseException(db_error_internal, u"the infobase has no database to dump");
        return object;
    }

private:
    IInfoBase* infoBase_;
};

// The column kinds of a folder's files table (name, two dates, size, attributes, content) as the
// writer gives them: the two number columns take the kind of the connection's numbers (3 on the
// file engine, 32-bit integers, 17, on SQL Server) and are left out for a connection of another kind.
std::vector<int32_t> folder_dump_kinds(int32_t dbmsKind) {
    std::vector<int32_t> kinds = {cell_string, cell_datetime, cell_datetime};
    if (dbmsKind == 0 || dbmsKind == 1) {
        const int32_t number = dbmsKind == 0 ? cell_numeric : cell_int32;
        kinds.insert(kinds.end(), {number, number});
    }
    kinds.push_back(cell_binary);
    return kinds;
}

// The column kinds the reader gives, whatever the connection's kind.
const std::vector<int32_t>& folder_column_kinds() {
    static const std::vector<int32_t> kinds = {cell_string,  cell_datetime, cell_datetime,
                                               cell_numeric, cell_numeric,  cell_binary};
    return kinds;
}

}  // namespace

int32_t DumpTransfer::writeInsertValues(const core::wstring& tableName, IRecordReader* rows, core::WideRope& out,
                                        std::list<DumpParameter>& parameters) {
    if (rows == nullptr) return 0;
    const bool hadText = !out.empty();
    const int32_t columns = rows->columnCount();
    // Built apart and handed over at the end, so a value without a literal leaves the caller's
    // text and parameters as they were.
    core::wstring text;
    std::list<DumpParameter> marks;
    int32_t written = 0;
    while (rows->next()) {
        if (hadText || written > 0) text += u'\n';
        append_insert_head(tableName, *rows, text);
        text += u" VALUES(";
        for (int32_t column = 0; column < columns; ++column) {
            if (column > 0) text += u',';
            append_value(*rows, column, text, marks);
        }
        text += u')';
        ++written;
    }
    if (written == 0) return 0;
    out.append(text);
    parameters.splice(parameters.end(), marks);
    return written;
}

int32_t DumpTransfer::writeInsertTemplate(const core::wstring& tableName, IRecordReader* rows, core::WideRope& out) {
    if (rows == nullptr || rows->rowCount() == 0) return 0;
    core::wstring text;
    if (!out.empty()) text += u'\n';
    append_insert_head(tableName, *rows, text);
    text += u" VALUES(";
    for (int32_t column = 0; column < rows->columnCount(); ++column) {
        if (column > 0) text += u',';
        text += u'?';
    }
    text += u')';
    out.append(text);
    return 1;
}

void DumpTransfer::writeFolder(const core::wstring& folderName, IEngineConnection* engine,
                               core::IOutPersistenceStorage* storage) {
    assert(engine != nullptr && storage != nullptr);
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(folder_tag);
    out.put(folderName);
    engine->saveTableData(folderName, folder_dump_kinds(engine->dbmsKind()), folder_options, storage);
    out.putEndOfList();
}

void DumpTransfer::writeDataBase(IInfoBase* infoBase, core::IOutPersistenceStorage* storage) {
    assert(storage != nullptr);
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(database_tag);
    {
        DataBaseLock lock(infoBase);
        lock.persistence()->save(storage);
    }
    out.putEndOfList();
}

void DumpTransfer::readEntries(IInfoBase* infoBase, IEngineConnection* engine, core::IInPersistenceStorage* storage) {
    assert(engine != nullptr && storage != nullptr);
    core::ListInStream& in = storage->stream();
    do {
        const int64_t start = in.position();
        const core::wstring tag = in.getFirstString();
        if (tag_is(tag, folder_tag)) {
            const core::wstring name = in.getString();
            // Only the infobase's own storages: a dump never names the table it fills.
            const char16_t* folder = known_folder(name);
            if (folder == nullptr)
                throw core::ListStreamException(u"a dump may not fill the folder \"" + name.substr(0, 128) + u"\"",
                                                start);
            engine->createFile(folder, probe_file_name);
            engine->removeFiles(folder, probe_file_name, {});
            engine->loadTableData(storage, folder_options, folder_column_kinds(), folder);
        } else if (tag_is(tag, database_tag)) {
            DataBaseLock lock(infoBase);
            lock.persistence()->load(storage);
        }
        in.getEndOfList();
    } while (in.hasMoreItems());
}

}  // namespace korvane
