// korvane::CursorPosition: a keyset cursor's position as a small object, the key values of one row
// with the result column index and direction of each, kept in a one-row record set.
#pragma once

#include <functional>

#include "interfaces/cursor_position.h"
#include "platform/core/object.h"

namespace korvane {

class RecordBuffer;

class CursorPosition : public core::Implements<ICursorPosition> {
public:
    CursorPosition();
    ~CursorPosition() override;

    const std::vector<KeySpec>& descriptors() const override { return descriptors_; }
    IRecordReader* values() override;
    void addFromReader(int32_t column, int32_t direction, IRecordReader* reader, int32_t readerColumn) override;
    void addReference(int32_t column, int32_t direction, const TableRecordRef& value) override;
    void addBinary(int32_t column, int32_t direction, std::span<const uint8_t> value) override;
    void addDateTime(int32_t column, int32_t direction, const core::Date& value) override;
    void addString(int32_t column, int32_t direction, core::wstring_view value) override;
    void addNumeric(int32_t column, int32_t direction, const core::Numeric& value) override;
    void addBoolean(int32_t column, int32_t direction, bool value) override;
    void addNull(int32_t column, int32_t direction) override;
    void addUndefined(int32_t column, int32_t direction) override;

private:
    // A new record set with the values held so far and one more, written by `put`.
    void add(int32_t column, int32_t direction, const std::function<void(IRecordWriter&)>& put);

    std::vector<KeySpec> descriptors_;
    core::InterfacePtr<RecordBuffer> values_;
};

}  // namespace korvane
