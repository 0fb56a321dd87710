// Literal values for record fields: the probe component of each literal searched in the field's
// type, then the value stored or the literal refused.
#include "database/parser/field_literal_store.h"

#include "database/parser/token.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "schema/db_error_raise.h"
#include "stmtmodel/field_types.h"

namespace korvane {

namespace {
constexpr int32_t msg_literal_not_accepted = 252;
constexpr int32_t msg_not_null = 307;
constexpr int32_t msg_literal_table_unknown = 329;

// Only the kind and, for strings and binary values, the length vary here. Scale, names and
// reference kind stay neutral, so a reference literal, which must name its table, cannot use this
// probe and builds its own.
SqlTypeComponent literal_probe(int32_t kind, int32_t length = 0) {
    return SqlTypeComponent(kind, length, 0, false, 0, {}, ref_kind_none);
}

// The result stays within 0 to 15 for any character, so two of them combined as high * 16 + low
// fit in one byte.
int hex_value_or_zero(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return 0;
}

// A value's length as a probe takes it (lengths past the largest probe count as the largest).
int32_t probe_length(uint64_t length) { return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(length); }

// findTypeComponent gives an index into the field's type, and an index at or past the end means
// that no component matches.
bool accepts(const IDBField& field, const SqlTypeComponent& c) {
    return findTypeComponent(field.type(), c) < field.type().size();
}

// Raises message 252 and does not return, so the callers can go straight on to the store without
// an else branch.
[[noreturn]] void refuse_literal(const IDBField& field, const core::wstring& text, IStatementPosition* position) {
    raise_db_error_fmt(position, msg_literal_not_accepted, field.name(), text);
}
}  // namespace

// Each kind is checked before its put call, so a refused literal leaves the writer untouched. The
// lexer is const here: moving past the literal is left to the caller.
void storeLiteralValue(const SqlLexer& lexer, const IDBField& field, IRecordWriter& out, bool negate,
                       const IDBSchema* schema, IStatementPosition* position) {
    const core::wstring& text = lexer.tokenText();
    switch (lexer.token()) {
        case tok_null:
            // NULL is judged by the field's nullable flag alone; its type components are not
            // searched.
            if (!field.nullable()) raise_db_error1(position, msg_not_null, field.name());
            out.putNull();
            return;
        case tok_true:
        case tok_false:
            if (!accepts(field, literal_probe(sql_boolean))) refuse_literal(field, text, position);
            out.putBoolean(lexer.token() == tok_true);
            return;
        case tok_undefined:
            if (!accepts(field, literal_probe(sql_undefined))) refuse_literal(field, u"\"" + text + u"\"", position);
            out.putUndefined();
            return;
        case tok_string:
            if (!accepts(field, literal_probe(sql_string, static_cast<int32_t>(text.size()))))
                refuse_literal(field, u"\"" + text + u"\"", position);
            out.putString(text);
            return;
        case tok_number: {
            if (!accepts(field, literal_probe(sql_numeric))) refuse_literal(field, text, position);
            // The sign is not part of the token text. It arrives as the negate flag and is applied
            // after the conversion.
            core::Numeric value = core::Numeric::fromString(text);
            out.putNumeric(negate ? -value : value);
            return;
        }
        case tok_binary: {
            // The digits start after a two-character prefix. A text of 6 characters has 4 digits
            // and so gives 2 bytes; the size test keeps the unsigned subtraction from wrapping on
            // a shorter text.
            const size_t digits = text.size() >= 2 ? text.size() - 2 : 0;
            if (!accepts(field, literal_probe(sql_binary, static_cast<int32_t>(digits / 2))))
                refuse_literal(field, text, position);
            std::vector<uint8_t> bytes(digits / 2);
            // Byte i is built from characters 2 + 2i and 3 + 2i, the high half first: the digits
            // 1F give 1 * 16 + 15 = 31.
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] =
                    static_cast<uint8_t>(hex_value_or_zero(text[2 + 2 * i]) * 16 + hex_value_or_zero(text[3 + 2 * i]));
            out.putBinary(bytes);
            return;
        }
        case tok_datetime:
            if (!accepts(field, literal_probe(sql_datetime))) refuse_literal(field, text, position);
            out.putDateTime(core::Date::fromString(text));
            return;
        case tok_reference: {
            const uint32_t number = lexer.referenceTable();
            // Without a schema no table can be found, so the reference ends in message 329 just as
            // an unknown number does.
            const IDBTable* table = schema != nullptr ? schema->tableByNumber(static_cast<int32_t>(number)) : nullptr;
            if (table == nullptr) raise_db_error1(position, msg_literal_table_unknown, text);
            // The probe carries the table's name, which is why the table has to be resolved before
            // the type can be checked.
            SqlTypeComponent reference(sql_ref, 0, 0, false, 0, table->name(), ref_table);
            if (!accepts(field, reference)) refuse_literal(field, text, position);
            out.putReference(TableRecordRef(number, lexer.referenceId()));
            return;
        }
        default: return;
    }
}

void storeParameterValue(const IDBField& field, IRecordWriter* out, const StatementParameter& parameter,
                         const core::wstring& tokenText, IStatementPosition* position) {
    const StatementParameterBytes memory = statement_parameter_bytes(parameter);
    // The length in memory does not describe a stream, so for a stream with a file the file's size
    // replaces it before the check.
    uint64_t length = memory.size;
    if (parameter.kind == StatementParameter::stream && parameter.file) length = parameter.file->size();
    if (!accepts(field, literal_probe(sql_binary, probe_length(length)))) refuse_literal(field, tokenText, position);
    // The check stands before this return, so a call without a writer raises the same message as
    // one that stores.
    if (out == nullptr) return;
    if (parameter.kind == StatementParameter::stream) {
        out->putStream(parameter.file.get());
        return;
    }
    // If no bytes are present, this reference is written as it was constructed, without a buffer.
    BinaryDataRef value;
    if (memory.present) {
        // The row keeps the bytes past the statement: a value of the caller's is copied for it.
        value.buffer = parameter.bytes
                           ? parameter.bytes
                           : std::make_shared<const std::vector<uint8_t>>(memory.data, memory.data + memory.size);
        // Pointer and size are taken from the buffer the reference holds, not from memory, so they
        // stay valid as long as that buffer does.
        value.data = value.buffer->data();
        value.size = static_cast<uint32_t>(value.buffer->size());
    }
    out->putBinaryData(value);
}

}  // namespace korvane
