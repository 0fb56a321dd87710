// The part of definitions without child contexts.
#pragma once

#include "platform/core/child_contexts.h"

namespace core {

// A part for Implements<...>: a definition without child contexts (count 0, every id -1, no
// information).
class ChildContextsCore : public IChildContexts {
public:
    static constexpr GUID iid = IChildContexts::iid;
    int32_t count() override { return 0; }
    CompositeID childId(int32_t) override { return CompositeID(-1); }
    CompositeID noChildId() override { return CompositeID(-1); }
    bool childInfo(const CompositeID&, ContextValueInfo&) override { return false; }
};

}  // namespace core
