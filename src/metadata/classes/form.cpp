// The Form class: descriptor values (IncludeHelpInContents listed before Help, with the ordinals
// the other way round), the two content parts and the class block.
#include "metadata/classes/form.h"

#include "metadata/classes/configuration_main.h"
#include "platform/core/scom_process.h"

namespace korvane {

namespace {
constexpr uint32_t help_sub_index = 1;
// Written at the head of the inner record and compared in loadClassBlock. A change of the record's
// layout needs a new number here and a matching branch there.
constexpr unsigned form_record_version = 5;
}  // namespace

FormClass::FormClass() {
    info_.classId = CLSID_MDForm;
    // The ordinals 3, 5 and 4 select the cases in getClassProperty and setClassProperty, so they
    // must stay in step with both switches.
    info_.addProperty(form_property::form, 3);
    info_.addProperty(main_property::include_help_in_contents, 5);
    info_.addProperty(main_property::help, 4);
    info_.setNames({u"Form", u"Форма"}, 4967, {u"Forms", u"Формы"}, 4968);
    info_.addCategory(md_category::stored_separately);
}

MDObjectOut& FormClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new FormObject())->asMDObject());
    return out;
}

FormObject::FormObject() : MDObjectWith(CLSID_MDForm, CLSID_FormObjectClass, content_part) {
    // Without a current process the form is still made, but help_ stays null, so code that uses it
    // must allow for that.
    if (core::SCOM_Process* process = core::current_process()) {
        help_ = process->createObject<IMDContent>(CLSID_MDContent);
        if (help_) help_->attach(asMDObject(), help_sub_index);
    }
}

// Others may hold references to the help part and keep it alive after the form, so its tie to this
// owner has to be cut here. The pointer passed is null if no part was made.
FormObject::~FormObject() { detach_content_part(help_.get(), asMDObject()); }

void* FormObject::findInterface(const core::GUID& riid) {
    if (riid == IFormObject::iid) return static_cast<IFormObject*>(this);
    return MDObject::findInterface(riid);
}

void FormObject::initNew() {
    MDObject::initNew();
    includeHelpInContents_ = false;
}

bool FormObject::getClassProperty(int32_t ordinal, core::Value& out) {
    switch (ordinal) {
        case 3: out = contentValue(); return true;
        case 4: out = core::Value(help_); return true;
        case 5: out = core::Value(includeHelpInContents_); return true;
        default: return false;
    }
}

bool FormObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    switch (ordinal) {
        case 3:
        case 4: accepted = true; return true;  // the documents change through the content parts
        case 5:
            includeHelpInContents_ = value.toBool();
            accepted = true;
            return true;
        default: return false;
    }
}

void FormObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    // The loader reads this outer number and ignores it; the layout is decided by the version in
    // the inner list.
    out.put(0);
    out.putBeginOfList();
    out.put(form_record_version);
    saveCommonBlock(storage);
    out.put(includeHelpInContents_);
    out.putEndOfList();
    out.putEndOfList();
}

void FormObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    in.getInt();
    in.getBeginOfList();
    const unsigned version = in.getUnsigned();
    // The steps depend on the version. Version 5 reads the common block and the flag. Version 4
    // skips a list before the common block and another after it, then reads the flag. Version 3
    // also reads a number before that second list. Version 1 ends after the number, without a
    // flag.
    if (version < 5) skip_nested_list(in);
    loadCommonBlock(storage);
    if (version >= 1 && version <= 3) in.getInt();
    // Versions below 3 store no flag, so it is cleared first; otherwise loading into a used object
    // would keep the earlier value.
    includeHelpInContents_ = false;
    if (version >= 2 && version <= 4) skip_nested_list(in);
    if (version >= 3) includeHelpInContents_ = in.getBool();
    // Leftover values are skipped in the inner list and then in the outer one, so each end of list
    // is met in its turn.
    in.skipListContent();
    in.getEndOfList();
    in.skipListContent();
    in.getEndOfList();
}

}  // namespace korvane
