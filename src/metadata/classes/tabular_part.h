// The TabularPart metadata class: TabularPartClass and TabularPartObject, a named table inside an
// object of another module's class, whose columns are its Attribute children. Each tabular part
// owns four generated type ids; ids 0 and 2 are published to the root, and for id 0 it makes the
// column source of its rows (IMDValueFactory).
#pragma once

#include "interfaces/md_object.h"
#include "metadata/classes/generated_type_ids.h"
#include "metadata/core/md_class.h"
#include "metadata/core/md_object.h"

namespace korvane {

inline constexpr core::GUID CLSID_TabularPartObjectClass = core::make_guid("{0195E801-B157-11D4-9435-004095E12FC7}");
inline constexpr core::GUID CLSID_TabularPartClassClass = core::make_guid("{0195E802-B157-11D4-9435-004095E12FC7}");

class TabularPartClass final : public MDClass {
public:
    TabularPartClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class TabularPartObject final : public MDObjectWith<MDObject, ITabularPartObject>,
                                public IMDTypeProvider,
                                public IMDValueFactory {
public:
    TabularPartObject();

    KORVANE_MD_OBJECT_UNKNOWN

    void initNew() override;
    void attach() override;
    void detach() override;

    const core::GUID* typeId0() override { return &typeIds_.ids[0]; }
    const core::GUID* typeId1() override { return &typeIds_.ids[1]; }
    const core::GUID* typeId2() override { return &typeIds_.ids[2]; }
    const core::GUID* typeId3() override { return &typeIds_.ids[3]; }

    // IMDTypeProvider: ids 0 and 2, in that order; the modified flag is left alone.
    void typeIds(std::vector<core::GUID>& out) override;
    int32_t indexOfTypeId(const core::GUID& id) override;
    core::GUID& typeId(core::GUID& out, int32_t index) override;
    void regenerateTypeIds() override;

    // IMDValueFactory: for type id 0 a column source bound to this tabular part and its
    // attributes; null for any other id, or when the source cannot be made.
    void createValue(core::InterfacePtr<core::IUnknown>& out, const core::GUID& typeId) override;

protected:
    void* findInterface(const core::GUID& riid) override;
    // {2, ids 0-3, {0, common block}}; version 0 has no ids, version 1 ids 0 and 1 only.
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;

private:
    GeneratedTypeIds typeIds_;
};

}  // namespace korvane
