// SCOM_Module: a loaded module's class list and its registration with the process.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/class_record.h"

namespace core {

class SCOM_Process;

// The entry a module exports with C linkage as "SCOM_Main": mode 0 registers, mode 1 revokes.
using SCOM_MainFunction = void (*)(SCOM_Process* process, int32_t mode);
inline constexpr const char* scom_main_symbol = "SCOM_Main";

// One per module, defined `constinit` so that static registrars of any file may use it before
// dynamic initialisation reaches it. The list only grows; records are static and never freed.
class SCOM_Module {
public:
    constexpr SCOM_Module() = default;
    SCOM_Module(const SCOM_Module&) = delete;
    SCOM_Module& operator=(const SCOM_Module&) = delete;
    ~SCOM_Module();

    // Load and unload of the library: start and stop notifications of every record. Cleanup also
    // revokes the classes from a process that still holds them, so no record outlives its code.
    void initialize();
    void cleanup();
    bool isInitialized() const { return initialized_; }

    // Registers every record with `process` in list order / revokes them. A null process does nothing.
    // A revoke leaves the instances of the module's services that exist to the process until it
    // releases its services (SCOM_Process::retireClassRecord): references to them may still be
    // held. Cleanup (the library going) releases them with the classes.
    void registerAll(SCOM_Process* process);
    void revokeAll(SCOM_Process* process);

    void append(SCOM_ClassRecord& record);
    const SCOM_ClassRecord* head() const { return head_; }
    std::vector<const SCOM_ClassRecord*> records() const;

    // Component objects alive in the process and locks taken through class objects: the module
    // may be unloaded when both are zero.
    int32_t livingObjects() const;
    bool canUnload() const;

private:
    void revokeRecords(SCOM_Process* process, bool releaseServices);

    SCOM_ClassRecord* head_ = nullptr;
    SCOM_ClassRecord* tail_ = nullptr;
    bool initialized_ = false;
    SCOM_Process* registeredWith_ = nullptr;  // counted while set
};

}  // namespace core
