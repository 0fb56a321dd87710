// Routines of the global context that other parts of the module call too.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/core/file_system.h"
#include "platform/core/guid.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace korvane {

class IMessageOutput;

// Whether a database error is meant for the script author: kinds 0, 1, 2, 5, 6 and 7 (callers
// turn those into ContextException with the detail text and let the others pass). A
// DataBaseException answers the same for its code (`isForScriptAuthor`).
bool is_context_error(int32_t kind);

// Empty or only white space.
bool is_blank(core::wstring_view text);

// The process's file system service (no reference of the caller's own; null without a process).
core::IFileSystem* current_file_system();

// The process's message-output service (no reference of the caller's own; null without one).
IMessageOutput* current_message_output();

// A new value of the type built from `data` by the metadata value factory (for a metadata
// enumeration `data` points at the 32-bit ordinal); Undefined when the type is unknown or the
// process has no value factory. Returns `out`.
core::Value& create_value_by_type_id(core::Value& out, const core::GUID& typeId, const void* data);

// One value of an enumeration registered with the metadata registry; shared by counting.
struct MDEnumValue {
    std::atomic<int32_t> refCount{0};
    int32_t ordinal = 0;
    core::wstring names[2];
    core::wstring presentation;

    void addRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the record at 0.
    void release();
};

// An enumeration registered with the metadata registry. Copies share the value records.
struct MDEnumInfo {
    std::atomic<int32_t> refCount{0};  // not copied
    core::GUID typeId;
    core::wstring names[2];
    core::wstring presentation;
    std::vector<MDEnumValue*> values;  // each holds one reference

    MDEnumInfo() = default;
    MDEnumInfo(const MDEnumInfo& other) { *this = other; }
    MDEnumInfo& operator=(const MDEnumInfo& other);
    ~MDEnumInfo();

    void addRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes a record made with new at 0.
    void release() {
        if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};

}  // namespace korvane
