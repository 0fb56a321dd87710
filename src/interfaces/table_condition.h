// The condition that a virtual table's condition parameter carries: the compiler's holder of the
// condition ({2B2BE00D-…}, written as engine SQL for the table's names) and the host's condition
// object ({CE910203-…}, IConditionObject) that keeps it and serves as the parameter's value.
#pragma once

#include <utility>
#include <vector>

#include "platform/core/composite_id.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class IVirtualTableCondition : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{2B2BE00D-53C4-4019-BDF6-7D81308EFF9C}");
    // slot 3: the condition as engine SQL, the allowed fields' names renamed by `nameMap`
    // entries {from, to} (an empty `from`: `to` is the prefix of the names no entry renames);
    // the ids of the fields written are collected.
    virtual void writeSql(core::wstring& out, const std::vector<std::pair<core::wstring, core::wstring>>& nameMap) = 0;
    // slot 4: the ids of the fields the last writeSql wrote.
    virtual void collectedIds(std::vector<core::CompositeID>& out) = 0;
};

class IConditionObject : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A763CFBB-F94F-4C67-8E13-0E96A3A7F353}");
    virtual void setCondition(core::IUnknown* holder) = 0;       // slot 3
    virtual core::InterfacePtr<core::IUnknown> condition() = 0;  // slot 4
};

inline constexpr core::GUID CLSID_ConditionObject = core::make_guid("{CE910203-C93E-47BB-908D-D95E6444F7B9}");

}  // namespace korvane
