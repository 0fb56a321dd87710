// The configuration checkers of this module: the content of filter criteria, and the two path
// checkers that other modules feed with paths during the check (objects that check themselves,
// names that must be distinct across the objects of one key's paths).
#pragma once

#include <unordered_map>
#include <vector>

#include "interfaces/config_check.h"
#include "platform/core/object.h"

namespace korvane {

inline constexpr core::GUID CLSID_FilterContentChecker = core::make_guid("{26BDEEAF-3867-42BF-BE69-ED1B5537915B}");
inline constexpr core::GUID CLSID_ObjectCheckRunner = core::make_guid("{F7268067-DDC9-4A43-8439-423415814BAE}");
inline constexpr core::GUID CLSID_UniqueNameChecker = core::make_guid("{95EE067F-0154-487B-BAF4-DE08CB87718A}");

// Each Content item of a criterion directly below the root must have a type the criterion shares,
// and no unlimited String nor the excluded type; errors 5068 on the criterion's Content.
class FilterContentChecker final : public core::Implements<IConfigChecker> {
public:
    void check(IMDObject* configuration, const ObjectsById* objects, CheckErrorList* errors) override;
};

// The path table of a path checker: per key, the distinct paths in the order they were added.
class PathCheckerBase : public core::Implements<IPathChecker> {
public:
    void reserved5(core::IUnknown*, core::IUnknown*) override {}
    void reserved6(core::IUnknown*, core::IUnknown*) override {}
    void addPath(const core::GUID* key, const CheckPath* path) override;
    void removePath(const core::GUID* key, const CheckPath* path) override;

protected:
    using PathTable = std::unordered_map<core::GUID, std::vector<CheckPath>, core::GuidHash>;
    const PathTable& paths() const { return paths_; }

private:
    PathTable paths_;
};

// Every object a path reaches that answers ISelfCheck checks itself.
class ObjectCheckRunner final : public PathCheckerBase {
public:
    void check(IMDObject* configuration, const ObjectsById* objects, CheckErrorList* errors) override;
    core::GUID classId() override { return CLSID_ObjectCheckRunner; }
};

// The objects reached by the paths of one key bear distinct names (without regard to case); one
// error 5082 on the root per name borne by two or more of them.
class UniqueNameChecker final : public PathCheckerBase {
public:
    void check(IMDObject* configuration, const ObjectsById* objects, CheckErrorList* errors) override;
    core::GUID classId() override { return CLSID_UniqueNameChecker; }
};

}  // namespace korvane
