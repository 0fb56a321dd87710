// The second start-up routine, which belongs to the metadata registration.
#include "module/startup_routines.h"

namespace korvane {

// The metadata service and its class descriptors are not part of the module yet: until they are,
// there is nothing to register.
void register_metadata_classes() {}

}  // namespace korvane
