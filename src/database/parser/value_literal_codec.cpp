// The value-literal text codec: literals of engine SQL exactly as the lexer reads them back, binary
// values above 2048 bytes as named parameters (the caller's bytes, or a stream).
#include "database/parser/value_literal_codec.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "interfaces/event_log.h"
#include "module/class_registrar.h"
#include "platform/core/binary_data.h"
#include "platform/core/scom_process.h"
#include "platform/core/temp_file.h"
#include "platform/core/uuid.h"
#include "schema/database_exception.h"

namespace korvane {

namespace {
// Turns values into engine literal text appended to a LiteralTextBuffer, and saves and reloads
// such a buffer together with its parameters. writeValue picks a writer by the value's type.
// Scalars and short binary content go straight into the text, while larger content becomes a
// StatementParameter stored under a fresh name, with "@" and that name in the text. save and load
// share one field order, so a change to either needs the same change in the other. The calls share
// no state except the replaceable allocator that load uses for parameter bytes.
constexpr uint32_t stream_piece = 512;
constexpr uint32_t temp_file_piece = 16384;
constexpr char16_t literal_hex_digits[] = u"0123456789ABCDEF";

// The high four bits come first, so 0x3F gives "3" and then "F"; both indexes stay within 0 to 15,
// the range of the digit table.
void append_hex_byte(core::wstring& out, uint8_t byte) {
    out += literal_hex_digits[byte >> 4];
    out += literal_hex_digits[byte & 15];
}

// Three bytes 01 AB FF give 0x01ABFF, 8 units in all. With no bytes the literal is the bare prefix
// 0x, and `data` is not read, so it may then be null.
void append_binary_literal(LiteralTextBuffer& statement, const uint8_t* data, size_t length) {
    core::wstring text = u"0x";
    text.reserve(2 + 2 * length);
    for (size_t i = 0; i < length; ++i) append_hex_byte(text, data[i]);
    statement.append(text);
}

// The quoted string of `length` units: every double quote doubled, nothing else escaped.
void append_quoted(LiteralTextBuffer& statement, const char16_t* chars, size_t length) {
    core::wstring text = u"\"";
    // This covers the text and its two outer quotes only. Each inner quote adds one more unit: a"b
    // has 3 units, reserves 5 and ends as 6.
    text.reserve(length + 2);
    for (size_t i = 0; i < length; ++i) {
        if (chars[i] == u'"') text += u'"';
        text += chars[i];
    }
    text += u'"';
    statement.append(text);
}

void append_ascii(LiteralTextBuffer& statement, const std::string& ascii) {
    statement.append(core::ascii_to_wide(ascii));
}

// The "@" goes into the text only; the map key is the bare name. The two must stay equal apart
// from that sign, since the name is what ties the text to its parameter.
core::wstring add_parameter(LiteralTextBuffer& statement, StatementParameter parameter) {
    core::wstring name = new_parameter_name();
    statement.append(u"@");
    statement.append(name);
    statement.parameters[name] = std::move(parameter);
    return name;
}

std::vector<uint8_t> read_whole(core::IFile* file) {
    std::vector<uint8_t> bytes;
    // The rewind is needed because writeBinaryStream has just moved the position to the end to
    // learn the size; without it the first read would find nothing.
    file->seek(0, core::seek_begin);
    uint8_t piece[stream_piece];
    for (;;) {
        const uint32_t got = file->read(piece, stream_piece);
        // Only a read of zero bytes ends the loop. A short read is fine, because just the `got`
        // bytes are added.
        if (got == 0) break;
        bytes.insert(bytes.end(), piece, piece + got);
    }
    return bytes;
}

std::vector<uint8_t> allocate_buffer(size_t size) { return std::vector<uint8_t>(size); }

// Atomic, so that a swap and a load on different threads do not race. It starts non-null and
// set_parameter_buffer_allocator puts the default in place of null, so read_sized calls it
// unchecked.
std::atomic<ParameterBufferAllocator> buffer_allocator{&allocate_buffer};

// A loaded parameter's bytes in one buffer of the file's size; std::bad_alloc when memory for
// them cannot be had.
std::vector<uint8_t> read_sized(core::IFile* file) {
    const uint64_t size = file->seek(0, core::seek_end);
    file->seek(0, core::seek_begin);
    // A size that size_t cannot hold, such as 5 GiB with a 32-bit size_t, is reported like failed
    // memory, which sends load to the temporary file.
    if (size > std::numeric_limits<size_t>::max()) throw std::bad_alloc();
    std::vector<uint8_t> bytes = buffer_allocator.load()(static_cast<size_t>(size));
    size_t filled = 0;
    while (filled < bytes.size()) {
        // Each request is capped at 1 GiB so that the count fits the 32-bit argument. A 2.5 GiB
        // file takes requests of 1, 1 and 0.5 GiB if each is met in full.
        const size_t wanted = std::min<size_t>(bytes.size() - filled, 1u << 30);
        const uint32_t got = file->read(bytes.data() + filled, static_cast<uint32_t>(wanted));
        if (got == 0) break;
        filled += got;
    }
    // If the file ended early, the tail that was not filled is cut off, so the result holds only
    // bytes really read.
    bytes.resize(filled);
    return bytes;
}

// The bytes that memory could not hold, in a temporary file filled in pieces.
core::InterfacePtr<core::IFile> copy_to_temp_file(core::IFile* source) {
    // Stays empty when there is no current process or the object could not be created, and the one
    // test below covers both cases.
    core::InterfacePtr<core::IFile> target;
    core::SCOM_Process* process = core::current_process();
    if (process != nullptr) process->createObject(core::CLSID_TempFile, core::IFile::iid, target.putVoid());
    if (!target) throw std::bad_alloc();  // no temporary file either: memory has run out
    std::vector<uint8_t> piece(temp_file_piece);
    // The position cannot be relied on here: load may have run out of memory after read_sized had
    // already read to the end.
    source->seek(0, core::seek_begin);
    while (const uint32_t got = source->read(piece.data(), temp_file_piece)) target->write(piece.data(), got);
    target->seek(0, core::seek_begin);
    return target;
}

const ClassRegistrar codec_record{
    core::make_class_record(CLSID_ValueLiteralCodec, &core::create_instance<ValueLiteralCodec>, 1)};
}  // namespace

core::wstring new_parameter_name() {
    // The digits follow the GUID's bytes as they lie in memory, which need not be the order of its
    // usual printed form. The name has 33 units and begins with a letter even when the first digit
    // is 0 to 9.
    const core::GUID id = core::create_UUID();
    uint8_t bytes[16];
    static_assert(sizeof id == sizeof bytes);
    std::memcpy(bytes, &id, sizeof bytes);
    core::wstring name = u"P";
    for (uint8_t b : bytes) append_hex_byte(name, b);
    return name;
}

void ValueLiteralCodec::writeNull(LiteralTextBuffer& statement) { statement.append(u"NULL"); }

void ValueLiteralCodec::writeUndefined(LiteralTextBuffer& statement) { statement.append(u"UNDEFINED"); }

// The tests run in order and the first match decides. Each getter's result is dereferenced only
// after the matching type test has passed.
void ValueLiteralCodec::writeValue(LiteralTextBuffer& statement, const core::Value& value) {
    if (value.isUndefined()) return writeUndefined(statement);
    if (value.isNull()) return writeNull(statement);
    if (value.isBoolean()) return writeBoolean(statement, *value.getBoolean());
    if (value.isNumber()) return writeNumeric(statement, *value.getNumeric());
    if (value.isString()) {
        // The string's own length: a string of any length is written whole.
        const core::wstring text = *value.getString();
        return append_quoted(statement, text.data(), text.size());
    }
    if (value.isDate()) return writeDate(statement, *value.getDate());
    if (value.isObject()) {
        // References are tried before binary data, so an object that offers both interfaces is
        // written as a reference.
        if (auto ref = value.getObject<IRefValue>()) return writeReference(statement, ref->reference());
        if (auto binary = value.getObject<core::IBinaryData>()) {
            // The bytes go into a memory file of their own, which a parameter holds.
            const std::vector<uint8_t>& bytes = binary->bytes();
            core::InterfacePtr<core::IFile> file = core::create_memory_file();
            if (!bytes.empty()) file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
            // Going through the stream writer applies the same size limit as for other streams, so
            // short content still ends up as 0x text and needs no parameter.
            return writeBinaryStream(statement, file.get());
        }
    }
    // A value of any other type has no literal: nothing is written.
}

void ValueLiteralCodec::writeReference(LiteralTextBuffer& statement, const TableRecordRef& ref) {
    statement.append(ref.toText());
}

void ValueLiteralCodec::writeBinaryStream(LiteralTextBuffer& statement, core::IFile* file) {
    if (file == nullptr) throw DataBaseException(db_error_internal, u"A binary literal has no stream");
    const uint64_t size = file->seek(0, core::seek_end);
    // The limit itself is still inline: 2048 bytes become 4098 units of text, and 2049 bytes
    // become a parameter.
    if (size <= max_inline_binary) {
        const std::vector<uint8_t> bytes = read_whole(file);
        append_binary_literal(statement, bytes.data(), bytes.size());
        return;
    }
    StatementParameter parameter;
    parameter.kind = StatementParameter::stream;
    // The size check has left this file at its end. save copes with that because read_whole
    // rewinds before reading.
    parameter.file = core::InterfacePtr<core::IFile>(file);
    add_parameter(statement, std::move(parameter));
}

void ValueLiteralCodec::writeBinary(LiteralTextBuffer& statement, const uint8_t* data, uint32_t length) {
    // Null with length 0 is accepted and written as an empty binary literal.
    if (data == nullptr && length != 0)
        throw DataBaseException(db_error_internal, u"A binary literal has a length but no bytes");
    if (length <= max_inline_binary) {
        append_binary_literal(statement, data, length);
        return;
    }
    // The parameter refers to the caller's bytes, which the caller keeps while the statement is used.
    StatementParameter parameter;
    parameter.kind = StatementParameter::memory;
    parameter.data = data;
    parameter.length = length;
    add_parameter(statement, std::move(parameter));
}

void ValueLiteralCodec::writeDate(LiteralTextBuffer& statement, const core::Date& date) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    date.split(year, month, day, hour, minute, second);
    std::string text = "DATETIME(" + std::to_string(year) + "," + std::to_string(month) + "," + std::to_string(day);
    // One non-zero part brings in all three, since the arguments are positional: seven seconds
    // past midnight adds ",0,0,7", while midnight itself leaves just the date, as in
    // DATETIME(2024,3,5). Numbers are not padded with zeros.
    if (hour != 0 || minute != 0 || second != 0)
        text += "," + std::to_string(hour) + "," + std::to_string(minute) + "," + std::to_string(second);
    append_ascii(statement, text + ")");
}

