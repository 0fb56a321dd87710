// IChangeSet: the records and tables that a unit of work added, changed or deleted.
#pragma once

#include <cstdint>
#include <set>

#include "interfaces/table_record_ref.h"
#include "platform/core/unknown.h"

namespace korvane {

class IChangeSet : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{1D6769AD-ABB4-45F5-96B5-3E150DB16D2C}");
    virtual void addAdded(const TableRecordRef& ref) = 0;         // slot 3
    virtual void addChanged(const TableRecordRef& ref) = 0;       // slot 4
    virtual void addDeleted(const TableRecordRef& ref) = 0;       // slot 5
    virtual void addTable(uint32_t tableNumber) = 0;              // slot 6
    virtual const std::set<TableRecordRef>& added() const = 0;    // slot 7
    virtual const std::set<TableRecordRef>& changed() const = 0;  // slot 8
    virtual const std::set<TableRecordRef>& deleted() const = 0;  // slot 9
    virtual const std::set<uint32_t>& tables() const = 0;         // slot 10
    virtual void clear() = 0;                                     // slot 11
    virtual bool isEmpty() const = 0;                             // slot 12
};

inline constexpr core::GUID CLSID_ChangeSet = core::make_guid("{E6BC053D-9C39-4E92-921E-D603D8092407}");

}  // namespace korvane
