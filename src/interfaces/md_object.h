// The interfaces of metadata objects and their class descriptors: the common object interface, the
// owner link, tree persistence, the configuration root and its main part, languages, the value
// interfaces of metadata references and content, and the navigation service. Slot numbers in
// comments are those of the whole interfaces (3 is the first operation after the three of IUnknown).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/core/composite_id.h"
#include "platform/core/file.h"
#include "platform/core/generic_value.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace core {
class IFile;
class ILocalString;
class IInPersistenceStorage;
class IOutPersistenceStorage;
}  // namespace core

namespace korvane {

class IRoleRights;
class IRightsCatalogue;
class IRightsCheck;
class IConfigStorage;
class IMDObject;

// An object handed back through an out argument, with one reference.
using MDObjectOut = core::InterfacePtr<IMDObject>;

// Categories that metadata classes carry.
namespace md_category {
// In a parent's tree block an object of such a class is written as its id; the configuration
// storage keeps it as an entry of its own.
inline constexpr core::GUID stored_separately = core::make_guid("{0ADC0ADF-F5A9-41A0-B051-341B03773555}");
// Attached objects of such a class are entered in the configuration's rights table.
inline constexpr core::GUID rights_object = core::make_guid("{A266EA17-2577-4852-9748-FB453436F254}");
// The configuration's main part.
inline constexpr core::GUID configuration_part = core::make_guid("{C2EAB8A4-FDBD-42E9-91D9-A07174F97DE8}");
}  // namespace md_category

// The common properties of every class (ordinals 0, 1, 2) and the subsystems list.
namespace md_property {
inline constexpr core::GUID name = core::make_guid("{CF4ABEA2-37B2-11D4-940F-008048DA11F9}");
inline constexpr core::GUID synonym = core::make_guid("{CF4ABEA3-37B2-11D4-940F-008048DA11F9}");
inline constexpr core::GUID comment = core::make_guid("{CF4ABEA4-37B2-11D4-940F-008048DA11F9}");
inline constexpr core::GUID subsystems = core::make_guid("{37F2FAA1-B276-11D4-9435-004095E12FC7}");
inline constexpr core::GUID language_code = core::make_guid("{4B2A2BCF-A845-41BA-A03D-05B09A2C6C11}");
}  // namespace md_property

// The descriptor of a metadata class; immutable once registered with the metadata service.
class IMDClass : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{12BFDDD1-36CC-11D4-940F-008048DA11F9}");
    virtual void classId(core::GUID& out) = 0;                      // slot 3: writes the class GUID
    virtual const core::wstring& name(int32_t language) = 0;        // slot 4: 0 English, 1 Russian
    virtual const core::wstring& presentation() = 0;                // slot 5
    virtual const core::wstring& pluralName(int32_t language) = 0;  // slot 6
    virtual const core::wstring& pluralPresentation() = 0;          // slot 7
    // slot 8: `out` becomes a new, uninitialised object of the class (one reference for the
    // caller), or null when it could not be made; returns `out`.
    virtual MDObjectOut& createObject(MDObjectOut& out) = 0;
    virtual int32_t propertyCount() = 0;                                // slot 9
    virtual core::GUID propertyId(int32_t index) = 0;                   // slot 10: null out of range
    virtual int32_t propertyOrdinal(const core::GUID& propertyId) = 0;  // slot 11: -1 when absent
    // slot 12: `out` becomes the GUID that holds the ordinal, the null GUID when none does.
    virtual void propertyIdByOrdinal(core::GUID& out, int32_t ordinal) = 0;
    virtual int32_t childClassCount() = 0;  // slot 13
    // slot 14: `out` becomes the child class GUID at that position, the null GUID out of range.
    virtual void childClassId(core::GUID& out, int32_t index) = 0;
    virtual bool hasCategory(const core::GUID& category) = 0;   // slot 15
    virtual void categories(std::vector<core::GUID>& out) = 0;  // slot 16: replaces the contents
    virtual void secondId(core::GUID& out) = 0;                 // slot 17: writes the second id

    // Convenience outside the slots: what createObject, classId, propertyIdByOrdinal, childClassId
    // and secondId put into their out arguments.
    MDObjectOut newObject() {
        MDObjectOut out;
        return createObject(out);
    }
    core::GUID classGuid() {
        core::GUID out{};
        classId(out);
        return out;
    }
    core::GUID propertyGuidByOrdinal(int32_t ordinal) {
        core::GUID out{};
        propertyIdByOrdinal(out, ordinal);
        return out;
    }
    core::GUID childClassGuid(int32_t index) {
        core::GUID out{};
        childClassId(out, index);
        return out;
    }
    core::GUID secondGuid() {
        core::GUID out{};
        secondId(out);
        return out;
    }
};

// What a parent hands each of its children.
class IMDOwner : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{6F00D0F0-4DAD-11D4-9415-008048DA11F9}");
    // slot 3: the object the children see as their parent, without a reference; null once gone.
    virtual IMDObject* owner() = 0;
    // slot 4: whether the child's property may take the value; with `allowFix` the value may be
    // replaced by a repaired one. False (with a message text) when it may not.
    virtual bool validateChildProperty(IMDObject* child, const core::GUID& propertyId, core::Value& value,
                                       core::wstring& message, bool allowFix) = 0;
};

