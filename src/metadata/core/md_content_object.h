// korvane::MDContentObject: the base of the top-level metadata objects that keep content outside
// their blocks (a content value, MDContent, attached with number 0: its entry is the object's id
// followed by ".0") and a Subsytems list, with the helpers their
// properties, operations and class blocks share. The classes differ in which of the two they have
// and in whether setting the list marks them modified; those rules stay in each class.
#pragma once

#include "metadata/core/md_object.h"

namespace korvane {

class MDContentObject : public MDObject {
protected:
    enum Parts : unsigned { content_part = 1, subsystems_list = 2 };
    // Makes the content part (bound to this object, sub-index 0) and the empty list the class has.
    MDContentObject(const core::GUID& mdClassId, const core::GUID& componentClassId, unsigned parts);
    // The part this object bound forgets it, also when the object holds another part by now.
    ~MDContentObject() override;

    // The content part and the list as property values; a refused value (no IMDRefList) is false
    // and changes nothing.
    core::Value contentValue() const;
    core::Value subsystemsValue() const;
    bool acceptSubsystems(const core::Value& value);
    // Ordinal 3 the content part, 4 the list (the layout of Style, CommonPicture and Role).
    bool getContentOrList(int32_t ordinal, core::Value& out);
    // setSubsystems of the class interfaces: the list held as given; some classes mark the object.
    void replaceSubsystems(IMDRefList* list, bool markModified) {
        subsystems_ = core::InterfacePtr<IMDRefList>(list);
        if (markModified) data_.modified = true;
    }
    core::InterfacePtr<IMDRefList> heldSubsystems() const { return subsystems_; }

    // The content operations (the storage's cached object, an uncached copy, saving the cached
    // one); null or true without a content value.
    core::InterfacePtr<core::IUnknown> loadPartContent(const core::GUID& classId, bool* loaded);
    core::InterfacePtr<core::IUnknown> loadPartContentUncached(const core::GUID& classId);
    bool savePartContent();

    // The list's own block; a reader replaces the list by a new empty one and loads it from the
    // next item when `present`.
    void saveSubsystems(core::IOutPersistenceStorage* storage);
    void loadSubsystems(core::IInPersistenceStorage* storage, bool present);
    // An empty list becomes the default one (the root's id) without marking the object modified.
    void fillEmptySubsystems();

    core::InterfacePtr<IMDContent> content_;
    core::InterfacePtr<IMDRefList> subsystems_;

private:
    core::InterfacePtr<IMDContent> ownContent_;  // the part made and bound here
};

// A reference list's own block (`{}` without a list), and a new list read from the next item (the
// item skipped, and the list null, without the list factory).
void save_md_ref_list(core::IOutPersistenceStorage* storage, IMDRefList* list);
core::InterfacePtr<IMDRefList> load_md_ref_list(core::IInPersistenceStorage* storage);

// Reads one nested list and discards it (the items older blocks carry and no version writes).
void skip_nested_list(core::ListInStream& in);

}  // namespace korvane
