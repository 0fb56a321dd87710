// The host's start: the process object, the platform classes, and the module loaded with dlopen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/exception.h"
#include "platform/core/scom_module.h"
#include "platform/core/scom_process.h"

namespace host {

// A new process object, made current, with the platform classes registered.
core::InterfacePtr<core::SCOM_Process> start_process();
// Releases the process's services and makes no process current.
void stop_process(core::SCOM_Process& process);

// The module file beside the running program: <directory of the executable>/libkorvane.so.
std::string default_module_path();

// A module library loaded with dlopen; unloaded when the object goes. Loading failures raise
// core::Exception with the loader's text.
class ModuleLibrary {
public:
    explicit ModuleLibrary(const std::string& path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // Calls the module's SCOM_Main; its exceptions reach the caller.
    void callMain(core::SCOM_Process* process, int32_t mode) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    void* handle_ = nullptr;
    core::SCOM_MainFunction main_ = nullptr;
};

}  // namespace host
