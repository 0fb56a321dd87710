// Creating the process, and loading the module as the platform's host does (dlopen + SCOM_Main).
#include "platform/host/process_bootstrap.h"

#include <dlfcn.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <vector>

#include "platform/host/message_table.h"
#include "platform/host/platform_classes.h"

namespace host {

bool keep_freed_heap_memory() {
#if defined(__GLIBC__)
    // Fixed thresholds also end the C library's own adjustment of them, which raises both only
    // once a mapped block was freed.
    const bool mapped = mallopt(M_MMAP_THRESHOLD, static_cast<int>(heap_policy.mapThreshold)) == 1;
    const bool trimmed = mallopt(M_TRIM_THRESHOLD, static_cast<int>(heap_policy.trimThreshold)) == 1;
    return mapped && trimmed;
#else
    return false;
#endif
}

core::InterfacePtr<core::SCOM_Process> start_process() {
    keep_freed_heap_memory();
    core::InterfacePtr<core::SCOM_Process> process = core::SCOM_Process::create();
    // The module holds no message texts: they come from the host's table, chosen by the process language.
    install_message_table();
    register_platform_classes(*process);
    core::set_current_process(process.get());
    return process;
}

void stop_process(core::SCOM_Process& process) {
    process.releaseServices();
    if (core::current_process() == &process) core::set_current_process(nullptr);
}

std::string default_module_path() {
    std::vector<char> buffer(4096);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    std::string exe = length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : "";
    return exe.substr(0, exe.find_last_of('/') + 1) + "libkorvane.so";
}

ModuleLibrary::ModuleLibrary(const std::string& path) : path_(path) {
    // dlopen reads an empty name as the running program itself, which is not a module.
    if (path.empty()) throw core::Exception(u"cannot load the module: no file name given");
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw core::Exception(core::from_utf8("cannot load the module: " + std::string(dlerror())));
    main_ = reinterpret_cast<core::SCOM_MainFunction>(dlsym(handle_, core::scom_main_symbol));
    if (main_ == nullptr) {
        dlclose(handle_);
        throw core::Exception(core::from_utf8("the module " + path + " exports no SCOM_Main"));
    }
}

ModuleLibrary::~ModuleLibrary() { dlclose(handle_); }

void ModuleLibrary::callMain(core::SCOM_Process* process, int32_t mode) const { main_(process, mode); }

}  // namespace host
