// core::CompositeID: an object id that is either a small integer or a GUID.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/core/guid.h"

namespace core {

class ListInStream;
class ListOutStream;

// Integers name fixed things (-1 "none", -2, property numbers, part numbers); GUIDs name metadata
// objects. The empty id is the integer 0; a null GUID is the empty id too, so there is one empty id.
class CompositeID {
public:
    CompositeID() = default;
    CompositeID(int32_t number) : number_(number) {}
    CompositeID(const GUID& id) : isGuid_(!is_null(id)), guid_(id) {}

    bool isEmpty() const { return !isGuid_ && number_ == 0; }
    bool isGuid() const { return isGuid_; }
    bool isNumber() const { return !isGuid_; }
    // The number (0 for a GUID id) and the GUID (null for a number id).
    int32_t number() const { return isGuid_ ? 0 : number_; }
    const GUID& guid() const { return isGuid_ ? guid_ : null_guid; }

    friend bool operator==(const CompositeID& a, const CompositeID& b) {
        return a.isGuid_ == b.isGuid_ && (a.isGuid_ ? a.guid_ == b.guid_ : a.number_ == b.number_);
    }
    // Numbers before GUIDs; numbers by value, GUIDs by field order.
    friend bool operator<(const CompositeID& a, const CompositeID& b);
    size_t hash() const;

    // One item: the integer, or the GUID in the stream's GUID text.
    void serialize(ListOutStream& out) const;
    // Raises ListStreamException when the next item is neither an integer nor a GUID.
    void deserialize(ListInStream& in);

private:
    bool isGuid_ = false;
    int32_t number_ = 0;
    GUID guid_;
};

}  // namespace core

template <>
struct std::hash<core::CompositeID> {
    size_t operator()(const core::CompositeID& id) const noexcept { return id.hash(); }
};
