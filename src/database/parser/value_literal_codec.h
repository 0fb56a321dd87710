// korvane::ValueLiteralCodec: the value-literal text codec component (no state between calls).
#pragma once

#include "interfaces/value_literal_codec.h"
#include "platform/core/object.h"

namespace korvane {

class ValueLiteralCodec : public core::Implements<IValueLiteralCodec> {
  public:
    void writeNull(LiteralTextBuffer& statement) override;
    void writeUndefined(LiteralTextBuffer& statement) override;
    void writeValue(LiteralTextBuffer& statement, const core::Value& value) override;
    void writeReference(LiteralTextBuffer& statement, const TableRecordRef& ref) override;
    void writeBinaryStream(LiteralTextBuffer& statement, core::IFile* file) override;
    void writeBinary(LiteralTextBuffer& statement, const uint8_t* data, uint32_t length) override;
    void writeDate(LiteralTextBuffer& statement, const core::Date& date) override;
    void writeStringN(LiteralTextBuffer& statement, const char16_t* chars, int length) override;
    void writeString(LiteralTextBuffer& statement, const char16_t* chars) override;
    void writeNumeric(LiteralTextBuffer& statement, const core::Numeric& value) override;
    void writeUInt64(LiteralTextBuffer& statement, uint64_t value) override;
    void writeInt64(LiteralTextBuffer& statement, int64_t value) override;
    void writeUInt32(LiteralTextBuffer& statement, uint32_t value) override;
    void writeInt32(LiteralTextBuffer& statement, int32_t value) override;
    void writeBoolean(LiteralTextBuffer& statement, bool value) override;
    void save(const LiteralTextBuffer& statement, core::IOutPersistenceStorage* storage) override;
    void load(LiteralTextBuffer& statement, core::IInPersistenceStorage* storage) override;
};

// A fresh parameter name: "P" and the 16 bytes of a new UUID as 32 upper-case hexadecimal digits.
core::wstring new_parameter_name();

}  // namespace korvane
