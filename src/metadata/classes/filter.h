// The Filter metadata class: FilterClass (which declares the right View through
// IMDRightsProvider) and FilterObject, a filter criterion of the configuration: the type it selects
// by (Type), the objects it covers (Content), its subsystems, its default form and its forms (the
// children of class Form). Each filter owns four generated type ids (0 and 1 for its manager type,
// 2 and 3 for its list type) and registers ids 0 and 2 with the root while attached.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/classes/generated_type_ids.h"
#include "metadata/classes/md_typed_object.h"
#include "metadata/core/md_class.h"

namespace korvane {

inline constexpr core::GUID CLSID_FilterClassClass = core::make_guid("{990923C0-067D-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID CLSID_FilterObjectClass = core::make_guid("{990923C1-067D-11D6-A3C7-0050BAE0A776}");

namespace filter_property {
inline constexpr core::GUID type = core::make_guid("{B1053250-ABE6-11D4-9434-004095E12FC7}");
inline constexpr core::GUID content = core::make_guid("{E1E8EA40-0906-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID default_form = core::make_guid("{3E8C558E-64B4-405D-8AD3-7FAF63B866BA}");
}  // namespace filter_property

class FilterClass final : public MDClass, public IMDRightsProvider {
public:
    FilterClass();

    KORVANE_MD_CLASS_UNKNOWN

    MDObjectOut& createObject(MDObjectOut& out) override;
    // The class's rights group holding View, and the class entered under the parent class.
    void registerRights(IRightsCatalogue* table, const core::GUID& parentClassId) override;

protected:
    void* findInterface(const core::GUID& riid) override;
};

class FilterObject final : public MDObjectWith<MDTypedObject, IFilterObject>, public IMDTypeProvider {
public:
    FilterObject();

    KORVANE_MD_OBJECT_UNKNOWN
    KORVANE_MD_TYPED_OPERATIONS

    void initNew() override;
    void attach() override;
    void detach() override;

    MDListOut& content(MDListOut& out) override { return out = content_; }
    void setContent(IMDRefList* list) override;
    MDListOut& subsystems(MDListOut& out) override { return out = heldSubsystems(); }
    void setSubsystems(IMDRefList* list) override { replaceSubsystems(list, true); }
    const core::GUID* defaultForm() override { return &defaultForm_; }
    void setDefaultForm(const core::GUID& id) override;
    const core::GUID* typeId0() override { return &typeIds_.ids[0]; }
    const core::GUID* typeId1() override { return &typeIds_.ids[1]; }
    const core::GUID* typeId2() override { return &typeIds_.ids[2]; }
    const core::GUID* typeId3() override { return &typeIds_.ids[3]; }

    // IMDTypeProvider: publishes ids 0 and 2; answers for all four.
    void typeIds(std::vector<core::GUID>& out) override;
    int32_t indexOfTypeId(const core::GUID& id) override;
    core::GUID& typeId(core::GUID& out, int32_t index) override;
    void regenerateTypeIds() override;

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    // {3, ids 0-3, {2, common block, type}, Content, Subsytems, DefaultForm}; versions below 2
    // carry no ids, versions below 3 a 32-bit number for the default form's first 32 bits.
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;

private:
    core::InterfacePtr<IMDRefList> content_;
    core::GUID defaultForm_{};
    GeneratedTypeIds typeIds_;
};

}  // namespace korvane
