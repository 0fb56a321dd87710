// The global context: the script object whose properties and methods scripts reach without naming
// an object (transactions, messages, log events, roles and rights, the exclusive mode, reference
// search and deletion, value serialization, metadata and the system enumerations).
#pragma once

#include "platform/core/guid.h"

namespace korvane {

// The script object (IContext, host::IGlobalContextInit; in the global-context category) and its
// definition (the names, counts, defaults and types), each created by class id.
inline constexpr core::GUID CLSID_GlobalContext = core::make_guid("{4A993AB7-2F75-43CF-B34A-0AD9FFAEE7E3}");
inline constexpr core::GUID CLSID_GlobalContextDefinition = core::make_guid("{66A2FD82-12B0-4A2A-B9EF-E3CCFDC7DADD}");

// The message ids the global context raises.
enum GlobalContextMessage : unsigned {
    gc_message_no_exclusive_mode = 7,  // deletion with checking outside the exclusive mode
    gc_message_unknown_right = 21,     // followed directly by the name
    gc_message_no_transaction = 417,   // commit or rollback without an open transaction
    gc_message_no_exclusive_right = 418,
    gc_message_value_not_read = 560,
    gc_message_transaction_rolled_back = 740,  // the outermost commit was refused and rolled back
};

}  // namespace korvane
