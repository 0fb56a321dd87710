// The shared part of the top-level metadata objects: the content part and the Subsytems list.
#include "metadata/core/md_content_object.h"

#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"

namespace korvane {

// The begin mark, the items and the end mark are consumed in stream order, so the next read starts
// at the item after the list.
void skip_nested_list(core::ListInStream& in) {
    in.getBeginOfList();
    in.skipListContent();
    in.getEndOfList();
}

MDContentObject::MDContentObject(const core::GUID& mdClassId, const core::GUID& componentClassId, unsigned parts)
    : MDObject(mdClassId, componentClassId) {
    // Made before the early returns below, so a class without a content part still gets its list.
    // The factory call can give null, so subsystems_ may stay null.
    if ((parts & subsystems_list) != 0) subsystems_ = make_md_ref_list({});
    if ((parts & content_part) == 0) return;
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return;
    content_ = process->createObject<IMDContent>(CLSID_MDContent);
    if (content_) content_->attach(static_cast<IMDObject*>(this), 0);
    // A second reference, because derived classes can reassign content_: it keeps the attached
    // part alive until the destructor has unbound it.
    ownContent_ = content_;
}

MDContentObject::~MDContentObject() { detach_content_part(ownContent_.get(), static_cast<IMDObject*>(this)); }

core::Value MDContentObject::contentValue() const { return core::Value(content_); }

core::Value MDContentObject::subsystemsValue() const { return core::Value(subsystems_); }

// Leaves the modified mark to the caller; a value without the list interface keeps the held list.
bool MDContentObject::acceptSubsystems(const core::Value& value) {
    auto list = value.getObject<IMDRefList>();
    if (!list) return false;
    subsystems_ = list;
    return true;
}

bool MDContentObject::getContentOrList(int32_t ordinal, core::Value& out) {
    switch (ordinal) {
        case 3: out = contentValue(); return true;
        case 4: out = subsystemsValue(); return true;
        default: return false;
    }
}

core::InterfacePtr<core::IUnknown> MDContentObject::loadPartContent(const core::GUID& classId, bool* loaded) {
    // Cleared first, because without a content part nothing else here writes the flag.
    if (loaded != nullptr) *loaded = false;
    MDContentOut out;
    if (content_) content_->loadObject(out, classId, loaded);
    return out;
}

core::InterfacePtr<core::IUnknown> MDContentObject::loadPartContentUncached(const core::GUID& classId) {
    MDContentOut out;
    if (content_) content_->readObject(out, classId);
    return out;
}

bool MDContentObject::savePartContent() { return !content_ || content_->saveObject(); }

void save_md_ref_list(core::IOutPersistenceStorage* storage, IMDRefList* list) {
    if (auto persist = core::query_interface<core::ISerializableObject>(list)) {
        persist->save(storage);
        return;
    }
    // Without the list factory there is no list: an empty list keeps the block's shape.
    storage->stream().putBeginOfList();
    storage->stream().putEndOfList();
}

core::InterfacePtr<IMDRefList> load_md_ref_list(core::IInPersistenceStorage* storage) {
    // The item is consumed in both branches; otherwise the next reader of the block would start on
    // this list instead of what follows it.
    core::InterfacePtr<IMDRefList> list = make_md_ref_list({});
    if (auto persist = core::query_interface<core::ISerializableObject>(list.get())) persist->load(storage);
    else skip_nested_list(storage->stream());
    return list;
}

void MDContentObject::saveSubsystems(core::IOutPersistenceStorage* storage) {
    save_md_ref_list(storage, subsystems_.get());
}

void MDContentObject::loadSubsystems(core::IInPersistenceStorage* storage, bool present) {
    // With `present` false nothing is read from the storage, and the former list is still dropped.
    subsystems_ = present ? load_md_ref_list(storage) : make_md_ref_list({});
}

// Assigns the field directly, since setProperty would mark the object modified. Without a root
// there is no default and the held list stays, so the object must be linked into its tree first.
void MDContentObject::fillEmptySubsystems() {
    if (subsystems_ && subsystems_->count() != 0) return;
    if (auto list = defaultSubsystems()) subsystems_ = list;
}

}  // namespace korvane
