// The configuration's main part: ConfigurationMainClass and korvane::ConfigurationMainObject. The
// part carries the configuration's own properties and its ten top-level child classes, shows the
// root to its children as their parent and keeps LanguageCode unique among the languages.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/core/md_class.h"
#include "metadata/core/md_object.h"

namespace korvane {

// This id and the next differ only in the last digit of the first group, 9 against 7, so they are
// easy to swap by mistake when copied.
inline constexpr core::GUID CLSID_ConfigurationMainObjectClass =
    core::make_guid("{B1053249-ABE6-11D4-9434-004095E12FC7}");
inline constexpr core::GUID CLSID_ConfigurationMainClassClass =
    core::make_guid("{B1053247-ABE6-11D4-9434-004095E12FC7}");
// The enumeration of the configuration's script language.
inline constexpr core::GUID BuiltInLanguageVariantTypeId = core::make_guid("{81BA9521-7FA7-4322-9E01-4F1FD5942C33}");

// The main part's own properties, by GUID.
namespace main_property {
// These ids identify properties wherever they are listed, not only in the main part, so a changed
// value here reaches each class that registers it.
inline constexpr core::GUID built_in_language_variant = core::make_guid("{2B144FD9-4AB7-4F9E-A5A9-753D43A9840E}");
inline constexpr core::GUID default_style = core::make_guid("{AC8F7099-E6C4-4A11-AA97-26105D03CFBC}");
inline constexpr core::GUID default_language = core::make_guid("{15E3462B-BC9B-40CD-9D9F-DC0922F84560}");
inline constexpr core::GUID default_inerface = core::make_guid("{4C4A88C2-CE59-4124-9369-DDCACCC05740}");
inline constexpr core::GUID default_role = core::make_guid("{F6CDB7FB-DAB4-4699-A22E-FEAC3E4A2CAE}");
inline constexpr core::GUID brief_information = core::make_guid("{12FCE844-EAC7-4413-8235-19256A766F21}");
inline constexpr core::GUID detailed_information = core::make_guid("{A91A4A6E-0268-4EE2-B48C-9986C8C1DBD9}");
inline constexpr core::GUID logo = core::make_guid("{3035A9DB-D6B2-450E-8B22-4430577F8DAB}");
inline constexpr core::GUID splash = core::make_guid("{D98A8E01-7219-41CE-9F23-DADA0860B9BF}");
inline constexpr core::GUID vendor = core::make_guid("{C5F8BC62-5534-499E-AC1A-D7D043DF2A9E}");
inline constexpr core::GUID version = core::make_guid("{B8C86B25-2E11-4BE1-9CD3-9A9CD6AE0F7A}");
inline constexpr core::GUID parent_configurations = core::make_guid("{75C3042F-989A-47E4-A142-37A2E1B93F12}");
inline constexpr core::GUID application_module = core::make_guid("{A78D9CE3-4E0C-48D5-9863-AE7342EEDF94}");
inline constexpr core::GUID external_connection_module = core::make_guid("{A4A9C1E2-1E54-4C7F-AF06-4CA341198FAC}");
// FormClass registers this id and help as properties of forms too, so neither can be changed or
// dropped for the configuration alone.
inline constexpr core::GUID include_help_in_contents = core::make_guid("{1F2B167A-25FE-4F47-8710-933567DFA7D9}");
inline constexpr core::GUID help = core::make_guid("{038B5C85-FB1C-4082-9C4C-E69F8928BF3A}");
}  // namespace main_property

// Adds no interface of its own: unlike FilterClass it does not override findInterface, so queries
// are left to what MDClass answers.
class ConfigurationMainClass final : public MDClass {
public:
    ConfigurationMainClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

// Joins two roles in one object: the holder of the configuration's properties and the provider of
// its generated type. As a type provider it answers with one constant id, ConfigurationTypeId,
// where a filter keeps four generated ids of its own.
class ConfigurationMainObject final : public MDObjectWith<MDObject, IConfigurationMainObject>, public IMDTypeProvider {
public:
    ConfigurationMainObject();
    ~ConfigurationMainObject() override;

    KORVANE_MD_OBJECT_UNKNOWN

    void initNew() override;
    void attach() override;
    void detach() override;