// IMDObject's operations from getClass to setModified (slots 3-28), with which the configuration
// root's table begins too: getClass gives no reference; findChild and child give the child of that
// class with that id or at that position, or null, with no reference added (the parent holds it:
// a caller that changes the children while it uses one takes a reference of its own);
// extractChild puts the child with that id, detached and taken out, into its out argument with
// the one reference the parent held, or null.
#define KORVANE_MD_OBJECT_COMMON_OPERATIONS                                                                         \
    virtual IMDClass* getClass() = 0; /* slot 3 */                                                                  \
    virtual int32_t getNumber() = 0;  /* slot 4 */                                                                  \
    /* slot 5: the object's own id, valid while the caller holds the object */                                      \
    virtual const core::GUID* getId() = 0;                                                                          \
    virtual void setId(const core::GUID& id) = 0;                                             /* slot 6 */          \
    virtual void setOwner(IMDOwner* owner) = 0;                                               /* slot 7 */          \
    virtual IMDOwner* getOwner() = 0;                                                         /* slot 8 */          \
    virtual void initNew() = 0;                                                               /* slot 9 */          \
    virtual void attach() = 0;                                                                /* slot 10 */         \
    virtual void detach() = 0;                                                                /* slot 11 */         \
    virtual void getPropertyById(const core::GUID& propertyId, core::Value& out) = 0;         /* slot 12 */         \
    virtual bool setPropertyById(const core::GUID& propertyId, const core::Value& value) = 0; /* 13 */              \
    virtual bool checkPropertyById(const core::GUID& propertyId, core::Value& value, core::wstring& message,        \
                                   bool allowFix) = 0;                       /* slot 14 */                          \
    virtual void getProperty(int32_t ordinal, core::Value& out) = 0;         /* slot 15 */                          \
    virtual bool setProperty(int32_t ordinal, const core::Value& value) = 0; /* slot 16 */                          \
    virtual bool checkProperty(int32_t ordinal, core::Value& value, core::wstring& message,                         \
                               bool allowFix) = 0;                                                    /* slot 17 */ \
    virtual int32_t childCount(const core::GUID& classId) = 0;                                        /* slot 18 */ \
    virtual IMDObject* findChild(const core::GUID& classId, const core::GUID& id) = 0;                /* 19 */      \
    virtual IMDObject* child(const core::GUID& classId, int32_t position) = 0;                        /* 20 */      \
    virtual void addChild(IMDObject* child) = 0;                                                      /* slot 21 */ \
    virtual void moveChild(const core::GUID& classId, int32_t from, int32_t to) = 0;                  /* slot 22 */ \
    virtual void removeChildById(const core::GUID& classId, const core::GUID& id) = 0;                /* slot 23 */ \
    virtual void removeChild(const core::GUID& classId, int32_t position) = 0;                        /* slot 24 */ \
    virtual void extractChild(MDObjectOut& out, const core::GUID& classId, const core::GUID& id) = 0; /* slot 25 */ \
    virtual void insertChild(int32_t position, IMDObject* child) = 0;                                 /* slot 26 */ \
    virtual bool isModified() = 0;                                                                    /* slot 27 */ \
    virtual void setModified(bool modified) = 0;                                                      /* slot 28 */ \
    /* Convenience outside the slots: the id getId points to, as a value; what extractChild */                      \
    /* puts into its out argument. */                                                                               \
    core::GUID id() { return *getId(); }                                                                            \
    MDObjectOut takeChild(const core::GUID& classId, const core::GUID& childId) {                                   \
        MDObjectOut out;                                                                                            \
        extractChild(out, classId, childId);                                                                        \
        return out;                                                                                                 \
    }

// The common interface of metadata objects. Every object but the configuration root also answers
// IMDItem with the same table.
class IMDObject : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{12BFDDD0-36CC-11D4-940F-008048DA11F9}");
    KORVANE_MD_OBJECT_COMMON_OPERATIONS
    virtual core::wstring name() = 0;                                             // slot 29
    virtual void synonym(core::wstring& out, std::string_view languageCode) = 0;  // slot 30
    virtual core::ILocalString* synonymObject() = 0;                              // slot 31: no reference
    virtual core::wstring comment() = 0;                                          // slot 32
    // slot 33: the synonym for the language when it holds a non-blank text, else the name.
    virtual void presentation(core::wstring& out, std::string_view languageCode) = 0;
    virtual void setName(const core::wstring& name) = 0;                                    // slot 34
    virtual void setSynonym(std::string_view languageCode, const core::wstring& text) = 0;  // slot 35
    virtual void setSynonymObject(core::ILocalString* synonym) = 0;                         // slot 36
    virtual void setComment(const core::wstring& comment) = 0;                              // slot 37

    // Convenience outside the slots: the parent (getOwner, then the owner's owner), null at the top.
    core::InterfacePtr<IMDObject> ownerObject() {
        IMDOwner* link = getOwner();
        return core::InterfacePtr<IMDObject>(link != nullptr ? link->owner() : nullptr);
    }
};

// The parent an object's owner link names (no reference), null for the top of a tree.
inline IMDObject* md_parent_of(IMDObject* object) {
    IMDOwner* owner = object->getOwner();
    IMDObject* parent = owner != nullptr ? owner->owner() : nullptr;
    return parent == object ? nullptr : parent;
}

// The same table as IMDObject, answered by every metadata object except the configuration root.
inline constexpr core::GUID IID_IMDItem = core::make_guid("{D3624077-1010-45F0-A596-77ADD399D777}");

// A list of (class id, ids of separately stored children) that a tree load yields.
using MDStoredChildren = std::vector<std::pair<core::GUID, std::vector<core::GUID>>>;

// Saving an object with its children, separately stored children as their ids. (The inline form
// is core::ISerializableObject, the persistence interface of the platform.)
class IMDTreePersist : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{4285C446-A958-4550-8475-ECAD7766DCB2}");
    virtual void saveTree(core::IOutPersistenceStorage* storage) = 0;                        // slot 3
    virtual void loadTree(core::IInPersistenceStorage* storage, MDStoredChildren& out) = 0;  // slot 4
};

// Objects that generate type ids (the configuration's main part, tabular parts, filters).
class IMDTypeProvider : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{97AF18E0-53EC-11D4-9416-008048DA11F9}");
    virtual void typeIds(std::vector<core::GUID>& out) = 0;   // slot 3: appends
    virtual int32_t indexOfTypeId(const core::GUID& id) = 0;  // slot 4: -1 when not its own
    // slot 5: `out` becomes the id at that position (null out of range); returns `out`.
    virtual core::GUID& typeId(core::GUID& out, int32_t index) = 0;
    virtual void regenerateTypeIds() = 0;  // slot 6

    // Convenience outside the slots: what `typeId` puts into its out argument.
    core::GUID typeIdAt(int32_t index) {
        core::GUID out{};
        typeId(out, index);
        return out;
    }
};

