// k5boot: starts the process, loads the module with dlopen as the platform's host does, registers
// its classes (SCOM_Main mode 0), lists what the process knows, and revokes them again (mode 1).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"

namespace {

std::string guid_text(const core::GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

void list_classes(const core::SCOM_Process& process, const std::vector<core::GUID>& classes,
                  const char* title) {
    std::printf("%s: %zu classes\n", title, classes.size());
    for (const core::GUID& id : classes) {
        std::string line = "  " + guid_text(id);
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
