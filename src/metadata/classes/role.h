// The Role metadata class: RoleClass (no component class of its own) and RoleObject, a named set of
// access rights: its rights table is the content of its Rights property (a RoleRights object in the
// content store), handed out stamped with the role's id; with its subsystems.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/core/md_class.h"
#include "metadata/core/md_content_object.h"

namespace korvane {

inline constexpr core::GUID CLSID_RoleObjectClass = core::make_guid("{BADC936A-F1DC-43C1-8776-91D0F3258C9B}");

namespace role_property {
inline constexpr core::GUID rights = core::make_guid("{3245B9FE-57F9-43DC-9C11-030F0617CE16}");
}  // namespace role_property

class RoleClass final : public MDClass {
public:
    RoleClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class RoleObject final : public MDObjectWith<MDContentObject, IRoleObject> {
public:
    RoleObject();

    core::InterfacePtr<IRoleRights>& rights(core::InterfacePtr<IRoleRights>& out, bool uncached) override;
    bool saveContent() override { return savePartContent(); }
    MDListOut& subsystems(MDListOut& out) override { return out = heldSubsystems(); }
    void setSubsystems(IMDRefList* list) override { replaceSubsystems(list, true); }

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    // {2, common block, Subsytems}; versions below 2 carry a discarded list after the common block,
    // version 0 no Subsytems.
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;
};

}  // namespace korvane
