// The operations of metadata objects that the rights catalogue and the restructuring use.
// The metadata folder owns these interfaces and completes them; slot numbers in comments are those
// of the whole interfaces.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class IRoleRights;

// The metadata class of Role objects.
inline constexpr core::GUID CLSID_MDRole =
    core::make_guid("{09736B02-9CAC-4E3F-B4F7-D3E9576AB948}");

// The common interface of metadata objects.
class IMDObject : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{12BFDDD0-36CC-11D4-940F-008048DA11F9}");
    // slot 19: the child of that metadata class with that id, or null.
    virtual core::InterfacePtr<IMDObject> findChild(const core::GUID& classId,
                                                    const core::GUID& id) = 0;
    // Until the metadata folder implements them, these answer as an object without children,
    // name or type would.
    virtual core::GUID id() { return {}; }                                      // slot 5
    virtual int32_t childCount(const core::GUID& /*classId*/) { return 0; }     // slot 18
    virtual core::InterfacePtr<IMDObject> childAt(const core::GUID& /*classId*/,
                                                  int32_t /*position*/) {
        return nullptr;
    }                                                                           // slot 20
    virtual core::wstring name() { return {}; }                                 // slot 29
    virtual core::TypeDomainPattern typePattern() { return {}; }                // slot 43
    // slot 8 (through the owner link's slot 3): the object this one belongs to, null at the top.
    virtual core::InterfacePtr<IMDObject> ownerObject() { return nullptr; }
};

// The metadata class of filter criteria.
inline constexpr core::GUID CLSID_MDFilterCriterion =
    core::make_guid("{3E7BFCC0-067D-11D6-A3C7-0050BAE0A776}");

// A filter criterion: the content items whose attributes it filters by.
class IMDFilterCriterion : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{BA0D7B60-067E-11D6-A3C7-0050BAE0A776}");
    // slot 50: the content list's entries in order (each the content item of its entry's value).
    virtual std::vector<core::InterfacePtr<core::IUnknown>> content() = 0;
};

// One item of a filter criterion's content.
class IMDContentItem : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{18DFB3D0-4CFA-11D4-9415-008048DA11F9}");
    virtual core::GUID attributeId() = 0;  // slot 3: the attribute's id; the null id when none
};

// A metadata object whose records have a reference type of their own.
class IMDReferenceOwner : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{3C5E4FFB-1494-4D88-AF62-90288ED95151}");
    virtual core::GUID referenceTypeId() = 0;  // slot 3
};

// The metadata class of attributes.
inline constexpr core::GUID CLSID_MDAttribute =
    core::make_guid("{888744E1-B616-11D4-9436-004095E12FC7}");

// The index setting of an attribute.
class IMDAttributeIndex : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{528BB65A-482E-4684-ACE0-5599813D2573}");
    virtual int32_t indexSetting() = 0;  // slot 51: 1 the field gets an index of its own
};

// The configuration root: the metadata object at the top of a configuration's tree. Its own
// operations (parts, storage, rights catalogue, script language) come with the metadata folder.
class IConfiguration : public IMDObject {
  public:
    static constexpr core::GUID iid = core::make_guid("{12BFDDD2-36CC-11D4-940F-008048DA11F9}");
    // slot 42: the configuration this one extends, or null for a root configuration.
    virtual core::InterfacePtr<IConfiguration> parentConfiguration() { return nullptr; }
};

// The metadata navigation service: an ordinary class, not a process service; callers make a new
// instance for each use (get_metadata_service).
inline constexpr core::GUID CLSID_MDNavigator =
    core::make_guid("{B1C6A8A4-BC9F-11D4-9437-004095E12FC7}");
class IMDNavigator : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{B1C6A8A5-BC9F-11D4-9437-004095E12FC7}");
    // slot 3: the dotted full name of the object in the language (0 English, 1 Russian).
    virtual void fullName(core::wstring& out, IMDObject* object, int32_t language) = 0;
    // slot 6: the configuration at the top of the object's owner chain, without a reference for
    // the caller; null when the topmost object is no configuration (or the object is null).
    virtual IConfiguration* rootOf(IMDObject* object) = 0;
    // slot 7: the position of the child of that class with that id, negative when there is none.
    virtual int32_t childPosition(IMDObject* object, const core::GUID& classId,
                                  const core::GUID& id) = 0;
    // slot 8: the object with that id found from the scope, without a reference; null when none.
    virtual IMDObject* objectById(IMDObject* scope, const core::GUID& id) = 0;
    // slot 11: the script value of the metadata object, bound to the infobase; null until the
    // metadata folder makes script objects.
    virtual void createScriptObject(core::InterfacePtr<core::IUnknown>& out,
                                    core::IUnknown* /*infoBase*/, IMDObject* /*object*/) {
        out = nullptr;
    }
};

// A Role metadata object.
class IMDRole : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{979A7E45-5C60-4A36-9CD1-3C50B6D3C46C}");
    // slot 38: the role's rights table, a new one when `create`, else the stored one, stamped
    // with the role's id.
    virtual core::InterfacePtr<IRoleRights> rights(bool create) = 0;
};

// The configuration's main part (a child of the root) and its Language and CommonModule objects.
inline constexpr core::GUID CLSID_MDMainPart = core::make_guid("{9CD510CD-ABFC-11D4-9434-004095E12FC7}");
inline constexpr core::GUID CLSID_MDLanguage = core::make_guid("{9CD510CE-ABFC-11D4-9434-004095E12FC7}");
inline constexpr core::GUID CLSID_MDCommonModule = core::make_guid("{0FE48980-252D-11D6-A3C7-0050BAE0A776}");

// The defaults of the configuration that the infobase reads from its main part. Until the metadata
// folder gives the main part's own interface, this one has an id of this system.
class IMDMainPartDefaults : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{7B3E91D2-4C0A-4F85-A2E6-1D9C5F08B3A4}");
    virtual core::GUID defaultRole() = 0;      // slot 3: null when the configuration names none
    virtual core::GUID defaultLanguage() = 0;  // slot 4: null when the configuration names none
};

// A Language object's code ("en", "ru"). An id of this system until the metadata folder's own.
class IMDLanguage : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{7B3E91D3-4C0A-4F85-A2E6-1D9C5F08B3A4}");
    virtual core::wstring languageCode() = 0;  // slot 3
};

// Where a CommonModule object's module is compiled (the three flags the script environment reads).
class IMDCommonModule : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{6E9733C0-252C-11D6-A3C7-0050BAE0A776}");
    virtual bool forClient() = 0;              // slot 42
    virtual bool forEveryone() = 0;            // slot 44: the client and the external connection
    virtual bool forExternalConnection() = 0;  // slot 46
};

}  // namespace korvane
