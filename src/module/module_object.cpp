// The module object, and its start and stop with the library's load and unload.
#include "module/module_object.h"

namespace korvane {

namespace {

constinit core::SCOM_Module g_module;

// Stands for the loader callback: start once the library's initialisers have built the list,
// stop (revoking anything still registered) when the library is unloaded.
struct ModuleLifetime {
    ModuleLifetime() { g_module.initialize(); }
    ~ModuleLifetime() { g_module.cleanup(); }
};

ModuleLifetime g_lifetime;

}  // namespace

core::SCOM_Module& module_object() { return g_module; }

}  // namespace korvane