// The second interface of class descriptors that declare rights.
class IMDRightsProvider : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A643C446-7D55-4A73-9BFC-380F9F8C3A81}");
    // slot 3: declares the class's rights in the table, under the parent class (null: none).
    virtual void registerRights(IRightsCatalogue* table, const core::GUID& parentClassId) = 0;
};

// The configuration root: the metadata object at the top of a configuration's tree. Its table
// holds IMDObject's operations from getClass to setModified (slots 3-28), then the root's own
// (29-47): where other objects have their name, synonym and comment, the root has its own
// operations (its name and texts are properties of its main part). The root answers IMDObject with
// a table of its own, the whole of IMDObject (asObject).
class IConfiguration : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{12BFDDD2-36CC-11D4-940F-008048DA11F9}");
    KORVANE_MD_OBJECT_COMMON_OPERATIONS  // 3-28 (setId and setOwner ignored, getOwner null)
        virtual void
        registerObject(IMDObject* object) = 0;             // 29
    virtual void unregisterObject(IMDObject* object) = 0;  // 30
    // 31: `out` becomes the object with that id (the root too), with a reference, or null; returns `out`.
    virtual MDObjectOut& findObject(MDObjectOut& out, const core::GUID& id) = 0;
    virtual void registerTypeOwner(IMDTypeProvider* provider) = 0;    // 32
    virtual void unregisterTypeOwner(IMDTypeProvider* provider) = 0;  // 33
    // 34: `out` becomes the object that generated the type id, with a reference, or null.
    virtual MDObjectOut& typeOwner(MDObjectOut& out, const core::GUID& typeId) = 0;
    virtual int32_t partCount() = 0;                             // 35
    virtual IMDObject* part(int32_t index) = 0;                  // 36: no reference
    virtual IMDObject* findPart(const core::GUID& classId) = 0;  // 37: no reference
    // 38: the storage that holds the configuration (no reference; callers do not release it).
    virtual IConfigStorage* contentStorage() = 0;
    virtual void setContentStorage(IConfigStorage* storage) = 0;  // 39: no reference taken
    virtual IRightsCatalogue* rightsTable() = 0;                  // 40: no reference
    virtual IRightsCheck* rightsTableView() = 0;                  // 41: no reference
    // 42: the configuration this one extends (no reference), null for a root configuration.
    virtual IConfiguration* nextRoot() = 0;
    virtual void setNextRoot(int32_t value) = 0;   // 43: ignored
    virtual int32_t builtInLanguageVariant() = 0;  // 44: 0 English, 1 Russian
    virtual core::GUID defaultStyleId() = 0;       // 45
    virtual core::GUID defaultLanguageId() = 0;    // 46
    // 47: `out` becomes the Style child with that id (its base interface, a reference), or null.
    virtual core::InterfacePtr<core::IUnknown>& findStyle(core::InterfacePtr<core::IUnknown>& out,
                                                          const core::GUID& id) = 0;

    // Convenience outside the slots: what findObject and typeOwner put into their out arguments.
    MDObjectOut objectWithId(const core::GUID& id) {
        MDObjectOut out;
        return findObject(out, id);
    }
    MDObjectOut ownerOfType(const core::GUID& typeId) {
        MDObjectOut out;
        return typeOwner(out, typeId);
    }
    // Convenience outside the slots: the root as a metadata object, the same object through its
    // IMDObject table (no reference for the caller; null for a null root).
    IMDObject* asObject() {
        void* out = nullptr;
        if (queryInterface(IMDObject::iid, &out) != 0 || out == nullptr) return nullptr;
        auto* object = static_cast<IMDObject*>(out);
        object->release();
        return object;
    }
};

// The root as a metadata object (IConfiguration::asObject); null for null.
inline IMDObject* md_object_of(IConfiguration* root) { return root != nullptr ? root->asObject() : nullptr; }

// The first id of the subtree below `top` (its own too, unless `skipTop`) that two objects of the
// subtree hold, or that an object of `root` (may be null) other than the one of the subtree holds;
// the null GUID when every object's id is its own. A null id is no identity and is passed over.
inline core::GUID first_repeated_id(IMDObject* top, IConfiguration* root, bool skipTop) {
    std::set<core::GUID> seen;
    std::vector<IMDObject*> pending{top};
    while (!pending.empty()) {
        IMDObject* object = pending.back();
        pending.pop_back();
        const core::GUID id = object->id();
        if (!core::is_null(id) && !(skipTop && object == top)) {
            if (!seen.insert(id).second) return id;
            if (root != nullptr)
                if (auto holder = root->objectWithId(id); holder && holder.get() != object) return id;
        }
        IMDClass* mdClass = object->getClass();
        if (mdClass == nullptr) continue;
        for (int32_t i = mdClass->childClassCount(); i-- > 0;) {
            const core::GUID childClass = mdClass->childClassGuid(i);
            for (int32_t j = object->childCount(childClass); j-- > 0;)
                if (IMDObject* child = object->child(childClass, j)) pending.push_back(child);
        }
    }
    return {};
}

