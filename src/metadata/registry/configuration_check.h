// The configuration check that the host runs: one walk over the metadata tree that records the
// objects and their full names and reports names used twice among the children of one class under
// one parent, then every checker that a module registered under the checker categories.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "interfaces/config_check.h"
#include "interfaces/md_object.h"
#include "interfaces/md_service.h"
#include "platform/core/case_fold.h"
#include "platform/core/object.h"

namespace korvane {

using FullNameMap = std::unordered_map<core::GUID, core::wstring, core::GuidHash>;
using NameSet = std::unordered_set<core::wstring, core::NoCaseHash, core::NoCaseEqual>;

// One level of the walk: what every level shares, and the names of the siblings it visits.
struct CheckWalker {
    IMDService* service = nullptr;
    CheckErrorList* errors = nullptr;
    int32_t language = 0;
    FullNameMap* names = nullptr;
    ObjectsById* objects = nullptr;
    NameSet* siblings = nullptr;  // null for the root, whose name is compared with nothing

    // Records the object and its name, then visits its children class by class, depth first.
    void visit(IMDObject* object) const;
};

class ConfigurationCheck final : public core::Implements<IConfigurationCheck> {
public:
    bool check(IMDObject* configuration, ILanguageSource* languageSource) override;
    const CheckErrorList* errors() override { return &errors_; }
    const core::wstring& fullName(const core::GUID& id) override;

private:
    FullNameMap names_;
    CheckErrorList errors_;
};

}  // namespace korvane
