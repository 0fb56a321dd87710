// The Filter class: descriptor values, the right View, the properties, the generated type ids and
// the class block.
#include "metadata/classes/filter.h"

#include "interfaces/rights.h"
#include "metadata/core/interface_object.h"

namespace korvane {

FilterClass::FilterClass() {
    info_.classId = CLSID_MDFilterCriterion;
    // The second argument is the ordinal by which getClassProperty and setClassProperty pick their
    // case, so both switches must change with it. The listing order is separate: Subsystems comes
    // second here but has ordinal 5.
    info_.addProperty(filter_property::type, 3);
    info_.addProperty(md_property::subsystems, 5);
    info_.addProperty(filter_property::content, 4);
    info_.addProperty(filter_property::default_form, 6);
    info_.setNames({u"Filter", u"КритерийОтбора"}, 4965, {u"Filters", u"КритерииОтбора"}, 4966);
    info_.addChildClass(CLSID_MDForm);
    info_.addCategory(md_category::interface_like);
    info_.addCategory(md_category::rights_object);
    info_.addCategory(md_category::stored_separately);
}

void* FilterClass::findInterface(const core::GUID& riid) {
    // The cast matters: with two bases, the IMDRightsProvider part lies at its own address, and a
    // plain this turned into void* would point at the wrong method table.
    if (riid == IMDRightsProvider::iid) return static_cast<IMDRightsProvider*>(this);
    return MDClass::findInterface(riid);
}

MDObjectOut& FilterClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new FilterObject())->asMDObject());
    return out;
}

void FilterClass::registerRights(IRightsCatalogue* table, const core::GUID& parentClassId) {
    declare_class_right(table, info_.classId, parentClassId, right_ids::view);
}

// Content starts as an empty list, not null, so content() and saveClassBlock have a list to work
// with before one is set or loaded.
FilterObject::FilterObject()
    : MDObjectWith(CLSID_MDFilterCriterion, CLSID_FilterObjectClass, subsystems_list, core::TypeDomainPattern()),
      content_(make_md_ref_list({})) {}

void* FilterObject::findInterface(const core::GUID& riid) {
    // One pointer answers for both interfaces, which holds only while IFilterObject derives from
    // IMDTypedObject and starts at the same address.
    if (riid == IFilterObject::iid || riid == IMDTypedObject::iid) return static_cast<IFilterObject*>(this);
    if (riid == IMDTypeProvider::iid) return static_cast<IMDTypeProvider*>(this);
    return MDObject::findInterface(riid);
}

void FilterObject::initNew() {
    // The ids are made before the base initialisation, so whatever runs there already finds the
    // new ones.
    typeIds_.renew();
    MDObject::initNew();
}

void FilterObject::attach() {
    MDObject::attach();
    register_type_owner(asMDObject(), this);
}

void FilterObject::detach() {
    // Reverses the order of attach: the ids are withdrawn while the object is still attached.
    unregister_type_owner(asMDObject(), this);
    MDObject::detach();
}

void FilterObject::setContent(IMDRefList* list) {
    // A null list is stored as it is and replaces the old one, whereas setClassProperty keeps the
    // old list when the value holds none.
    content_ = core::InterfacePtr<IMDRefList>(list);
    data_.modified = true;
}

void FilterObject::setDefaultForm(const core::GUID& id) {
    defaultForm_ = id;
    data_.modified = true;
}

void FilterObject::typeIds(std::vector<core::GUID>& out) {
    // Positions in this list are not indexes for typeId: the second id appended here has index 2,
    // not 1.
    out.push_back(typeIds_.ids[0]);
    out.push_back(typeIds_.ids[2]);
}

int32_t FilterObject::indexOfTypeId(const core::GUID& id) {
    for (int32_t i = 0; i < 4; ++i)
        if (typeIds_.ids[i] == id) return i;
    return -1;
}

core::GUID& FilterObject::typeId(core::GUID& out, int32_t index) {
    // Indexes outside 0 to 3, such as the -1 of indexOfTypeId, give a zero GUID and never read
    // past the array.
    return out = index >= 0 && index < 4 ? typeIds_.ids[index] : core::GUID{};
}

void FilterObject::regenerateTypeIds() {
    // Must come before renew: afterwards this provider knows only the new ids, and the old ones
    // could no longer be named for removal.
    unregister_type_owner(asMDObject(), this);
    typeIds_.renew();
    register_type_owner(asMDObject(), this);
}

bool FilterObject::getClassProperty(int32_t ordinal, core::Value& out) {
    switch (ordinal) {
        case 3: out = typeValue(); return true;
        case 4: out = core::Value(content_); return true;
        case 5: out = subsystemsValue(); return true;
        case 6: make_md_ref(out, &defaultForm_); return true;
        default: return false;
    }
}

bool FilterObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    // The result tells whether the ordinal belongs to this class, and accepted whether the value
    // fitted. Ordinal 4 with a value that holds no list returns true with accepted false and keeps
    // the old Content; ordinal 9 returns false and leaves accepted untouched.
    switch (ordinal) {
        case 3: accepted = acceptType(value); return true;
        case 4: {
            auto list = value.getObject<IMDRefList>();
            accepted = static_cast<bool>(list);
            if (list) content_ = list;
            return true;
        }
        case 5: accepted = acceptSubsystems(value); return true;
        case 6: {
            // Only the id is kept; a form that is not among the filter's forms is not refused.
            auto reference = value.getObject<IMDContentItem>();
            accepted = static_cast<bool>(reference);
            if (reference) defaultForm_ = reference->attributeId();
            return true;
        }
        default: return false;
    }
}

void FilterObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    // The block and the record inside it carry separate versions. This 3 governs the ids and the
    // form of DefaultForm, while the inner 2 tells the loader that the type follows the common
    // block.
    out.put(3);
    typeIds_.write(out);
    out.putBeginOfList();
    out.put(2);
    saveCommonBlock(storage);
    typePattern_.serialize(out);
    out.putEndOfList();
    save_md_ref_list(storage, content_.get());
    saveSubsystems(storage);
    out.put(defaultForm_);
    out.putEndOfList();
}

void FilterObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const int version = in.getInt();
    if (version >= 2) {
        // A version 2 block takes this branch and keeps its ids, yet its default form is still
        // read as a number further down.
        typeIds_.read(in);
    } else {
        // Ids made here change from load to load until they are saved.
        typeIds_.renew();
        data_.modified = true;
    }
    in.getBeginOfList();
    const int recordVersion = in.getInt();
    loadCommonBlock(storage);
    // An older record has no type, and typePattern_ is then left as it was, not cleared.
    if (recordVersion >= 2) typePattern_.deserialize(in);
    // Passes over values left in the record, so that the end of the list is found even if more was
    // stored than is read here.
    in.skipListContent();
    in.getEndOfList();
    content_ = load_md_ref_list(storage);
    loadSubsystems(storage, true);
    // Below version 3 only Data1 is overwritten. The rest of the id keeps its value, which is zero
    // in a newly made filter.
    if (version >= 3) defaultForm_ = in.getGUID();
    else defaultForm_.Data1 = static_cast<uint32_t>(in.getInt());
    in.skipListContent();
    in.getEndOfList();
    // Comes last because the ids are settled only by the load; a registration made before it would
    // have used other ids.
    register_type_owner(asMDObject(), this);
}

}  // namespace korvane
