// korvane::MDNavigator: walks metadata trees without knowing their classes (full names, children
// by name, the root above an object, objects by id or class, subsystems, referrers, presentations
// and script objects). It holds no state; callers make one per use.
#pragma once

#include "interfaces/md_object.h"
#include "interfaces/md_script_object.h"
#include "platform/core/object.h"

namespace korvane {

// The generic script object of metadata objects and the interface that binds one.
inline constexpr core::GUID CLSID_MDScriptObject = CLSID_MetadataObjectWrapper;
using IMDScriptObjectBind = IMDScriptObject;

class MDNavigator final : public core::Implements<IMDNavigator> {
public:
    core::wstring& fullName(core::wstring& out, IMDObject* object, int32_t language, bool byNames,
                            std::string_view languageCode, bool plural, bool withKind) override;
    core::wstring& fullNameById(core::wstring& out, IMDObject* scope, const core::GUID& id, int32_t language,
                                bool byNames, std::string_view languageCode, bool plural, bool withKind) override;
    IMDObject* childByName(IMDObject* object, const core::wstring& name, const core::GUID& classId) override;
    IConfiguration* rootOf(IMDObject* object) override;
    int32_t childPosition(IMDObject* object, const core::GUID& classId, const core::GUID& id) override;
    IMDObject* objectById(IMDObject* scope, const core::GUID& id) override;
    bool inSubsystems(IMDObject* object, const std::set<core::GUID>& subsystems, bool all) override;
    void collectReferrers(IMDObject* object, std::set<core::GUID>& out, const core::GUID& target,
                          const std::map<core::GUID, std::vector<core::GUID>>& properties) override;
    core::InterfacePtr<core::IUnknown>& createScriptObject(core::InterfacePtr<core::IUnknown>& out,
                                                           core::IUnknown* context, IMDObject* object) override;
    core::wstring& kindText(core::wstring& out, const int32_t* code) override;
    void objectsOfClass(std::vector<IMDObject*>& out, IMDObject* object, const core::GUID& classId) override;
    core::wstring& presentationIn(core::wstring& out, IMDObject* object, const core::wstring& languageCode) override;
};

}  // namespace korvane
