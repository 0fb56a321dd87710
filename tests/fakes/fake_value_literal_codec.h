// A fake of the database component's value-literal codec: numbers as their text, strings quoted
// with doubled quotes, booleans TRUE/FALSE, anything else NULL; every call is counted.
#pragma once

#include "interfaces/value_literal_codec.h"
#include "platform/core/object.h"

namespace fakes {

class FakeValueLiteralCodec final : public core::Implements<korvane::IValueLiteralCodec> {
public:
    void appendNull(korvane::LiteralTextBuffer& buffer) override { buffer.append(u"NULL"); }
    void appendUndefined(korvane::LiteralTextBuffer& buffer) override { buffer.append(u"UNDEFINED"); }
    void appendLiteral(korvane::LiteralTextBuffer& buffer, const core::Value& value) override {
        ++calls;
        if (value.isString()) {
            const core::wstring s = *value.getString();
            appendStringLiteral(buffer, s.data(), s.size());
        } else if (value.isNumber()) {
            buffer.append(value.toText());
        } else if (value.isBoolean()) {
            appendBoolLiteral(buffer, *value.getBoolean());
        } else {
            buffer.append(u"NULL");
        }
    }
    void appendRefLiteral(korvane::LiteralTextBuffer& buffer, const korvane::TableRecordRef&) override {
        ++calls;
        buffer.append(u"REF");
    }
    void appendBinaryStream(korvane::LiteralTextBuffer&, core::IFile*) override {}
    void appendBinary(korvane::LiteralTextBuffer&, const uint8_t*, uint32_t) override {}
    void appendDate(korvane::LiteralTextBuffer&, const core::Date&) override {}
    void appendStringLiteral(korvane::LiteralTextBuffer& buffer, const char16_t* text, size_t length) override {
        ++calls;
        core::wstring out = u"\"";
        for (size_t i = 0; i < length; ++i) {
            if (text[i] == u'"') out += u'"';
            out += text[i];
        }
        buffer.append(out + u"\"");
    }
    void appendStringLiteralZ(korvane::LiteralTextBuffer& buffer, const char16_t* text) override {
        appendStringLiteral(buffer, text, std::char_traits<char16_t>::length(text));
    }
    void appendNumeric(korvane::LiteralTextBuffer& buffer, const core::Numeric& value) override {
        buffer.append(value.toString());
    }
    void appendUInt64(korvane::LiteralTextBuffer&, uint64_t) override {}
    void appendInt64(korvane::LiteralTextBuffer&, int64_t) override {}
    void appendUInt32(korvane::LiteralTextBuffer&, uint32_t) override {}
    void appendInt32(korvane::LiteralTextBuffer&, int32_t) override {}
    void appendBoolLiteral(korvane::LiteralTextBuffer& buffer, bool value) override {
        ++calls;
        buffer.append(value ? u"TRUE" : u"FALSE");
    }

    void save(const korvane::LiteralTextBuffer&, core::IOutPersistenceStorage*) override {}
    void load(korvane::LiteralTextBuffer&, core::IInPersistenceStorage*) override {}

    int calls = 0;
};

}  // namespace fakes
