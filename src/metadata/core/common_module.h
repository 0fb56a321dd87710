// The CommonModule metadata class: CommonModuleClass and CommonModuleObject, a module of the
// configuration with its subsystems, its text kept as content (Module) and the three flags that say
// where it is compiled (Client, Server, ExternalConnection).
#pragma once

#include "interfaces/md_object.h"
#include "metadata/core/md_class.h"
#include "metadata/core/md_content_object.h"

namespace korvane {

inline constexpr core::GUID CLSID_CommonModuleClassClass = core::make_guid("{4DCC50C0-252D-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID CLSID_CommonModuleObjectClass = core::make_guid("{68BED060-252D-11D6-A3C7-0050BAE0A776}");

namespace common_module_property {
inline constexpr core::GUID module = core::make_guid("{D5963243-262E-4398-B4D7-FB16D06484F6}");
inline constexpr core::GUID client = core::make_guid("{436AF77A-E846-4084-818B-740A3378518E}");
inline constexpr core::GUID server = core::make_guid("{6275A02E-96F0-4347-975A-2D661E6A0675}");
inline constexpr core::GUID external_connection = core::make_guid("{D12660A6-7298-4AE2-A332-B95A6459A280}");
}  // namespace common_module_property

class CommonModuleClass final : public MDClass {
public:
    CommonModuleClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class CommonModuleObject final : public MDObjectWith<MDContentObject, IMDCommonModule> {
public:
    CommonModuleObject();

    MDListOut& subsystems(MDListOut& out) override { return out = heldSubsystems(); }
    void setSubsystems(IMDRefList* list) override { replaceSubsystems(list, true); }
    MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId) override {
        return out = loadPartContent(classId, nullptr);
    }
    bool saveContent() override { return savePartContent(); }
    bool client() override { return client_; }
    void setClient(bool value) override;
    bool server() override { return server_; }
    void setServer(bool value) override;
    bool externalConnection() override { return externalConnection_; }
    void setExternalConnection(bool value) override;

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;

private:
    bool* flag(int32_t ordinal);

    bool client_ = true;
    bool server_ = false;
    bool externalConnection_ = false;
};

}  // namespace korvane
