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

class ReferenceSearch;
class ReferenceListSource;

// The bookmark of a line of the object view: one object of the set (null once it is gone).
class IObjectBookmark : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{2B8AA18F-5468-4154-B340-79AD8CA80CBD}");
    virtual void* element() = 0;                 // slot 3: the ReferenceSearch::SearchObject
    virtual void setElement(void* element) = 0;  // slot 4
    virtual void clear() = 0;                    // slot 5
};

// The bookmark of a line of the reference view: one reference found to one object of the set.
class IReferenceBookmark : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{302AC898-42A3-4498-824C-A61CEBDD7906}");
    virtual void* element() = 0;    // slot 3: the SearchObject whose references are listed
    virtual void* reference() = 0;  // slot 4: the FoundReference
    virtual int32_t kind() = 0;     // slot 5: 0 an object reference, 1 a record reference
    virtual void set(void* element, void* reference, int32_t kind) = 0;  // slot 6
    virtual void clear() = 0;                                            // slot 7
};

class ReferenceSearch final : public core::Implements<IReferenceSearch, core::IK5DataSourceEdit> {
public:
    // One object of the set.
    struct SearchObject;
    // What only a reference found in a record holds.
    struct RecordPart {
        core::wstring text;                 // its presentation text
        core::Value data;                   // its data value
        std::vector<SearchObject*> owners;  // the objects of the set that own it
        bool ownedByObject = false;
        TableRecordRef ownerRef;
        std::vector<core::Value> values;
    };
    // One reference found to an object: from another object (kind 0) or from a record (kind 1).
    // A search can list one for every row of a large table, so an object reference carries only
    // what it needs and a record's own fields are apart.
    struct FoundReference {
        int32_t kind = 0;
        TableRecordRef ref;                         // object reference: the referencing object
        SearchObject* referencingObject = nullptr;  // the referencing object when it is in the set
        core::InterfacePtr<IMDObject> metadata;     // the metadata object of the table it was found in
        // The reference view's bookmark of this entry (listed for `element`), made when the view
        // first hands it out: the search is complete by then, so the entry no longer moves.
        core::InterfacePtr<IReferenceBookmark> bookmark;
        std::unique_ptr<RecordPart> record;  // a record reference's own fields (kind 1), else null
        IReferenceBookmark* lineBookmark(SearchObject* element);
    };
    struct SearchObject {
        TableRecordRef ref;
        bool selected = false;
        bool toDelete = true;
        bool searched = false;
        std::vector<FoundReference> objectRefs;
        std::vector<FoundReference> recordRefs;
        core::wstring status;  // why the object was not deleted
        // The object view's bookmark, pointing back here; cleared when this entry goes, as are the
        // bookmarks of its references.
        core::InterfacePtr<IObjectBookmark> bookmark;
        SearchObject();
        ~SearchObject();
        SearchObject(const SearchObject&) = delete;
        SearchObject& operator=(const SearchObject&) = delete;
        void clearReferenceBookmarks();
    };

    // Takes the infobase service's current infobase and its data model; without one every
    // operation that needs them raises core::Exception.
    core::HRESULT finalConstruct() override;
    void finalRelease() override;

    bool findMarkedForDeletion() override;
    bool searchReferences(bool checkViewRight, bool resolveOwners) override;
    void setResultMode(bool on) override { resultMode_ = on; }
    void setViewFlags(bool showToDelete, bool showKept, bool showRefsFromKept, bool showRefsFromDeleted) override;
    void selectAll() override;
    void deselectAll() override;
    void setCurrentObject(core::IK5Bookmark* bookmark) override;
    void setCurrentObjectByLine(core::IK5DataSource* source, core::IK5Bookmark* line) override;
    core::InterfacePtr<core::IK5DataSource> getReferenceSource() override;
    core::InterfacePtr<core::IValue> objectRefValue(core::IK5Bookmark* bookmark) override;
    core::InterfacePtr<core::IValue> objectRefValueByLine(core::IK5DataSource* source,
                                                          core::IK5Bookmark* line) override;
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
    int32_t getApproxLinesCnt(core::IK5Bookmark* line) override;
    core::InterfacePtr<core::IK5Bookmark> getLineByScrollPos(double, core::IK5Bookmark*) override { return nullptr; }
    double getScrollPos(core::IK5Bookmark* line, core::IK5Bookmark* top) override;

    // The object view (core::IK5DataSourceEdit): one line per object of the set.
    int32_t getSourceType() override { return 0; }
    bool getLineInfo(core::IK5Bookmark* line, core::LineInfo& out) override;
    bool getCellValue(core::IK5Bookmark* line, int32_t column, core::GenericValue& out) override;
    core::InterfacePtr<core::IK5Bookmark> getLinkedBookmark(core::IK5Bookmark* line, core::LinkType link) override;
    bool setPageSize(int32_t) override { return false; }
    core::InterfacePtr<core::IK5Bookmark> addLine(core::IK5Bookmark*) override { return nullptr; }
    bool startEditLine(core::IK5Bookmark* line) override { return !resultMode_ && objectOf(line) != nullptr; }
    core::InterfacePtr<core::IK5Bookmark> finishEditLine(core::IK5Bookmark* line) override {
        return core::InterfacePtr<core::IK5Bookmark>(line);
    }
    bool cancelEditLine(core::IK5Bookmark*) override { return true; }
    bool deleteLine(core::IK5Bookmark*) override { return false; }
    bool setCellValue(core::IK5Bookmark* line, int32_t column, const core::GenericValue& value) override;

    // The set in order (for the views and the tests).
    const std::vector<std::unique_ptr<SearchObject>>& objects() const { return objects_; }

    // For the views: the object a bookmark names (null for any other bookmark or a cleared one),
    // the object whose references the reference view lists, what each view shows, and texts.
    SearchObject* objectOf(core::IK5Bookmark* line);
    SearchObject* currentObject() const { return currentObject_; }
    bool objectShown(const SearchObject& object) const;
    bool referenceShown(const FoundReference& reference) const;
    core::wstring objectText(const SearchObject& object);
    core::wstring referenceText(const FoundReference& reference);

protected:
    void* findInterface(const core::GUID& riid) override;

private:
    struct Batch;
    class ObjectIndex;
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
    IMDObject* tableMetadata(int32_t tableNumber);
    core::wstring refPresentation(const TableRecordRef& ref);
    core::wstring fullName(IMDObject* metadata);
    core::InterfacePtr<IMDObject> configurationRoot();

    core::InterfacePtr<IInfoBase> infoBase_;
    core::InterfacePtr<IObjectManager> dataModel_;
    std::vector<std::unique_ptr<SearchObject>> objects_;
    bool searchRecordTables_ = true;
    bool resultMode_ = false;
    bool viewFlags_[4] = {true, true, true, true};
    SearchObject* currentObject_ = nullptr;
    core::InterfacePtr<core::IK5DataSource> referenceSource_;  // the reference view, made on first use
    ReferenceListSource* referenceList_ = nullptr;             // the same object, told when this one goes
};

}  // namespace korvane
