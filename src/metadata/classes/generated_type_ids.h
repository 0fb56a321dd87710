// The type ids that metadata objects generate (tabular parts and filters own four each) and their
// registration as type owners with the configuration root above the object.
#pragma once

#include "interfaces/md_object.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"

namespace korvane {

// The four type ids an object generates (null until made or read).
struct GeneratedTypeIds {
    core::GUID ids[4]{};

    // Fresh ids for positions [from, to), in order.
    void renew(int from = 0, int to = 4);
    // The ids of positions [from, to) written or read as GUID items.
    void write(core::ListOutStream& out, int from = 0, int to = 4) const;
    void read(core::ListInStream& in, int from = 0, int to = 4);
};

// Enters (or takes out) the provider's type ids at the configuration root above the object;
// nothing outside a configuration.
void register_type_owner(IMDObject* object, IMDTypeProvider* provider);
void unregister_type_owner(IMDObject* object, IMDTypeProvider* provider);

}  // namespace korvane
