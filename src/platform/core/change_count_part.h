// core::ChangeCountPart: the ICollectionChangeCount part of a collection.
#pragma once

#include <atomic>

#include "platform/core/collection_interfaces.h"

namespace core {

// List it in core::Implements<...>; the collection calls changed() on every change of its items
// (not of the items' values), so that iterators notice insertions, removals and moves.
class ChangeCountPart : public ICollectionChangeCount {
public:
    static constexpr GUID iid = ICollectionChangeCount::iid;
    uint64_t changeCount() override { return count_.load(std::memory_order_relaxed); }

protected:
    ~ChangeCountPart() = default;
    void changed() { count_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> count_{0};
};

}  // namespace core
