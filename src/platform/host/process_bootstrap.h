// The host's start: the process object, the platform classes, and the module loaded with dlopen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/exception.h"
#include "platform/core/scom_module.h"
#include "platform/core/scom_process.h"

namespace host {

// The C library heap's policy for the host's processes: freed memory stays in the heap for reuse
// instead of going back to the system after each large release (every page handed back is faulted
// in again by the next use, and a page fault is dear), within a bound.
struct HeapPolicy {
    // Blocks of at least this size are mapped on their own and given back when freed; smaller
    // ones come from the heap (the largest threshold the C library takes).
    size_t mapThreshold = size_t(32) << 20;
    // The free memory at the heap's top kept for reuse at most; past it the top goes back.
    size_t trimThreshold = size_t(256) << 20;
};
inline constexpr HeapPolicy heap_policy{};

// Sets `heap_policy` on the C library's heap; false where that heap is not in use (another C
// library, or a sanitizer's allocator), which then keeps its own policy. start_process calls it.
bool keep_freed_heap_memory();

// A new process object, made current, with the platform classes registered; the heap policy set.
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
