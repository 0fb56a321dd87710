// The configuration check and its extension points: the error records every checker appends to,
// the objects met by the walk, the check that the host runs and the checker interfaces under whose
// ids (also their categories) other modules register checkers of their own.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "interfaces/md_object.h"
#include "platform/core/guid.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// An object related to an error.
struct CheckErrorItem {
    core::GUID objectId{};
    core::GUID propertyId{};  // null: no property
    core::wstring text;
};

// One error of a configuration: where it is reported, its message text and related objects.
struct CheckError {
    core::GUID objectId{};
    core::GUID propertyId{};  // null: no property
    core::wstring text;
    std::vector<CheckErrorItem> related;
};

// Errors in the order they were found; checkers append at the end.
using CheckErrorList = std::vector<CheckError>;

// The objects the walk met, by id (the first object met with an id keeps it); one reference each.
using ObjectsById = std::unordered_map<core::GUID, core::InterfacePtr<IMDObject>, core::GuidHash>;

// The host's object that gives the language of class names in full names. Only slot 5 is used.
class ILanguageSource : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{8F48709D-8D4E-4BD2-B0F5-63A5E0B2FB1F}");
    virtual void reserved3() = 0;    // slot 3
    virtual void reserved4() = 0;    // slot 4
    virtual int32_t language() = 0;  // slot 5: 0 English, 1 Russian
};

inline constexpr core::GUID CLSID_ConfigurationCheck = core::make_guid("{ED767508-A938-46A9-BF6A-05F2568C1A2E}");

// The configuration check that the host runs.
class IConfigurationCheck : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A95A8D7B-3BC8-4CF3-877C-DC0ADE7525D5}");
    // slot 3: checks the configuration (its root); true when no error was found. A null
    // configuration gives false.
    virtual bool check(IMDObject* configuration, ILanguageSource* languageSource) = 0;
    // slot 4: the errors of the last check; valid until the next check or the object's end.
    virtual const CheckErrorList* errors() = 0;
    // slot 5: the full name the last check recorded for the id; empty when the id was not met.
    virtual const core::wstring& fullName(const core::GUID& id) = 0;
};

// A checker of the whole configuration (the id is also its category).
class IConfigChecker : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{BE723561-65AD-4E85-ADFC-AE4A3E002D6E}");
    // slot 3: appends the configuration's errors; objects is read-only.
    virtual void check(IMDObject* configuration, const ObjectsById* objects, CheckErrorList* errors) = 0;
};

// A path: a way down from the configuration root, one child class per level.
using CheckPath = std::vector<core::GUID>;

// A checker of the objects that registered paths reach (the id is also its category).
class IPathChecker : public IConfigChecker {
public:
    static constexpr core::GUID iid = core::make_guid("{98465101-C4A8-43DC-A742-E1522E31EDE1}");
    // A path checker answers IConfigChecker with this table too.
    static bool also_answers(const core::GUID& riid) { return riid == IConfigChecker::iid; }
    virtual core::GUID classId() = 0;                                           // slot 4
    virtual void reserved5(core::IUnknown* first, core::IUnknown* second) = 0;  // slot 5: ignored
    virtual void reserved6(core::IUnknown* first, core::IUnknown* second) = 0;  // slot 6: ignored
    // slot 7: adds the path under the key unless an equal one is there.
    virtual void addPath(const core::GUID* key, const CheckPath* path) = 0;
    // slot 8: removes an equal path under the key; later paths keep their order.
    virtual void removePath(const core::GUID* key, const CheckPath* path) = 0;
};

// Answered by a checker class that registers paths with the path checkers.
class IPathRegistrar : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3F6634AB-E5C8-4D89-A357-50401C8513ED}");
    // slot 3: registers its paths through addPath/removePath; checkerClassId tells the kind of checker.
    virtual void registerPaths(IMDObject* configuration, IPathChecker* checker, const core::GUID* checkerClassId) = 0;
};

// Answered by a metadata object that checks itself when a path reaches it.
class ISelfCheck : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{C808FC72-A8BE-4310-8654-35213EF291E6}");
    virtual void check(CheckErrorList* errors) = 0;  // slot 3: appends
};

}  // namespace korvane
