// korvane::ReferenceSearch: a set of stored objects, the references to them that the database
// holds, which of them can be deleted without leaving a dangling reference, and their deletion.
// It writes engine SQL itself (LiteralFormatter) and runs it through the infobase's database
// component; tables and fields come from the infobase's data model.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interfaces/infobase.h"
#include "interfaces/md_object.h"
#include "interfaces/object_manager.h"
#include "interfaces/reference_search.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/object.h"

namespace korvane {

class ReferenceSearch final : public core::Implements<IReferenceSearch> {
  public:
    // One object of the set.
    struct SearchObject;
    // One reference found to an object: from another object (kind 0) or from a record (kind 1).
    struct FoundReference {
        int32_t kind = 0;
        TableRecordRef ref;                  // object reference: the referencing object
        core::wstring text;                  // record: its presentation text
        SearchObject* referencingObject = nullptr;  // the referencing object when it is in the set
        core::Value data;                    // record: its data value
        core::InterfacePtr<IMDObject> metadata;  // the metadata object of the table it was found in
        std::vector<SearchObject*> owners;   // record: the objects of the set that own it
        bool ownedByObject = false;
        TableRecordRef ownerRef;
        std::vector<core::Value> values;
    };
    struct SearchObject {
        TableRecordRef ref;
        bool selected = false;
        bool toDelete = true;
        bool searched = false;
        std::vector<FoundReference> objectRefs;
        std::vector<FoundReference> recordRefs;
        core::wstring status;  // why the object was not deleted
    };

    // Takes the infobase service's current infobase and its data model; without one every
    // operation that needs them raises core::Exception.
    core::HRESULT finalConstruct() override;

    bool findMarkedForDeletion() override;
    bool searchReferences(bool checkViewRight, bool resolveOwners) override;
    void setResultMode(bool on) override { resultMode_ = on; }
    void setViewFlags(bool showToDelete, bool showKept, bool showRefsFromKept, bool showRefsFromDeleted) override;
    void selectAll() override;
    void deselectAll() override;
    void setCurrentObject(core::IK5Bookmark* bookmark) override;
    void setCurrentObjectByLine(core::IK5DataSource* source, core::IK5Bookmark* line) override;
    core::InterfacePtr<core::IK5DataSource> getReferenceSource() override { return nullptr; }
    core::InterfacePtr<core::IValue> objectRefValue(core::IK5Bookmark* bookmark) override;
    core::InterfacePtr<core::IValue> objectRefValueByLine(core::IK5DataSource* source, core::IK5Bookmark* line) override;
    core::InterfacePtr<core::IValue> referenceRefValue(core::IK5Bookmark* bookmark) override;
    bool deleteMarked(int32_t* deleted, int32_t* notDeleted) override;
    bool isObjectReference(core::IK5Bookmark* bookmark) override;
    bool canViewReference(core::IK5Bookmark* bookmark) override;
    void setObjectsFromSource(core::IK5DataSource* source) override;
    bool canViewLine(core::IK5DataSource* source, core::IK5Bookmark* line) override;
    bool sourceHoldsReferences(core::IK5DataSource* source) override;
    void addViewableRefTypes(core::TypeDomainPattern& pattern) override;
    void fillArray(core::IValueArray* array) override;
    void fillTable(core::IValueTableBase* table, bool blockingOnly) override;
    bool arrayHoldsReferences(core::IValueArray* array) override;
    void setObjects(core::IValueArray* array) override;
    void markAllToDelete() override;
    bool canSetExclusiveMode() override;
    bool isExclusiveMode() override;
    bool setExclusiveMode(bool exclusive, bool* othersConnected, core::wstring* error) override;
    void getCounts(int32_t* total, int32_t* selected, int32_t* toDelete) override;
    void getReferenceCounts(int32_t* total, int32_t* blocking) override;
    int32_t getApproxLinesCnt() override;
    core::InterfacePtr<core::IK5Bookmark> getLineByScrollPos(double) override { return nullptr; }
    double getScrollPos(core::IK5Bookmark*) override { return 0; }

    // The set in order (for the views and the tests).
    const std::vector<std::unique_ptr<SearchObject>>& objects() const { return objects_; }

  private:
    struct Batch;
    IInfoBase& infoBase();
    IObjectManager& dataModel();
    SearchObject* find(const TableRecordRef& ref);
    void replaceObjects(const std::vector<TableRecordRef>& refs);
    void searchBatch(Batch& batch);
    void searchObjectTable(Batch& batch, ITableSource* table, IMDObject* metadata);
    void searchRecordTable(Batch& batch, ITableSource* table, IMDObject* metadata);
    void settle();
    bool userMay(IMDObject* metadata, const core::GUID& right);
    core::Value refValue(const TableRecordRef& ref);

    core::InterfacePtr<IInfoBase> infoBase_;
    core::InterfacePtr<IObjectManager> dataModel_;
    std::vector<std::unique_ptr<SearchObject>> objects_;
    bool searchRecordTables_ = true;
    bool resultMode_ = false;
    bool viewFlags_[4] = {true, true, true, true};
    SearchObject* currentObject_ = nullptr;
};

}  // namespace korvane
