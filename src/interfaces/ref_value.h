// IRefValue: a reference value, a script value that refers to one stored record (made by the
// reference class of its table's class; nothing is loaded).
#pragma once

#include "interfaces/table_record_ref.h"
#include "platform/core/unknown.h"

namespace korvane {

class IRefValue : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A8980ABB-1C1C-4114-8E10-A3225DAA5FF8}");
    virtual void setReference(const TableRecordRef& ref) = 0;  // slot 3
    virtual void reservedSlot4() = 0;                          // slot 4: the reference values' own
    virtual TableRecordRef reference() = 0;                    // slot 5
};

// The name the object manager's callers use.
using IStoredObjectRef = IRefValue;

}  // namespace korvane