void ValueLiteralCodec::writeStringN(LiteralTextBuffer& statement, const char16_t* chars, int length) {
    // Must come before the cast to size_t below, which would turn -1 into a huge length.
    if (length < 0)
        throw DataBaseException(db_error_internal, u"A string literal cannot have the negative length " +
                                                       core::ascii_to_wide(std::to_string(length)));
    // Null with length 0 passes and gives an empty quoted string.
    if (chars == nullptr && length != 0)
        throw DataBaseException(db_error_internal, u"A string literal has a length but no characters");
    append_quoted(statement, chars, static_cast<size_t>(length));
}

void ValueLiteralCodec::writeString(LiteralTextBuffer& statement, const char16_t* chars) {
    if (chars == nullptr) throw DataBaseException(db_error_internal, u"A string literal has no characters");
    // The length is found by searching for the terminating zero, so the text ends at the first
    // zero unit. writeStringN takes an explicit length and keeps such units.
    const core::wstring_view text(chars);
    append_quoted(statement, text.data(), text.size());
}

void ValueLiteralCodec::writeNumeric(LiteralTextBuffer& statement, const core::Numeric& value) {
    statement.append(value.toString());
}

void ValueLiteralCodec::writeUInt64(LiteralTextBuffer& statement, uint64_t value) {
    append_ascii(statement, std::to_string(value));
}

