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

// Makes the buffer that `load` reads a parameter's bytes into (of the size given); it throws
// std::bad_alloc when memory for them cannot be had, and the bytes then go to a temporary file.
// Replaceable so that a test can make memory run out; null puts the plain one back. Answers the
// one in place before.
using ParameterBufferAllocator = std::vector<uint8_t> (*)(size_t size);
ParameterBufferAllocator set_parameter_buffer_allocator(ParameterBufferAllocator allocator);

// A fresh parameter name: "P" and the 16 bytes of a new UUID as 32 upper-case hexadecimal digits.
core::wstring new_parameter_name();

}  // namespace korvane