// The metadata classes the rest of the module names.
inline constexpr core::GUID CLSID_MDConfiguration = core::make_guid("{CF4ABEAB-37B2-11D4-940F-008048DA11F9}");
inline constexpr core::GUID CLSID_ConfigurationObject = core::make_guid("{B105324B-ABE6-11D4-9434-004095E12FC7}");
inline constexpr core::GUID CLSID_MDMainPart = core::make_guid("{9CD510CD-ABFC-11D4-9434-004095E12FC7}");
inline constexpr core::GUID CLSID_MDLanguage = core::make_guid("{9CD510CE-ABFC-11D4-9434-004095E12FC7}");
inline constexpr core::GUID CLSID_MDSubsystem = core::make_guid("{37F2FA9A-B276-11D4-9435-004095E12FC7}");
inline constexpr core::GUID CLSID_MDStyleElement = core::make_guid("{58848766-36EA-4076-8800-E91EB49590D7}");
inline constexpr core::GUID CLSID_MDStyle = core::make_guid("{3E5404AF-6EF8-4C73-AD11-91BD2DFAC4C8}");
inline constexpr core::GUID CLSID_MDCommonPicture = core::make_guid("{7DCD43D9-ACA5-4926-B549-1842E6A4E8CF}");
inline constexpr core::GUID CLSID_MDInterface = core::make_guid("{39BDDF6A-0C3C-452B-921C-D99CFA1C2F1B}");
inline constexpr core::GUID CLSID_MDRole = core::make_guid("{09736B02-9CAC-4E3F-B4F7-D3E9576AB948}");
inline constexpr core::GUID CLSID_MDCommonTemplate = core::make_guid("{0C89C792-16C3-11D5-B96B-0050BAE0A95D}");
inline constexpr core::GUID CLSID_MDFilterCriterion = core::make_guid("{3E7BFCC0-067D-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID CLSID_MDCommonModule = core::make_guid("{0FE48980-252D-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID CLSID_MDAttribute = core::make_guid("{888744E1-B616-11D4-9436-004095E12FC7}");

// The generated type of a configuration, owned by its main part.
inline constexpr core::GUID ConfigurationTypeId = core::make_guid("{280F5F0E-9C8A-49CC-BF6D-4D296CC17A63}");

// The configuration's main part: IMDObject's operations, then its own (slots 38 on).
class IConfigurationMainObject : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{4A0FDF21-A714-4A6B-981F-DA86232C4DBC}");
    // 38: the stored form of the password (a hash of it, or empty); never the text.
    virtual core::wstring& password(core::wstring& out) = 0;
    virtual int32_t builtInLanguageVariant() = 0;           // 39
    virtual core::ILocalString* detailedInformation() = 0;  // 40: no reference
    virtual core::ILocalString* briefInformation() = 0;     // 41: no reference
    // 42, 43: `out` becomes the Logo or Splash content part (one reference); returns `out`.
    virtual core::InterfacePtr<core::IUnknown>& logo(core::InterfacePtr<core::IUnknown>& out) = 0;
    virtual core::InterfacePtr<core::IUnknown>& splash(core::InterfacePtr<core::IUnknown>& out) = 0;
    // 44-47: the stored ids, valid while the part is held.
    virtual const core::GUID* defaultStyle() = 0;
    virtual const core::GUID* defaultLanguage() = 0;
    virtual const core::GUID* defaultInerface() = 0;
    virtual const core::GUID* defaultRole() = 0;
    virtual void setPassword(const core::wstring& text) = 0;            // 48: stores a hash of the text
    virtual void setBuiltInLanguageVariant(int32_t ordinal) = 0;        // 49
    virtual void setDetailedInformation(core::ILocalString* text) = 0;  // 50
    virtual void setBriefInformation(core::ILocalString* text) = 0;     // 51
    virtual void setDefaultStyle(const core::GUID& id) = 0;             // 52
    virtual void setDefaultLanguage(const core::GUID& id) = 0;          // 53
    virtual void setDefaultInerface(const core::GUID& id) = 0;          // 54
    virtual void setDefaultRole(const core::GUID& id) = 0;              // 55
    // 56-59: the application and external-connection modules through their content parts; a load
    // puts the object in `out` (as MDContent's loadObject) and returns `out`.
    virtual core::InterfacePtr<core::IUnknown>& loadApplicationModule(core::InterfacePtr<core::IUnknown>& out,
                                                                      const core::GUID& classId, bool* loaded) = 0;
    virtual bool saveApplicationModule() = 0;
    virtual core::InterfacePtr<core::IUnknown>& loadExternalConnectionModule(core::InterfacePtr<core::IUnknown>& out,
                                                                             const core::GUID& classId,
                                                                             bool* loaded) = 0;
    virtual bool saveExternalConnectionModule() = 0;
    virtual core::wstring& vendor(core::wstring& out) = 0;   // 60
    virtual void setVendor(const core::wstring& text) = 0;   // 61
    virtual core::wstring& version(core::wstring& out) = 0;  // 62
    virtual void setVersion(const core::wstring& text) = 0;  // 63
    // 64-65: the parent configurations through their content part.
    virtual core::InterfacePtr<core::IUnknown>& loadParentConfigurations(core::InterfacePtr<core::IUnknown>& out,
                                                                         const core::GUID& classId, bool* loaded) = 0;
    virtual bool saveParentConfigurations() = 0;
};

// A Language object: IMDObject's operations, then its own.
class ILanguageObject : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{DE1820E5-1C68-40B7-8706-CDDBD8BF4FEC}");
    virtual core::wstring& languageCode(core::wstring& out) = 0;  // 38
    virtual void setLanguageCode(const core::wstring& code) = 0;  // 39: no check
};

// The value types of metadata properties: references, reference lists, contents (type id = the
// type class's id; the content type is MDContentTypeId of md_service.h) and their value classes,
// which save themselves (core::ISerializableObject).
inline constexpr core::GUID TYPE_MDObjectRef = core::make_guid("{157FA490-4CE9-11D4-9415-008048DA11F9}");
inline constexpr core::GUID CLSID_MDObjectRefValue = core::make_guid("{45B81B4B-9540-11D4-9427-008048DA11F9}");
inline constexpr core::GUID TYPE_MDObjectRefEx = core::make_guid("{91F722A0-4CC1-11D6-A3C9-0050BAE0A776}");
inline constexpr core::GUID CLSID_MDObjectRefExValue = core::make_guid("{A03475C0-4CC1-11D6-A3C9-0050BAE0A776}");
inline constexpr core::GUID TYPE_MDObjectRefList = core::make_guid("{9CD510D6-ABFC-11D4-9434-004095E12FC7}");
inline constexpr core::GUID CLSID_MDObjectRefListValue = core::make_guid("{9CD510D7-ABFC-11D4-9434-004095E12FC7}");

