// A code lock of the object manager.
#include "dataaccess/managed_code_lock.h"

#include "dataaccess/object_manager.h"

namespace korvane {

ManagedCodeLock::~ManagedCodeLock() {
    if (manager_ != nullptr) manager_->releaseCodeLock(this);
}

}  // namespace korvane
