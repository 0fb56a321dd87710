// The "k5srvr" scheme of the process (IDataFileStorageScheme), made and registered on first need.
#pragma once

#include "interfaces/data_file_storage_scheme.h"

namespace korvane {

// The scheme registered with the process's file system under "k5srvr", registered on first need.
core::InterfacePtr<IDataFileStorageScheme> data_file_storage_scheme();

}  // namespace korvane
