// The Subsystem metadata class: SubsystemClass and SubsystemObject, a named group of the
// configuration that nests (its one child class is itself), with a help page kept as content (Help)
// and whether that help goes into the help contents. Subsystems are written inline in their
// parent's blocks: the object answers no IMDTreePersist and has no class interface.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/core/md_class.h"
#include "metadata/core/md_content_object.h"

namespace korvane {

inline constexpr core::GUID CLSID_SubsystemObjectClass = core::make_guid("{37F2FA9B-B276-11D4-9435-004095E12FC7}");
inline constexpr core::GUID CLSID_SubsystemClassClass = core::make_guid("{37F2FA9C-B276-11D4-9435-004095E12FC7}");

class SubsystemClass final : public MDClass {
public:
    SubsystemClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class SubsystemObject final : public MDContentObject {
public:
    SubsystemObject();

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;

private:
    bool includeHelpInContents_ = false;
};

}  // namespace korvane