// The value of a reference to one metadata object (MDObjectRef), and the content items of a
// filter criterion, which are such references. Also known as IMDObjectRefValue (slot 3 getId).
class IMDContentItem : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{18DFB3D0-4CFA-11D4-9415-008048DA11F9}");
    // slot 3: the referenced object's id that the value holds (null when none), valid while the
    // value is held.
    virtual const core::GUID* getId() = 0;
    // Convenience outside the slots: a copy of that id.
    core::GUID attributeId() { return *getId(); }
};
using IMDObjectRefValue = IMDContentItem;

// The extended reference (MDObjectRefEx): the id, a name and a list of compound ids.
class IMDObjectRefEx : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{7886AF20-4CC1-11D6-A3C9-0050BAE0A776}");
    // slot 3: assigns the three parts to the caller's objects.
    virtual void getAll(core::GUID& id, core::wstring& name, std::vector<core::CompositeID>& ids) = 0;
};

// What compares two references by their ids, given by the caller of compareWith.
class IMDRefComparer : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3692DB1D-0816-463F-A7F0-EB9B18BE52C7}");
    virtual bool compare(const core::GUID* first, const core::GUID* second) = 0;  // slot 3
};

// A reference compared through a comparer (both kinds of reference answer it).
class IMDRefComparable : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{7BAD40D3-C47F-41A2-B08C-0452AB1752CC}");
    // slot 3: false when other is no reference of the same kind or comparer no IMDRefComparer;
    // otherwise comparer's compare (own id, other's id). The third argument is not read.
    virtual bool compareWith(core::IUnknown* other, core::IUnknown* comparer, int32_t reserved) = 0;
};

// A list of metadata references (MDObjectRefList).
class IMDRefList : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{9CD510D5-ABFC-11D4-9434-004095E12FC7}");
    virtual uint32_t count() = 0;  // slot 3
    // slot 4: out holds item `index` (its value object shared), empty past the end; gives out.
    virtual core::Value& item(core::Value& out, uint32_t index) = 0;
    virtual void getItems(std::vector<core::GenericValue>& out) = 0;  // slot 5: replaces out's contents
    // Item `index` (item's answer), empty past the end.
    core::Value itemAt(uint32_t index) {
        core::Value out;
        return item(out, index);
    }
};

// The out arguments of the class interfaces: a list and a content object, each handed over with
// one reference.
using MDListOut = core::InterfacePtr<IMDRefList>;
using MDContentOut = core::InterfacePtr<core::IUnknown>;

// The factories of reference values and reference lists: made by class id for one create.
inline constexpr core::GUID CLSID_MDObjectRefFactory = core::make_guid("{AF20F51A-55E8-4660-B11C-79F4AB1AC225}");
class IMDObjectRefFactory : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{36D0C450-55E9-44F3-B70A-67358313940B}");
    // slot 3: out becomes a new reference to the id, with one reference for the caller.
    virtual void create(core::InterfacePtr<IMDObjectRefValue>& out, const core::GUID& id) = 0;
};
inline constexpr core::GUID CLSID_MDObjectRefExFactory = core::make_guid("{47D0692F-12A4-4864-A406-D70D28C7D999}");
class IMDObjectRefExFactory : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{223CB25F-BA2F-4820-B83D-5235CB213212}");
    // slot 3: out becomes a new extended reference holding copies of the three parts.
    virtual void create(core::InterfacePtr<IMDObjectRefEx>& out, const core::GUID& id, const core::wstring& name,
                        const std::vector<core::CompositeID>& ids) = 0;
};
inline constexpr core::GUID CLSID_MDObjectRefListFactory = core::make_guid("{482E3EFD-95C1-4795-9308-08069B02532F}");
class IMDObjectRefListFactory : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{4EA8A96C-5B95-403F-848C-12DD1BDBD303}");
    // slot 3: out becomes a new list of those values, in order (the item values are shared).
    virtual void create(core::InterfacePtr<IMDRefList>& out, const std::vector<core::GenericValue>& items) = 0;
};

// The content value of one content property of an object (MDContent): it names the entry
// "<owner id>.<number in lower-case hexadecimal>" of the configuration's storage and forwards the
// storage's entry operations to it. Without an owner under a configuration with a storage the
// loads answer null and the other entry operations do nothing (false, the null GUID).
inline constexpr core::GUID CLSID_MDContent = core::make_guid("{93A4D103-D9C9-40F2-872B-46042C0417E1}");
class IMDContent : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{E80EA0D4-FE4C-446F-9567-9833A72DD396}");
    virtual void attach(IMDObject* owner, uint32_t number) = 0;  // slot 3: the owner is not counted
    // slot 4: `out` becomes the entry's object through the storage's cache; `created` (may be
    // null) is false unless the storage set it. Returns `out`.
    virtual MDContentOut& loadObject(MDContentOut& out, const core::GUID& classId, bool* created) = 0;
    virtual bool saveObject() = 0;  // 5: true
    virtual MDContentOut& readObject(MDContentOut& out,
                                     const core::GUID& classId) = 0;  // 6: uncached
    virtual bool writeObject(core::IUnknown* object) = 0;             // 7: true
    virtual bool removeEntry() = 0;                                   // 8: true
    // slot 9: `out` becomes the entry's file (one reference); returns `out`.
    virtual core::InterfacePtr<core::IFile>& openEntry(core::InterfacePtr<core::IFile>& out) = 0;
    // slot 10: copies the file into the entry; takes over one reference to the file from the
    // caller (a plain pointer, as an outside caller passes it) and releases it when done.
    virtual bool writeEntry(core::IFile* file) = 0;
    virtual bool entryExists() = 0;                               // 11
    virtual core::GUID entryVersion() = 0;                        // 12
    virtual void setEntryVersion(const core::GUID& version) = 0;  // 13
    virtual core::URL url() = 0;                                  // 14: the entry's URL; empty without an owner

    // Convenience outside the slots: what loadObject, readObject and openEntry put into their out
    // arguments.
    MDContentOut cachedObject(const core::GUID& classId, bool* created) {
        MDContentOut out;
        return loadObject(out, classId, created);
    }
    MDContentOut uncachedObject(const core::GUID& classId) {
        MDContentOut out;
        return readObject(out, classId);
    }
    core::InterfacePtr<core::IFile> entryFile() {
        core::InterfacePtr<core::IFile> out;
        return openEntry(out);
    }
};

