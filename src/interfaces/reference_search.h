// The reference search: a set of stored objects, the references to them found in the database,
// which of them can be deleted, their deletion, and the views of the set and of the references.
#pragma once

#include <cstdint>

#include "platform/core/data_source_interfaces.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace core {
class IValueArray;
class IValueTableBase;
}  // namespace core

namespace korvane {

inline constexpr core::GUID CLSID_ReferenceSearch = core::make_guid("{824848A0-09AE-4893-9A8C-A465AEF96751}");

// "Line" arguments are a data source with a bookmark of one of its lines; a line's value is that
// of its column 0.
class IReferenceSearch : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{5AFB8479-99E8-4FB2-A0D7-09D1F846A849}");
    virtual bool findMarkedForDeletion() = 0;                                    // 3
    virtual bool searchReferences(bool checkViewRight, bool resolveOwners) = 0;  // 4
    virtual void setResultMode(bool on) = 0;                                     // 5
    virtual void setViewFlags(bool showToDelete, bool showKept, bool showRefsFromKept,
                              bool showRefsFromDeleted) = 0;                                        // 6
    virtual void selectAll() = 0;                                                                   // 7
    virtual void deselectAll() = 0;                                                                 // 8
    virtual void setCurrentObject(core::IK5Bookmark* bookmark) = 0;                                 // 9
    virtual void setCurrentObjectByLine(core::IK5DataSource* source, core::IK5Bookmark* line) = 0;  // 10
    virtual core::InterfacePtr<core::IK5DataSource> getReferenceSource() = 0;                       // 11
    virtual core::InterfacePtr<core::IValue> objectRefValue(core::IK5Bookmark* bookmark) = 0;       // 12
    virtual core::InterfacePtr<core::IValue> objectRefValueByLine(core::IK5DataSource* source,
                                                                  core::IK5Bookmark* line) = 0;   // 13
    virtual core::InterfacePtr<core::IValue> referenceRefValue(core::IK5Bookmark* bookmark) = 0;  // 14
    virtual bool deleteMarked(int32_t* deleted, int32_t* notDeleted) = 0;                         // 15
    virtual bool isObjectReference(core::IK5Bookmark* bookmark) = 0;                              // 16
    virtual bool canViewReference(core::IK5Bookmark* bookmark) = 0;                               // 17
    virtual void setObjectsFromSource(core::IK5DataSource* source) = 0;                           // 18
    virtual bool canViewLine(core::IK5DataSource* source, core::IK5Bookmark* line) = 0;           // 19
    virtual bool sourceHoldsReferences(core::IK5DataSource* source) = 0;                          // 20
    virtual void addViewableRefTypes(core::TypeDomainPattern& pattern) = 0;                       // 21
    virtual void fillArray(core::IValueArray* array) = 0;                                         // 22
    virtual void fillTable(core::IValueTableBase* table, bool blockingOnly) = 0;                  // 23
    virtual bool arrayHoldsReferences(core::IValueArray* array) = 0;                              // 24
    virtual void setObjects(core::IValueArray* array) = 0;                                        // 25
    virtual void markAllToDelete() = 0;                                                           // 26
    virtual bool canSetExclusiveMode() = 0;                                                       // 27
    virtual bool isExclusiveMode() = 0;                                                           // 28
    // 29: false when the infobase refuses (InfoBaseException 21), with othersConnected and its text.
    virtual bool setExclusiveMode(bool exclusive, bool* othersConnected, core::wstring* error) = 0;
    virtual void getCounts(int32_t* total, int32_t* selected, int32_t* toDelete) = 0;  // 30
    virtual void getReferenceCounts(int32_t* total, int32_t* blocking) = 0;            // 31
    // 32-34: the object view's scroll information. 32: the number of shown lines (0 unless the line
    // is one of the view's); 33: always null; 34: the share of shown lines before the line.
    virtual int32_t getApproxLinesCnt(core::IK5Bookmark* line) = 0;
    virtual core::InterfacePtr<core::IK5Bookmark> getLineByScrollPos(double position, core::IK5Bookmark* line) = 0;
    virtual double getScrollPos(core::IK5Bookmark* line, core::IK5Bookmark* top) = 0;
};

}  // namespace korvane
