// k5boot: starts the process, loads the module with dlopen as the platform's host does, registers
// its classes (SCOM_Main mode 0), lists what the process knows, and revokes them again (mode 1).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/core/guid_text.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"

namespace {

void list_classes(const core::SCOM_Process& process, const std::vector<core::GUID>& classes,
                  const char* title) {
    std::printf("%s: %zu classes\n", title, classes.size());
    for (const core::GUID& id : classes) {
        std::string line = "  " + core::to_utf8(core::to_string(id));
        for (const core::wstring& name : process.classNames(id)) line += "  " + core::to_utf8(name);
        std::printf("%s\n", line.c_str());
    }
}

// The classes registered now that were not registered before.
std::vector<core::GUID> added_since(const core::SCOM_Process& process,
                                    const std::vector<core::GUID>& before) {
    std::vector<core::GUID> added;
    for (const core::GUID& id : process.registeredClasses())
        if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
    return added;
}

int run(const std::string& modulePath) {
    auto process = host::start_process();
    auto platform = process->registeredClasses();
    list_classes(*process, platform, "platform");
    {
        host::ModuleLibrary module(modulePath);
        std::printf("module %s loaded\n", module.path().c_str());
        module.callMain(process.get(), 0);
        list_classes(*process, added_since(*process, platform), "module, after SCOM_Main(0)");
        module.callMain(process.get(), 1);
        list_classes(*process, added_since(*process, platform), "module, after SCOM_Main(1)");
    }
    host::stop_process(*process);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : host::default_module_path();
    try {
        return run(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "k5boot: %s\n", e.what());
        return 1;
    }
}