// A text kept in a storage entry as UTF-8 (TextContent); made by class id by the storage.
inline constexpr core::GUID CLSID_TextContent = core::make_guid("{D74EC4A5-387E-4132-AF53-BB79C998FD3B}");
class ITextContent : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{37F3BCA7-C4BF-4BE1-9A9D-1CB0A5615204}");
    virtual const core::wstring* text() = 0;              // slot 3: valid while the object is held
    virtual void setText(const core::wstring& text) = 0;  // slot 4
};

// The source of a type description (the configuration's generated type's domain object,
// created by the type id that the configuration registers with the process).
class ITypeDomainSource : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{B02D79FD-E43E-4880-917A-B9EB1392353D}");
    virtual core::TypeDomainPattern* pattern() = 0;  // slot 3: the object's own description
};

// The metadata navigation service: an ordinary class, not a process service; callers make a new
// instance for each use (get_metadata_service).
inline constexpr core::GUID CLSID_MDNavigator = core::make_guid("{B1C6A8A4-BC9F-11D4-9437-004095E12FC7}");
class IMDNavigator : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{B1C6A8A5-BC9F-11D4-9437-004095E12FC7}");
    // slot 3: the dotted full name: by names (Name properties) or by synonyms for the language
    // code, with or without the class names (plural or not) in the language (0 English, 1 Russian).
    virtual core::wstring& fullName(core::wstring& out, IMDObject* object, int32_t language, bool byNames,
                                    std::string_view languageCode, bool plural, bool withKind) = 0;
    // slot 4: the full name of the object with that id found from the scope; empty when none.
    virtual core::wstring& fullNameById(core::wstring& out, IMDObject* scope, const core::GUID& id, int32_t language,
                                        bool byNames, std::string_view languageCode, bool plural, bool withKind) = 0;
    // slot 5: the first child of that class with that name (letter case ignored), or null.
    virtual IMDObject* childByName(IMDObject* object, const core::wstring& name, const core::GUID& classId) = 0;
    // slot 6: the configuration at the top of the object's owner chain, without a reference for
    // the caller; null when the topmost object is no configuration (or the object is null).
    virtual IConfiguration* rootOf(IMDObject* object) = 0;
    // slot 7: the position of the child of that class with that id, -1 when there is none.
    virtual int32_t childPosition(IMDObject* object, const core::GUID& classId, const core::GUID& id) = 0;
    // slot 8: the object with that id found from the scope, without a reference; null when none.
    virtual IMDObject* objectById(IMDObject* scope, const core::GUID& id) = 0;
    // slot 9: whether the object belongs to the subsystems of the set (all of them or any).
    virtual bool inSubsystems(IMDObject* object, const std::set<core::GUID>& subsystems, bool all) = 0;
    // slot 10: adds the ids of the subtree's objects that refer to the target through the listed
    // properties of their class.
    virtual void collectReferrers(IMDObject* object, std::set<core::GUID>& out, const core::GUID& target,
                                  const std::map<core::GUID, std::vector<core::GUID>>& properties) = 0;
    // slot 11: the script object of the metadata object, bound to the context; null when its class
    // cannot be made. Returns `out`.
    virtual core::InterfacePtr<core::IUnknown>& createScriptObject(core::InterfacePtr<core::IUnknown>& out,
                                                                   core::IUnknown* context, IMDObject* object) = 0;
    // slot 12: the text of a name check's code (1 empty, 2 invalid, 3 not unique); else empty.
    virtual core::wstring& kindText(core::wstring& out, const int32_t* code) = 0;
    // slot 13: every object of the subtree of that class, the object itself included, preorder.
    virtual void objectsOfClass(std::vector<IMDObject*>& out, IMDObject* object, const core::GUID& classId) = 0;
    // slot 14: the object's presentation for the language code; an empty code stands for the code
    // of the configuration's default language.
    virtual core::wstring& presentationIn(core::wstring& out, IMDObject* object, const core::wstring& languageCode) = 0;
};

// A metadata object whose records have a reference type of their own.
class IMDReferenceOwner : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3C5E4FFB-1494-4D88-AF62-90288ED95151}");
    virtual core::GUID referenceTypeId() = 0;  // slot 3
};

// The type operations of Attribute and Filter objects, on their type description (Type). They
// follow the 35 of IMDObject in the object's main table: slots 38 on. The qualifier operations act
// only on a description of exactly one String, Number or Date; a setter that acts marks the object
// modified. The restructuring, the filter-criterion sources and the configuration check read
// slot 43.
class IMDTypedObject : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{752BB41D-05DA-4FD1-A680-78DFB6C6EB1C}");
    virtual uint32_t getLength() = 0;                               // 38: string length or digits
    virtual int32_t getAllowedLength() = 0;                         // 39: 0 fixed String, else 1
    virtual uint32_t getFractionDigits() = 0;                       // 40
    virtual bool getAllowedSign() = 0;                              // 41: true non-negative only
    virtual int32_t getDateFractions() = 0;                         // 42: 0 date, 1 time, 2 both
    virtual const core::TypeDomainPattern& getType() = 0;           // 43
    virtual void setLength(uint32_t length) = 0;                    // 44
    virtual void setAllowedLength(int32_t allowed) = 0;             // 45
    virtual void setFractionDigits(uint32_t digits) = 0;            // 46
    virtual void setAllowedSign(bool nonNegative) = 0;              // 47
    virtual void setDateFractions(int32_t fractions) = 0;           // 48
    virtual void setType(const core::TypeDomainPattern& type) = 0;  // 49: marks modified
};

