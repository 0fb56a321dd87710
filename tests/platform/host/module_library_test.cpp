// The module, once loaded, stays loaded for the life of the process: what it gave the process (its
// exception kinds, the class records it registered, an error a caller still holds, objects the
// platform keeps) must not point into code that a close unmapped.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "platform/core/exception.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"

namespace {

TEST(ModuleLibraryTest, TheModuleStaysLoadedAfterItsLibraryIsClosed) {
    auto process = host::start_process();
    {
        host::ModuleLibrary module(KORVANE_MODULE_PATH);
        module.callMain(process.get(), 0);
        process->releaseServices();
        module.callMain(process.get(), 1);
    }
    void* still = dlopen(KORVANE_MODULE_PATH, RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr) << "the module was unmapped when its library was closed";
    if (still != nullptr) dlclose(still);
    host::stop_process(*process);
}

}  // namespace
