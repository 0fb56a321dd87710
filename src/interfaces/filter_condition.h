// IFilterCriterionIndex: the infobase's index of its filter criteria (attached by class id and
// handed out by IInfoBase::component): the statement that selects what a criterion gives for a
// value, and the found references.
#pragma once

#include "interfaces/md_object.h"
#include "platform/core/generic_value.h"
#include "platform/core/unknown.h"

namespace korvane {

class LiteralFormatter;

inline constexpr core::GUID CLSID_FilterCriterionIndex = core::make_guid("{6A972721-0311-4EB9-99DA-DCD824E54B03}");

// Also the category of the services of an infobase that the type-domain service notifies.
class IFilterCriterionIndex : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{CA88BEC9-2D6F-45C9-B35B-70F5EC457A4B}");
    static constexpr core::GUID iid_alias = core::make_guid("{AC07FA73-3EA3-4097-9713-657F56073ED7}");
    static bool also_answers(const core::GUID& riid) { return riid == iid_alias; }
    // slot 3: a notification passed on by the type-domain service.
    virtual void notify(core::IUnknown* source, core::IUnknown* argument) = 0;
    // slot 4: appends the statement that selects the references `criterion` gives for `value`;
    // writes nothing when the criterion has no field of the value's type.
    virtual void buildQueryText(LiteralFormatter& formatter, IMDObject* criterion, const core::GenericValue& value) = 0;
    // slot 5: fills the target (a value list or an array; anything else is left as it is) with
    // those references, in the statement's row order.
    virtual void findByCriterion(IMDObject* criterion, const core::GenericValue& value, core::Value& target) = 0;
};

}  // namespace korvane