// The type description of a typed object (a copy); the empty description for any other object.
inline core::TypeDomainPattern md_type_of(IMDObject* object) {
    core::InterfacePtr<IMDTypedObject> typed;
    if (object != nullptr) object->queryInterface(IMDTypedObject::iid, typed.putVoid());
    return typed ? typed->getType() : core::TypeDomainPattern();
}

// An Attribute object. The restructuring reads slot 51 (1: the field gets an index of its own).
class IAttributeObject : public IMDTypedObject {
public:
    static constexpr core::GUID iid = core::make_guid("{528BB65A-482E-4684-ACE0-5599813D2573}");
    static bool also_answers(const core::GUID& riid) { return riid == IMDTypedObject::iid; }
    virtual void setIndexing(int32_t ordinal) = 0;  // 50: no range check; marks modified
    virtual int32_t indexing() = 0;                 // 51: the Indexing ordinal
};

// A Filter object. The filter-criterion sources read slot 50 (the referenced objects), and the
// filter-criterion types slots 56-59.
class IFilterObject : public IMDTypedObject {
public:
    static constexpr core::GUID iid = core::make_guid("{BA0D7B60-067E-11D6-A3C7-0050BAE0A776}");
    static bool also_answers(const core::GUID& riid) { return riid == IMDTypedObject::iid; }
    // 50: `out` becomes the Content list (one reference); returns `out`.
    virtual core::InterfacePtr<IMDRefList>& content(core::InterfacePtr<IMDRefList>& out) = 0;
    virtual void setContent(IMDRefList* list) = 0;  // 51: no check; marks modified
    // 52: `out` becomes the Subsytems list (one reference); returns `out`.
    virtual core::InterfacePtr<IMDRefList>& subsystems(core::InterfacePtr<IMDRefList>& out) = 0;
    virtual void setSubsystems(IMDRefList* list) = 0;       // 53: marks modified
    virtual const core::GUID* defaultForm() = 0;            // 54: the id of the default form
    virtual void setDefaultForm(const core::GUID& id) = 0;  // 55: any id; marks modified
    virtual const core::GUID* typeId0() = 0;                // 56: the manager type (with 1)
    virtual const core::GUID* typeId1() = 0;                // 57
    virtual const core::GUID* typeId2() = 0;                // 58: the list type (with 3)
    virtual const core::GUID* typeId3() = 0;                // 59

    // Convenience outside the slots: what `content` puts into its out argument.
    MDListOut contentList() {
        MDListOut out;
        content(out);
        return out;
    }
};

// A TabularPart object: its four generated type ids (read only), slots 38-41. Ids 0 and 2 are
// published through IMDTypeProvider.
inline constexpr core::GUID CLSID_MDTabularPart = core::make_guid("{0195E806-B157-11D4-9435-004095E12FC7}");
class ITabularPartObject : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{A6303EAA-F60B-49CF-8427-98BE5335B99A}");
    virtual const core::GUID* typeId0() = 0;  // 38
    virtual const core::GUID* typeId1() = 0;  // 39
    virtual const core::GUID* typeId2() = 0;  // 40
    virtual const core::GUID* typeId3() = 0;  // 41
};

// What makes the values of the types an object generates (a tabular part: the column source of
// its rows for its first type id).
class IMDValueFactory : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3CCCBC00-59F6-4C72-AABA-6536A4CE4182}");
    // slot 3: out becomes the value object of the type, or null for a type of no value here.
    virtual void createValue(core::InterfacePtr<core::IUnknown>& out, const core::GUID& typeId) = 0;
};

// A Form object (the forms of a filter): the form document through its content part.
inline constexpr core::GUID CLSID_MDForm = core::make_guid("{00867C40-06B1-11D6-A3C7-0050BAE0A776}");
class IFormObject : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{AAD5326B-08BF-4AC1-B115-4CD314B4A11C}");
    // 38: `out` becomes the form document from the content store (cached; `loaded` cleared, then
    // set by the store); returns `out`.
    virtual MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId, bool* loaded) = 0;
    virtual bool saveContent() = 0;  // 39
};

// The class interfaces of the top-level metadata classes. Each is the object's main table:
// IMDObject's 35 operations (slots 3-37), then the class's own, whose slot numbers the comments
// give. A load of content puts the object into `out` (MDContent's loadObject: cached, `loaded`
// cleared, then set by the store; loadContentUncached: an object of its own, null when the entry
// cannot be opened) and returns `out`; `subsystems` puts the Subsytems list into `out` with one
// reference and returns `out`. Other folders call those noted with their callers.

// A CommonModule object: its subsystems, its module and where the module is compiled. The script
// environment of an infobase reads slots 42, 44 and 46: the client connection runs the modules of
// `client` or `server`, the external connection those of `externalConnection` or `server`.
class IMDCommonModule : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{6E9733C0-252C-11D6-A3C7-0050BAE0A776}");
    virtual MDListOut& subsystems(MDListOut& out) = 0;  // 38
    virtual void setSubsystems(IMDRefList* list) = 0;   // 39: marks modified
    virtual MDContentOut& loadContent(MDContentOut& out,
                                      const core::GUID& classId) = 0;  // 40: cached
    virtual bool saveContent() = 0;                                    // 41
    virtual bool client() = 0;                                         // 42
    virtual void setClient(bool value) = 0;                            // 43
    virtual bool server() = 0;                                         // 44
    virtual void setServer(bool value) = 0;                            // 45
    virtual bool externalConnection() = 0;                             // 46
    virtual void setExternalConnection(bool value) = 0;                // 47
};

// The template operations of CommonTemplate and Template objects.
class IMDTemplateObject : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{A89A2BF1-F23F-486C-B22C-D7511CCA96B8}");
    virtual int32_t templateType() = 0;  // 38: the TemplateType ordinal
    virtual MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId,
                                      bool* loaded) = 0;  // 39
    virtual MDContentOut& loadContentUncached(MDContentOut& out,
                                              const core::GUID& classId) = 0;  // 40
    virtual bool saveContent() = 0;                                            // 41
};

