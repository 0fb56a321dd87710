// IValueLiteralCodec: writes platform values as engine SQL literals into a statement being built
// (StatementText), and saves and loads such a statement with its binary parameters.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "dataaccess/table_record_ref.h"
#include "platform/core/date.h"
#include "platform/core/file.h"
#include "platform/core/numeric.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wide_rope.h"

namespace korvane {

// A binary parameter of a statement: kind 0 bytes held by the parameter, kind 1 a stream.
struct StatementParameter {
    enum Kind : int32_t { memory = 0, stream = 1 };
    int32_t kind = memory;
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // kind 0; shared by copies
    core::InterfacePtr<core::IFile> file;               // kind 1; null when it has no content
};

// A statement being composed: its text and its named parameters ("P" + 32 hexadecimal digits; the
// text refers to one as "@" and the name).
struct StatementText {
    core::WideRope text;
    std::map<core::wstring, StatementParameter> parameters;
};

// Binary values longer than this become parameters instead of literals.
inline constexpr uint32_t max_inline_binary = 2048;

class IValueLiteralCodec : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{7AFDBCF2-FBE9-4FDD-AD45-FFEAF2BBF7BA}");
    virtual void writeNull(StatementText& statement) = 0;                                  // 3
    virtual void writeUndefined(StatementText& statement) = 0;                             // 4
    // Raises DataBaseException 4 for a value of a type that has no literal.
    virtual void writeValue(StatementText& statement, const core::Value& value) = 0;       // 5
    virtual void writeReference(StatementText& statement, const TableRecordRef& ref) = 0;  // 6
    virtual void writeBinaryStream(StatementText& statement, core::IFile* file) = 0;       // 7
    virtual void writeBinary(StatementText& statement, const uint8_t* data,
                             uint32_t length) = 0;                                         // 8
    virtual void writeDate(StatementText& statement, const core::Date& date) = 0;          // 9
    virtual void writeStringN(StatementText& statement, const char16_t* chars,
                              int32_t length) = 0;                                         // 10
    virtual void writeString(StatementText& statement, const char16_t* chars) = 0;         // 11
    virtual void writeNumeric(StatementText& statement, const core::Numeric& value) = 0;   // 12
    virtual void writeUInt64(StatementText& statement, uint64_t value) = 0;                // 13
    virtual void writeInt64(StatementText& statement, int64_t value) = 0;                  // 14
    virtual void writeUInt32(StatementText& statement, uint32_t value) = 0;                // 15
    virtual void writeInt32(StatementText& statement, int32_t value) = 0;                  // 16
    virtual void writeBoolean(StatementText& statement, bool value) = 0;                   // 17
    virtual void save(const StatementText& statement, core::IOutPersistenceStorage* storage) = 0;
    virtual void load(StatementText& statement, core::IInPersistenceStorage* storage) = 0;  // 19
};

inline constexpr core::GUID CLSID_ValueLiteralCodec =
    core::make_guid("{271FAD7D-D939-4D9E-BC13-33F90A146D86}");

}  // namespace korvane
