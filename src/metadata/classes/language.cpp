// The Language class: descriptor values, the code property with its check, the default code of a
// new language and the class block {0, common block, code}.
#include "metadata/classes/language.h"

#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "metadata/core/md_naming.h"

namespace korvane {

// Describes the language class and gives each language object one text code, which moves between
// the property calls, the setter and the stored class block. A new object gets its code in initNew
// from the codes already under the root; a loaded one gets it from loadClassBlock. Checking is
// separate from assigning: setClassProperty stores what it is given, blank or not.
LanguageClass::LanguageClass() {
    info_.classId = CLSID_MDLanguage;
    info_.addProperty(md_property::language_code, 3);
    info_.setNames({u"Language", u"Язык"}, 4, {u"Languages", u"Языки"}, 62);
    info_.addCategory(md_category::stored_separately);
}

MDObjectOut& LanguageClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new LanguageObject())->asMDObject());
    return out;
}

LanguageObject::LanguageObject() : MDObjectWith(CLSID_MDLanguage, CLSID_LanguageObjectClass) {}

void* LanguageObject::findInterface(const core::GUID& riid) {
    if (riid == ILanguageObject::iid) return static_cast<ILanguageObject*>(this);
    return MDObject::findInterface(riid);
}

void LanguageObject::initNew() {
    const core::wstring base = load_message(509);
    std::vector<core::wstring> codes;
    // Outside a configuration the list of codes stays empty and the default rests on the base text
    // alone. Inside, with a base of "L" and the codes L1 and L3, the new code is L4; the gap is
    // not filled.
    if (IConfiguration* root = md_root_of(asMDObject())) {
        const int32_t count = root->childCount(CLSID_MDLanguage);
        for (int32_t i = 0; i < count; ++i) {
            auto language = core::query_interface<ILanguageObject>(root->child(CLSID_MDLanguage, i));
            core::wstring code;
            if (language) codes.push_back(language->languageCode(code));
        }
    }
    languageCode_ = next_numbered_text(base, codes);
    MDObject::initNew();
}

void LanguageObject::setLanguageCode(const core::wstring& code) {
    languageCode_ = code;
    data_.modified = true;
}

bool LanguageObject::getClassProperty(int32_t ordinal, core::Value& out) {
    // 3 is the only ordinal answered here; for others out stays untouched.
    if (ordinal != 3) return false;
    out = core::Value(languageCode_);
    return true;
}

bool LanguageObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    if (ordinal != 3) return false;
    languageCode_ = value.toText();
    accepted = true;
    return true;
}

bool LanguageObject::checkClassProperty(int32_t ordinal, core::Value& value, core::wstring& message, bool) {
    if (ordinal == 3 && is_blank(value.toText())) {
        message = load_message(104);
        return false;
    }
    return true;
}

void LanguageObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(0);
    saveCommonBlock(storage);
    out.put(languageCode_);
    out.putEndOfList();
}

void LanguageObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    // The leading number is read only to step over it. The code must come after the common block,
    // in the order saveClassBlock writes.
    in.getInt();
    loadCommonBlock(storage);
    languageCode_ = in.getString();
    in.getEndOfList();
}

}  // namespace korvane
