// The TabularPart class: descriptor values, the generated type ids, the column source and the
// class block.
#include "metadata/classes/tabular_part.h"

#include "interfaces/md_column_source.h"
#include "platform/core/scom_process.h"

namespace korvane {

// Describes a table whose columns are attribute children and manages its four generated type ids.
// They are created in initNew or read from the class block, and the object is entered as their
// owner on attach and removed on detach. The type provider methods expose two of the four, and
// createValue answers the first with a column source over the attributes.
TabularPartClass::TabularPartClass() {
    info_.addChildClass(CLSID_MDAttribute);
    info_.classId = CLSID_MDTabularPart;
    info_.setNames({u"TabularPart", u"ТабличнаяЧасть"}, 2, {u"TabularParts", u"ТабличныеЧасти"}, 60);
}

MDObjectOut& TabularPartClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new TabularPartObject())->asMDObject());
    return out;
}

TabularPartObject::TabularPartObject() : MDObjectWith(CLSID_MDTabularPart, CLSID_TabularPartObjectClass) {}

void* TabularPartObject::findInterface(const core::GUID& riid) {
    if (riid == ITabularPartObject::iid) return static_cast<ITabularPartObject*>(this);
    if (riid == IMDTypeProvider::iid) return static_cast<IMDTypeProvider*>(this);
    if (riid == IMDValueFactory::iid) return static_cast<IMDValueFactory*>(this);
    if (riid == IMDTreePersist::iid) return nullptr;  // always written inline in its owner's block
    return MDObject::findInterface(riid);
}

void TabularPartObject::initNew() {
    typeIds_.renew();
    MDObject::initNew();
}

void TabularPartObject::attach() {
    MDObject::attach();
    register_type_owner(asMDObject(), this);
}

void TabularPartObject::detach() {
    MDObject::detach();
    unregister_type_owner(asMDObject(), this);
}

void TabularPartObject::typeIds(std::vector<core::GUID>& out) {
    out.push_back(typeIds_.ids[0]);
    out.push_back(typeIds_.ids[2]);
}

// The result is a position in the list typeIds() fills, not a slot in the id array: slot 2 answers
// 1, and typeId(out, 1) gives slot 2 back. Slots 1 and 3 answer -1.
int32_t TabularPartObject::indexOfTypeId(const core::GUID& id) {
    if (id == typeIds_.ids[0]) return 0;
    if (id == typeIds_.ids[2]) return 1;
    return -1;
}

core::GUID& TabularPartObject::typeId(core::GUID& out, int32_t index) {
    switch (index) {
        case 0: return out = typeIds_.ids[0];
        case 1: return out = typeIds_.ids[2];
        default: return out = core::GUID{};
    }
}

void TabularPartObject::regenerateTypeIds() {
    // The registry calls pass this object but no ids, so the old ones are withdrawn while it still
    // reports them, and the new ones registered only after renewal.
    unregister_type_owner(asMDObject(), this);
    typeIds_.renew();
    register_type_owner(asMDObject(), this);
}

void TabularPartObject::createValue(core::InterfacePtr<core::IUnknown>& out, const core::GUID& typeId) {
    // Cleared first, so every early return below leaves the caller with null.
    out = nullptr;
    if (typeId != typeIds_.ids[0]) return;
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return;
    auto source = process->createObject<IMDColumnSourceBinding>(CLSID_MDColumnSource);
    if (!source) return;
    // The columns are the attributes, the one child class of a tabular part.
    source->attach(asMDObject(), CLSID_MDAttribute);
    // The source is bound through IMDColumnSourceBinding, but callers receive it as
    // IMDColumnSource.
    out = core::query_interface<IMDColumnSource>(source.get());
}

void TabularPartObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    // The format version goes first because loadClassBlock uses it to decide which ids follow.
    out.put(2);
    typeIds_.write(out);
    out.putBeginOfList();
    out.put(0);
    saveCommonBlock(storage);
    out.putEndOfList();
    out.putEndOfList();
}

void TabularPartObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const int version = in.getInt();
    // The bounds are start and end slots, end excluded. A version 1 block supplies slots 0 and 1,
    // then slots 2 and 3 are generated and the object is marked modified.
    if (version >= 1) typeIds_.read(in, 0, 2);
    else typeIds_.renew(0, 2);
    if (version >= 2) typeIds_.read(in, 2, 4);
    else typeIds_.renew(2, 4);
    // Ids made here change from load to load until they are saved.
    if (version < 2) data_.modified = true;
    in.getBeginOfList();
    // Reads past the number that opens the inner list, written as 0 on saving; its value is not
    // used.
    in.getInt();
    loadCommonBlock(storage);
    // Skips whatever remains in the inner list, so extra trailing items do not stop the load; the
    // outer list gets the same treatment.
    in.skipListContent();
    in.getEndOfList();
    in.skipListContent();
    in.getEndOfList();
}

}  // namespace korvane
