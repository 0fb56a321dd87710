// The Interface metadata class: InterfaceClass (which declares the right Use through
// IMDRightsProvider) and InterfaceObject, an interface of the configuration with its description
// kept as content (Interface), whether it is switchable and its subsystems. Interfaces are rights
// objects: attached objects are entered in the configuration's rights table.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/core/md_class.h"
#include "metadata/core/md_content_object.h"

namespace korvane {

inline constexpr core::GUID CLSID_InterfaceClassClass = core::make_guid("{B9508F42-5E57-422E-87A4-F8873D95C020}");
inline constexpr core::GUID CLSID_InterfaceObjectClass = core::make_guid("{D4B540A6-6DDC-4671-8182-991CD17F84AF}");

namespace md_category {
// Declared by Interface, Filter and the configuration root class; tested by other modules.
inline constexpr core::GUID interface_like = core::make_guid("{53422320-5408-4CB4-8231-DF31F14127D3}");
}  // namespace md_category

namespace interface_property {
inline constexpr core::GUID description = core::make_guid("{E14360BB-C165-49E7-A9BF-5D78C3C66A63}");
inline constexpr core::GUID switchable = core::make_guid("{294048E0-D1F1-11D5-A3C1-0050BAE0A776}");
}  // namespace interface_property

class InterfaceClass final : public MDClass, public IMDRightsProvider {
public:
    InterfaceClass();

    KORVANE_MD_CLASS_UNKNOWN

    MDObjectOut& createObject(MDObjectOut& out) override;
    // A graph of this class holding Use, and the class's node under the parent class's node.
    void registerRights(IRightsCatalogue* table, const core::GUID& parentClassId) override;

protected:
    void* findInterface(const core::GUID& riid) override;
};

class InterfaceObject final : public MDObjectWith<MDContentObject, IInterfaceObject> {
public:
    InterfaceObject();

    MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId, bool* loaded) override {
        return out = loadPartContent(classId, loaded);
    }
    bool saveContent() override { return savePartContent(); }
    uint8_t nonSwitchable() override { return nonSwitchable_; }
    void setNonSwitchable(uint8_t value) override;
    MDListOut& subsystems(MDListOut& out) override { return out = heldSubsystems(); }
    void setSubsystems(IMDRefList* list) override { replaceSubsystems(list, true); }

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;

private:
    uint8_t nonSwitchable_ = 0;
};

}  // namespace korvane
