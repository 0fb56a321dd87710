// IValueLiteralCodec: the database component's writer of values as literals of engine SQL into a
// statement being built (LiteralTextBuffer, held by korvane::LiteralFormatter), and the saving and
// loading of such a statement with its binary parameters.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "interfaces/table_record_ref.h"
#include "platform/core/date.h"
#include "platform/core/file.h"
#include "platform/core/numeric.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wide_rope.h"

namespace korvane {

// A parameter of a statement: kind 0 bytes in memory, kind 1 a stream (both binary).
struct StatementParameter {
    enum Kind : int32_t { memory = 0, stream = 1 };
    int32_t kind = memory;
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // kind 0 owning its bytes; shared by copies
    core::InterfacePtr<core::IFile> file;               // kind 1; null when it has no content
    // Kind 0 without `bytes`: the caller's bytes, not copied (`writeBinary`); the caller keeps
    // them alive as long as the statement is used.
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

// The bytes of a memory value: its own, or the caller's it refers to (none: null and 0).
struct StatementParameterBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool present = false;
};
inline StatementParameterBytes statement_parameter_bytes(const StatementParameter& p) {
    if (p.kind != StatementParameter::memory) return {};
    if (p.bytes) return {p.bytes->data(), p.bytes->size(), true};
    if (p.data != nullptr) return {p.data, p.length, true};
    return {};
}

// The length of a parameter's value in bytes (0 for any other kind).
inline int64_t statement_parameter_length(const StatementParameter& p) {
    if (p.kind == StatementParameter::memory) return static_cast<int64_t>(statement_parameter_bytes(p).size);
    if (p.kind == StatementParameter::stream && p.file) return static_cast<int64_t>(p.file->size());
    return 0;
}

// The statement text (no rope at all until something is appended), its named binary parameters
// ("P" + 32 hexadecimal digits; the text refers to one as "@" and the name), and a cache the
// codec's users may fill.
struct LiteralTextBuffer {
    std::shared_ptr<core::WideRope> text;
    std::map<core::wstring, StatementParameter> parameters;
    std::unordered_map<core::wstring, core::wstring> cache;

    void append(core::wstring_view piece) {
        if (!text) text = std::make_shared<core::WideRope>();
        text->append(piece);
    }
    core::wstring str() const { return text ? text->str() : core::wstring(); }
};

// Binary values longer than this become parameters instead of literals.
inline constexpr uint32_t max_inline_binary = 2048;

inline constexpr core::GUID CLSID_ValueLiteralCodec = core::make_guid("{271FAD7D-D939-4D9E-BC13-33F90A146D86}");

class IValueLiteralCodec : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{7AFDBCF2-FBE9-4FDD-AD45-FFEAF2BBF7BA}");
    virtual void writeNull(LiteralTextBuffer& buffer) = 0;       // slot 3: NULL
    virtual void writeUndefined(LiteralTextBuffer& buffer) = 0;  // slot 4: UNDEFINED
    // By the value's type; a value of a type that has no literal writes nothing.
    virtual void writeValue(LiteralTextBuffer& buffer, const core::Value& value) = 0;       // 5
    virtual void writeReference(LiteralTextBuffer& buffer, const TableRecordRef& ref) = 0;  // 6
    virtual void writeBinaryStream(LiteralTextBuffer& buffer, core::IFile* file) = 0;       // 7
    virtual void writeBinary(LiteralTextBuffer& buffer, const uint8_t* data,
                             uint32_t length) = 0;                                  // 8
    virtual void writeDate(LiteralTextBuffer& buffer, const core::Date& date) = 0;  // 9
    // A string literal: a double quote, the text with every double quote doubled, a double quote.
    // writeStringN writes exactly `length` UTF-16 units (a zero unit among them too) and refuses a
    // negative length with a DataBaseException; writeString the zero-terminated text.
    virtual void writeStringN(LiteralTextBuffer& buffer, const char16_t* text, int length) = 0;  // 10
    virtual void writeString(LiteralTextBuffer& buffer, const char16_t* text) = 0;               // 11
    virtual void writeNumeric(LiteralTextBuffer& buffer, const core::Numeric& value) = 0;        // 12
    virtual void writeUInt64(LiteralTextBuffer& buffer, uint64_t value) = 0;                     // 13
    virtual void writeInt64(LiteralTextBuffer& buffer, int64_t value) = 0;                       // 14
    virtual void writeUInt32(LiteralTextBuffer& buffer, uint32_t value) = 0;                     // 15
    virtual void writeInt32(LiteralTextBuffer& buffer, int32_t value) = 0;                       // 16
    virtual void writeBoolean(LiteralTextBuffer& buffer, bool value) = 0;                        // 17
    virtual void save(const LiteralTextBuffer& buffer,
                      core::IOutPersistenceStorage* storage) = 0;                            // 18
    virtual void load(LiteralTextBuffer& buffer, core::IInPersistenceStorage* storage) = 0;  // 19
};

}  // namespace korvane
