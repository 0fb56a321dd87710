// korvane::ValueLiteralCodec: the value-literal text codec component (no state between calls).
#pragma once

#include "interfaces/value_literal_codec.h"
#include "platform/core/object.h"

namespace korvane {

class ValueLiteralCodec : public core::Implements<IValueLiteralCodec> {
  public:
    void appendNull(LiteralTextBuffer& statement) override;
    void appendUndefined(LiteralTextBuffer& statement) override;
    void appendLiteral(LiteralTextBuffer& statement, const core::Value& value) override;
    void appendRefLiteral(LiteralTextBuffer& statement, const TableRecordRef& ref) override;
    void appendBinaryStream(LiteralTextBuffer& statement, core::IFile* file) override;
    void appendBinary(LiteralTextBuffer& statement, const uint8_t* data, uint32_t length) override;
    void appendDate(LiteralTextBuffer& statement, const core::Date& date) override;
    void appendStringLiteral(LiteralTextBuffer& statement, const char16_t* chars, size_t length) override;
    void appendStringLiteralZ(LiteralTextBuffer& statement, const char16_t* chars) override;
    void appendNumeric(LiteralTextBuffer& statement, const core::Numeric& value) override;
    void appendUInt64(LiteralTextBuffer& statement, uint64_t value) override;
    void appendInt64(LiteralTextBuffer& statement, int64_t value) override;
    void appendUInt32(LiteralTextBuffer& statement, uint32_t value) override;
    void appendInt32(LiteralTextBuffer& statement, int32_t value) override;
    void appendBoolLiteral(LiteralTextBuffer& statement, bool value) override;
    void save(const LiteralTextBuffer& statement, core::IOutPersistenceStorage* storage) override;
    void load(LiteralTextBuffer& statement, core::IInPersistenceStorage* storage) override;
};

// A fresh parameter name: "P" and the 16 bytes of a new UUID as 32 upper-case hexadecimal digits.
core::wstring new_parameter_name();

}  // namespace korvane
