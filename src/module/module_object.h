// The module's one SCOM_Module: the class list of libkorvane.so.
#pragma once

#include "platform/core/scom_module.h"

namespace korvane {

// Usable from any static initialiser of the library: the object is constant-initialised.
core::SCOM_Module& module_object();

}  // namespace korvane
