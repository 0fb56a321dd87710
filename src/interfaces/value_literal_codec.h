// IValueLiteralCodec: the database component's writer of values as literals of its statement
// dialect, and the text buffer it writes into (held by korvane::LiteralFormatter).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wide_rope.h"

namespace korvane {

class TableRecordRef;

// The statement text (no rope at all until something is appended) and a cache the codec may fill.
struct LiteralTextBuffer {
    std::shared_ptr<core::WideRope> text;
    std::unordered_map<core::wstring, core::wstring> cache;

    void append(core::wstring_view piece) {
        if (!text) text = std::make_shared<core::WideRope>();
        text->append(piece);
    }
};

inline constexpr core::GUID CLSID_ValueLiteralCodec = core::make_guid("{271FAD7D-D939-4D9E-BC13-33F90A146D86}");

class IValueLiteralCodec : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{7AFDBCF2-FBE9-4FDD-AD45-FFEAF2BBF7BA}");
    virtual void reserved3() = 0;                                                              // slot 3
    virtual void reserved4() = 0;                                                              // slot 4
    virtual void appendLiteral(LiteralTextBuffer& buffer, const core::Value& value) = 0;       // slot 5
    virtual void appendRefLiteral(LiteralTextBuffer& buffer, const TableRecordRef& ref) = 0;   // slot 6
    virtual void reserved7() = 0;                                                              // slot 7
    virtual void reserved8() = 0;                                                              // slot 8
    virtual void reserved9() = 0;                                                              // slot 9
    // A string literal: a double quote, the text with every double quote doubled, a double quote.
    virtual void appendStringLiteral(LiteralTextBuffer& buffer, const char16_t* text, size_t length) = 0;  // slot 10
    virtual void appendStringLiteralZ(LiteralTextBuffer& buffer, const char16_t* text) = 0;   // slot 11
    virtual void reserved12() = 0;                                                             // slot 12
    virtual void reserved13() = 0;                                                             // slot 13
    virtual void reserved14() = 0;                                                             // slot 14
    virtual void reserved15() = 0;                                                             // slot 15
    virtual void reserved16() = 0;                                                             // slot 16
    virtual void appendBoolLiteral(LiteralTextBuffer& buffer, bool value) = 0;                 // slot 17
};

}  // namespace korvane
