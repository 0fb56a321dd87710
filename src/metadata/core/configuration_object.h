// korvane::ConfigurationObject: the configuration root. It holds one part object per part class and
// forwards properties and children to the part that owns them; it keeps the registry of attached
// objects by id, the owners of generated type ids, the rights table and the content storage.
#pragma once

#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "interfaces/md_object.h"
#include "metadata/core/md_object.h"
#include "platform/core/object.h"
#include "platform/core/serializable_object.h"

namespace korvane {

class ConfigurationClass;

class ConfigurationObject final
    : public core::Implements<IMDObject, IConfiguration, core::ISerializableObject, IMDTreePersist>,
      protected MDOwnerHost {
public:
    ConfigurationObject();
    ~ConfigurationObject() override;

    // A plain root after its final construction, or null when that fails.
    static core::InterfacePtr<IMDObject> createInstance();
    // Creates its parts and its rights table; negative when it cannot.
    core::HRESULT finalConstruct() override;
    void finalRelease() override;

    IMDClass* getClass() override;
    int32_t getNumber() override { return number_; }
    const core::GUID* getId() override { return &id_; }
    // IMDObject and IConfiguration both carry the by-value convenience: this one answers here.
    core::GUID id() { return id_; }
    void setId(const core::GUID&) override {}
    void setOwner(IMDOwner*) override {}
    IMDOwner* getOwner() override { return nullptr; }
    void initNew() override;
    void attach() override;
    void detach() override;
    void getPropertyById(const core::GUID& propertyId, core::Value& out) override;
    bool setPropertyById(const core::GUID& propertyId, const core::Value& value) override;
    bool checkPropertyById(const core::GUID& propertyId, core::Value& value, core::wstring& message,
                           bool allowFix) override;
    void getProperty(int32_t ordinal, core::Value& out) override;
    bool setProperty(int32_t ordinal, const core::Value& value) override;
    bool checkProperty(int32_t ordinal, core::Value& value, core::wstring& message, bool allowFix) override;
    int32_t childCount(const core::GUID& classId) override;
    IMDObject* findChild(const core::GUID& classId, const core::GUID& id) override;
    IMDObject* child(const core::GUID& classId, int32_t position) override;
    void addChild(IMDObject* child) override;
    void moveChild(const core::GUID& classId, int32_t from, int32_t to) override;
    void removeChildById(const core::GUID& classId, const core::GUID& id) override;
    void removeChild(const core::GUID& classId, int32_t position) override;
    void extractChild(MDObjectOut& out, const core::GUID& classId, const core::GUID& id) override;
    void insertChild(int32_t position, IMDObject* child) override;
    bool isModified() override;
    void setModified(bool modified) override;
    // The name, synonym and comment of the configuration are those of its main part.
    core::wstring name() override;
    void synonym(core::wstring& out, std::string_view languageCode) override;
    core::ILocalString* synonymObject() override;
    core::wstring comment() override;
    void presentation(core::wstring& out, std::string_view languageCode) override;
    void setName(const core::wstring& name) override;
    void setSynonym(std::string_view languageCode, const core::wstring& text) override;
    void setSynonymObject(core::ILocalString* synonym) override;
    void setComment(const core::wstring& comment) override;

    void registerObject(IMDObject* object) override;
    void unregisterObject(IMDObject* object) override;
    MDObjectOut& findObject(MDObjectOut& out, const core::GUID& id) override { return out = objectOfId(id); }
    void registerTypeOwner(IMDTypeProvider* provider) override;
    void unregisterTypeOwner(IMDTypeProvider* provider) override;
    MDObjectOut& typeOwner(MDObjectOut& out, const core::GUID& typeId) override { return out = ownerOf(typeId); }
    int32_t partCount() override { return static_cast<int32_t>(parts_.size()); }
    IMDObject* part(int32_t index) override;
    IMDObject* findPart(const core::GUID& classId) override;
    IConfigStorage* contentStorage() override { return contentStorage_; }
    void setContentStorage(IConfigStorage* storage) override { contentStorage_ = storage; }
    IRightsCatalogue* rightsTable() override { return rightsTable_.get(); }
    IRightsCheck* rightsTableView() override;
    IConfiguration* nextRoot() override { return nullptr; }
    void setNextRoot(int32_t) override {}
    int32_t builtInLanguageVariant() override;
    core::GUID defaultStyleId() override;
    core::GUID defaultLanguageId() override;
    core::InterfacePtr<core::IUnknown>& findStyle(core::InterfacePtr<core::IUnknown>& out,
                                                  const core::GUID& id) override {
        return out = styleOfId(id);
    }

    const core::GUID* classId() override { return &CLSID_ConfigurationObject; }
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;
    void saveTree(core::IOutPersistenceStorage* storage) override;
    void loadTree(core::IInPersistenceStorage* storage, MDStoredChildren& out) override;

protected:
    IMDObject* ownerSeenByChildren() override { return this; }
    // The root accepts every change of its parts' properties.
    bool validateChildProperty(IMDObject*, const core::GUID&, core::Value&, core::wstring&, bool) override {
        return true;
    }

private:
    // What findObject, typeOwner and findStyle hand out.
    core::InterfacePtr<IMDObject> objectOfId(const core::GUID& id);
    core::InterfacePtr<IMDObject> ownerOf(const core::GUID& typeId);
    core::InterfacePtr<core::IUnknown> styleOfId(const core::GUID& id);
    IMDObject* partOfProperty(const core::GUID& propertyId);
    IMDObject* partOfChildClass(const core::GUID& classId);
    IMDObject* mainPart();
    IConfigurationMainObject* mainPartObject();
    void declareRights(IMDClass* mdClass, const core::GUID& parent, std::vector<core::GUID>& path);
    void initNewPartsOtherThan(const std::set<IMDObject*>& loaded);

    int32_t number_ = 0;
    core::GUID id_{};
    core::InterfacePtr<MDOwner> ownOwner_;
    core::InterfacePtr<ConfigurationClass> class_;
    std::vector<core::InterfacePtr<IMDObject>> parts_;
    std::set<IMDTypeProvider*> typeProviders_;
    std::unordered_map<core::GUID, core::InterfacePtr<IMDObject>, core::GuidHash> typeOwners_;
    // The objects by id: an object whose id changes moves its entry on the thread that edits the
    // configuration while rights checks look objects up on others, so the map changes and is read
    // under `registryLock_` (held for the map alone; a released entry goes after it).
    std::mutex registryLock_;
    std::unordered_map<core::GUID, core::InterfacePtr<IMDObject>, core::GuidHash> registry_;
    IConfigStorage* contentStorage_ = nullptr;
    core::InterfacePtr<IRightsCatalogue> rightsTable_;
};

// The creator of the component class: plain or aggregated; with an outer object the requested
// interface is asked of the new object, and a refused one fails the creation.
core::HRESULT create_ConfigurationObject_component(core::IUnknown* outer, const core::GUID& riid, void** out);

}  // namespace korvane