    // The caller gets the stored form, so the result cannot be shown as the password. Giving a
    // non-empty result back to storePassword would hash the hash.
    core::wstring& password(core::wstring& out) override { return out = password_; }
    int32_t builtInLanguageVariant() override { return builtInLanguageVariant_; }
    // The pointer is borrowed from the member, here and in briefInformation. A caller that needs
    // it after the text may have been replaced must hold its own reference. It is null while no
    // text is held.
    core::ILocalString* detailedInformation() override { return detailedInformation_.get(); }
    core::ILocalString* briefInformation() override { return briefInformation_.get(); }
    MDContentOut& logo(MDContentOut& out) override;
    MDContentOut& splash(MDContentOut& out) override;
    // This and the next three getters return the address of the field itself, not a snapshot. A
    // later change of the default shows through a pointer taken earlier, and the pointer must not
    // be used after the object is gone.
    const core::GUID* defaultStyle() override { return &defaultStyle_; }
    const core::GUID* defaultLanguage() override { return &defaultLanguage_; }
    const core::GUID* defaultInerface() override { return &defaultInerface_; }
    const core::GUID* defaultRole() override { return &defaultRole_; }
    void setPassword(const core::wstring& text) override;
    void setBuiltInLanguageVariant(int32_t ordinal) override;
    void setDetailedInformation(core::ILocalString* text) override;
    void setBriefInformation(core::ILocalString* text) override;
    void setDefaultStyle(const core::GUID& id) override;
    void setDefaultLanguage(const core::GUID& id) override;
    void setDefaultInerface(const core::GUID& id) override;
    void setDefaultRole(const core::GUID& id) override;
    MDContentOut& loadApplicationModule(MDContentOut& out, const core::GUID& classId, bool* loaded) override;
    bool saveApplicationModule() override;
    MDContentOut& loadExternalConnectionModule(MDContentOut& out, const core::GUID& classId, bool* loaded) override;
    bool saveExternalConnectionModule() override;
    core::wstring& vendor(core::wstring& out) override { return out = vendor_; }
    void setVendor(const core::wstring& text) override;
    core::wstring& version(core::wstring& out) override { return out = version_; }
    void setVersion(const core::wstring& text) override;
    MDContentOut& loadParentConfigurations(MDContentOut& out, const core::GUID& classId, bool* loaded) override;
    bool saveParentConfigurations() override;

    // Appends to the vector without clearing it, so one list can be collected from several
    // providers.
    void typeIds(std::vector<core::GUID>& out) override { out.push_back(ConfigurationTypeId); }
    // The position matches typeId: ConfigurationTypeId gives 0, and typeId with 0 gives
    // ConfigurationTypeId back. Another id gives -1.
    int32_t indexOfTypeId(const core::GUID& id) override { return id == ConfigurationTypeId ? 0 : -1; }
    // An index other than 0 yields a zero GUID instead of failing, so the -1 of an unsuccessful
    // indexOfTypeId can be passed on without a check. The returned reference is the caller's own
    // out.
    core::GUID& typeId(core::GUID& out, int32_t index) override {
        return out = index == 0 ? ConfigurationTypeId : core::GUID{};
    }
    // No field holds a generated id: the three methods above answer from a constant, so their
    // results stay the same whatever this call does.
    void regenerateTypeIds() override;

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;
    IMDObject* ownerSeenByChildren() override;
    // Both value and message are passed by non-const reference, so a check can hand back a changed
    // value as well as a text.
    bool validateChildProperty(IMDObject* child, const core::GUID& propertyId, core::Value& value,
                               core::wstring& message, bool allowFix) override;

private:
    core::InterfacePtr<IMDContent> makePart(uint32_t subIndex);
    IMDContent* contentPart(int32_t ordinal);
    // Stores the hashed form of a password text (an empty text stays empty).
    void storePassword(const core::wstring& text);

    core::wstring password_;  // the stored form: empty or a password hash, never the text
    // Starts at 1, not 0, so an object whose variant has not been set or loaded reports 1.
    int32_t builtInLanguageVariant_ = 1;
    // Both texts start as null pointers, which differ from empty texts: the getters pass the null
    // on to the caller.
    core::InterfacePtr<core::ILocalString> detailedInformation_;
    core::InterfacePtr<core::ILocalString> briefInformation_;
    // The four defaults are kept as ids, not as counted references. Holding one does not keep its
    // target alive, and the id can outlast the object it names.
    core::GUID defaultStyle_{};
    core::GUID defaultLanguage_{};
    core::GUID defaultInerface_{};
    core::GUID defaultRole_{};
    // The content parts are counted members, so they still exist while the destructor's body runs
    // and are released only after it, in reverse order of declaration. Other holders of a
    // reference can keep a part alive longer than this object.
    core::InterfacePtr<IMDContent> applicationModulePart_;
    core::InterfacePtr<IMDContent> externalConnectionModulePart_;
    core::InterfacePtr<IMDContent> logoPart_;
    core::InterfacePtr<IMDContent> splashPart_;
    core::wstring vendor_;
    core::wstring version_;
    core::InterfacePtr<IMDContent> parentConfigurationsPart_;
    // Neither this flag nor helpPart_ has a named accessor in this class, unlike vendor_ and
    // version_.
    bool includeHelpInContents_ = false;
    core::InterfacePtr<IMDContent> helpPart_;
};

// Fills the type domain of the configuration's generated type: every class the process lists
// under the extension category adds its types (created anew for each fill, in the listed order),
// with the root above the part, or null when there is none.
void fillConfigurationTypeDomain(IConfigurationMainObject* part, core::TypeDomainPattern& types);

}  // namespace korvane