// A CommonTemplate object: the template operations, then its subsystems.
class ICommonTemplateObject : public IMDTemplateObject {
public:
    static constexpr core::GUID iid = core::make_guid("{47D2E1E2-2389-11D5-B979-0050BAE0A95D}");
    virtual MDListOut& subsystems(MDListOut& out) = 0;  // 42
    virtual void setSubsystems(IMDRefList* list) = 0;   // 43: marks modified
};

// An Interface object.
class IInterfaceObject : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{5F084452-37DD-463B-8F52-DA1ED946DC98}");
    virtual MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId,
                                      bool* loaded) = 0;  // 38
    virtual bool saveContent() = 0;                       // 39
    virtual uint8_t nonSwitchable() = 0;                  // 40: the negation of Switchable
    virtual void setNonSwitchable(uint8_t value) = 0;     // 41: stored as given; marks modified
    virtual MDListOut& subsystems(MDListOut& out) = 0;    // 42
    virtual void setSubsystems(IMDRefList* list) = 0;     // 43: marks modified
};

// A StyleElement object.
class IStyleElementObject : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{9E266284-E4AF-4128-917B-8D640BA0EC01}");
    virtual int32_t elementType() = 0;                  // 38: the StyleElementType ordinal
    virtual void setElementType(int32_t ordinal) = 0;   // 39: no range check; marks modified
    virtual MDListOut& subsystems(MDListOut& out) = 0;  // 40
    virtual void setSubsystems(IMDRefList* list) = 0;   // 41: leaves the modified flag
};

// A Style object (saveContent stands between the two loads here).
class IStyleObject : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{276142B4-9130-4DFD-83DB-C583110CCB91}");
    virtual MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId,
                                      bool* loaded) = 0;  // 38
    virtual bool saveContent() = 0;                       // 39
    virtual MDContentOut& loadContentUncached(MDContentOut& out,
                                              const core::GUID& classId) = 0;  // 40
    virtual MDListOut& subsystems(MDListOut& out) = 0;                         // 41
    virtual void setSubsystems(IMDRefList* list) = 0;                          // 42: leaves the modified flag
};

// A CommonPicture object.
class ICommonPictureObject : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{7B77F6C8-57FE-4E75-B81F-6E7B13CCAFB5}");
    virtual MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId,
                                      bool* loaded) = 0;  // 38
    virtual bool saveContent() = 0;                       // 39
    virtual MDListOut& subsystems(MDListOut& out) = 0;    // 40
    virtual void setSubsystems(IMDRefList* list) = 0;     // 41: leaves the modified flag
};

// A Role object. The rights catalogue of the users folder calls slot 38 with `uncached` false.
class IRoleObject : public IMDObject {
public:
    static constexpr core::GUID iid = core::make_guid("{979A7E45-5C60-4A36-9CD1-3C50B6D3C46C}");
    // 38: `out` becomes the role's rights table stamped with the role's id: the table the content
    // store shares (uncached false) or a copy of its own (true); null when the content part yields
    // none. Returns `out`.
    virtual core::InterfacePtr<IRoleRights>& rights(core::InterfacePtr<IRoleRights>& out, bool uncached) = 0;
    virtual bool saveContent() = 0;                     // 39: writes the shared table back
    virtual MDListOut& subsystems(MDListOut& out) = 0;  // 40
    virtual void setSubsystems(IMDRefList* list) = 0;   // 41: marks modified

    // Convenience outside the slots: what `rights` puts into its out argument (a template so that
    // IRoleRights is complete where it is used).
    template <class Rights = IRoleRights>
    core::InterfacePtr<Rights> rightsTable(bool uncached) {
        core::InterfacePtr<Rights> out;
        rights(out, uncached);
        return out;
    }
};

// Metadata classes of the top level not named above, and properties other folders read.
inline constexpr core::GUID CLSID_MDTemplate = core::make_guid("{3DAEA016-69B7-4ED4-9453-127911372FE6}");

// The metadata link index: a process service found by its interface id (its category). Every
// operation runs under the index's lock; out vectors hold one reference per element.
inline constexpr core::GUID CLSID_MDLinkIndex = core::make_guid("{F81C9532-45FF-491A-81DF-367EA47CB157}");
class IMDLinkIndex : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{BFD90C0A-2E48-4997-8E9E-51D67BBB0815}");
    // slot 3: builds the caches for the root (entries present from an earlier build stay).
    virtual void rebuild(IMDObject* root) = 0;
    virtual void clear() = 0;  // slot 4: empties the caches and lets the root go
    // slot 5: the objects whose BasedOn names the object.
    virtual void basedOnThis(IMDObject* object, std::vector<core::InterfacePtr<IMDObject>>& out) = 0;
    // slot 6: the objects the object's BasedOn names.
    virtual void basedOnList(IMDObject* object, std::vector<core::InterfacePtr<IMDObject>>& out) = 0;
    // slot 7: the top-level objects of id-set classes whose set holds the object's id.
    virtual void usersOf(IMDObject* object, std::vector<core::InterfacePtr<IMDObject>>& out) = 0;
};

// Categories and the interface through which the link index finds links defined by other modules.
namespace md_category {
// Objects of such a class have the property BasedOn.
inline constexpr core::GUID based_on_holder = core::make_guid("{4C5DCF59-BE65-45A8-AF86-7A32FBD1FADD}");
// Top-level objects of such a class answer IMDIdSetSource.
inline constexpr core::GUID id_set_source = core::make_guid("{75A6DFAE-49D5-487B-AE61-B0078B77BDA3}");
}  // namespace md_category
namespace md_property {
inline constexpr core::GUID based_on = core::make_guid("{A1F564FD-C8E2-4AEA-9E6E-2EE5FD5C2ED4}");
}  // namespace md_property

// The ids of the objects an object uses.
class IMDIdSetSource : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{BA3C9210-01B2-4165-964B-186C5B5B4685}");
    // Slots 3 and 4 are operations of the objects' own that the metadata layer does not call.
    virtual void reserved3() {}
    virtual void reserved4() {}
    virtual void collectIds(std::set<core::GUID>& out) = 0;  // slot 5: adds the ids
};

}  // namespace korvane
