// ICursorPosition: a saved position of a keyset cursor, the values of its keys with the result
// column and direction of each; KeySpec names one key of a cursor.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "interfaces/record_set.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace core {
class Date;
class Numeric;
}  // namespace core

namespace korvane {

// One key of a keyset cursor: a column of the statement's result and its direction.
struct KeySpec {
    int32_t column = 0;
    int32_t direction = 0;  // 0 ascending, 1 descending

    friend bool operator==(const KeySpec&, const KeySpec&) = default;
};

// Each add appends one value with its result column index and direction.
class ICursorPosition : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{B08BF296-8E90-492B-8AE3-6F27D5C7BCD4}");
    virtual const std::vector<KeySpec>& descriptors() const = 0;  // slot 3
    // The one-row record set of the values, moved onto its row (no added reference); null while
    // the position is empty.
    virtual IRecordReader* values() = 0;  // slot 4
    virtual void addFromReader(int32_t column, int32_t direction, IRecordReader* reader,
                               int32_t readerColumn) = 0;  // 5
    virtual void addReference(int32_t column, int32_t direction, const TableRecordRef& value) = 0;
    virtual void addBinary(int32_t column, int32_t direction,
                           std::span<const uint8_t> value) = 0;  // 7
    virtual void addDateTime(int32_t column, int32_t direction, const core::Date& value) = 0;
    virtual void addString(int32_t column, int32_t direction, core::wstring_view value) = 0;  // 9
    virtual void addNumeric(int32_t column, int32_t direction, const core::Numeric& value) = 0;
    virtual void addBoolean(int32_t column, int32_t direction, bool value) = 0;  // slot 11
    virtual void addNull(int32_t column, int32_t direction) = 0;                 // slot 12
    virtual void addUndefined(int32_t column, int32_t direction) = 0;            // slot 13
};

inline constexpr core::GUID CLSID_CursorPosition = core::make_guid("{F34FE490-53B5-405F-AA49-399936E0CD85}");

}  // namespace korvane
