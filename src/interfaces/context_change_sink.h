// The outgoing interface through which script-object definitions tell their listeners that a child
// context, or the whole definition, changed.
#pragma once

#include <cstdint>

#include "platform/core/composite_id.h"
#include "platform/core/unknown.h"

namespace korvane {

class IContextChangeSink : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{14A8665C-C007-4BE8-BA7D-FF3BAB6FD300}");
    // slot 3: change 0 and 1 name one child context by its id (added, removed); change 2 with the id
    // -1 says that the whole definition changed.
    virtual void childContextChanged(const core::CompositeID& id, int32_t change) = 0;
};

}  // namespace korvane