void ValueLiteralCodec::writeInt64(LiteralTextBuffer& statement, int64_t value) {
    append_ascii(statement, std::to_string(value));
}

void ValueLiteralCodec::writeUInt32(LiteralTextBuffer& statement, uint32_t value) {
    append_ascii(statement, std::to_string(value));
}

void ValueLiteralCodec::writeInt32(LiteralTextBuffer& statement, int32_t value) {
    append_ascii(statement, std::to_string(value));
}

void ValueLiteralCodec::writeBoolean(LiteralTextBuffer& statement, bool value) {
    statement.append(value ? u"TRUE" : u"FALSE");
}

// The stream receives the text, the parameter count, and then a name and a 0 or 1 flag for each
// parameter. Contents go into separate binary objects, created in the order of the flags that are
// 1.
void ValueLiteralCodec::save(const LiteralTextBuffer& statement, core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.put(statement.str());
    out.put(static_cast<unsigned>(statement.parameters.size()));
    for (const auto& [name, parameter] : statement.parameters) {
        out.put(name);
        const StatementParameterBytes memory = statement_parameter_bytes(parameter);
        const bool hasContent =
            parameter.kind == StatementParameter::memory ? memory.present : parameter.file != nullptr;
        out.put(hasContent ? 1 : 0);
        // No binary object is created for a flag of 0, and load asks for none, which keeps the
        // later contents matched to their names.
        if (!hasContent) continue;
        core::InterfacePtr<core::IFile> target = storage->newBinaryObject();
        if (parameter.kind == StatementParameter::memory) {
            // A parameter that is present but empty still has its binary object, created above and
            // left without bytes, because its flag is 1.
            if (memory.size != 0) target->write(memory.data, static_cast<uint32_t>(memory.size));
            continue;
        }
        const std::vector<uint8_t> bytes = read_whole(parameter.file.get());
        if (!bytes.empty()) target->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
}

void ValueLiteralCodec::load(LiteralTextBuffer& statement, core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    const core::wstring text = in.getString();
    const unsigned count = in.getUnsigned();
    // Everything is read into a separate buffer, so an exception part way leaves the caller's
    // statement as it was.
    LiteralTextBuffer loaded;
    if (!text.empty()) loaded.append(text);
    // The final assignment replaces the whole buffer, so the statement's cache has to be carried
    // over first.
    loaded.cache = statement.cache;
    for (unsigned i = 0; i < count; ++i) {
        core::wstring name = in.getString();
        const int hasContent = in.getInt();
        StatementParameter parameter;
        if (hasContent == 0) {
            // A stream without a file stands for missing content; saving it again writes the flag
            // 0 once more.
            parameter.kind = StatementParameter::stream;
        } else {
            core::InterfacePtr<core::IFile> source = storage->nextBinaryObject();
            try {
                // The parameter owns these bytes through the shared pointer, unlike one made by
                // writeBinary, which points at the caller's memory.
                parameter.bytes = std::make_shared<const std::vector<uint8_t>>(read_sized(source.get()));
                parameter.kind = StatementParameter::memory;
            } catch (const std::bad_alloc&) {
                parameter.bytes = nullptr;
                parameter.kind = StatementParameter::stream;
                // A std::bad_alloc thrown here is outside the try block, so it leaves load and
                // reaches the caller.
                parameter.file = copy_to_temp_file(source.get());
            }
        }
        loaded.parameters[std::move(name)] = std::move(parameter);
    }
    statement = std::move(loaded);
}

ParameterBufferAllocator set_parameter_buffer_allocator(ParameterBufferAllocator allocator) {
    // The exchange swaps and answers in one atomic step, so a caller can later put back exactly
    // the allocator it displaced.
    return buffer_allocator.exchange(allocator != nullptr ? allocator : &allocate_buffer);
}

}  // namespace korvane
