// The infobase's filter service: for a filter criterion and a value, the references of the objects
// whose criterion fields hold the value. The infobase hands it out as its component of the class
// CLSID_FilterCriterionIndex (IInfoBase::component).
#pragma once

#include "interfaces/md_object.h"
#include "platform/core/generic_value.h"
#include "platform/core/unknown.h"

namespace korvane {

class LiteralFormatter;

inline constexpr core::GUID CLSID_FilterCriterionIndex = core::make_guid("{6A972721-0311-4EB9-99DA-DCD824E54B03}");

class IFilterCriterionIndex : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{AC07FA73-3EA3-4097-9713-657F56073ED7}");
    // The same table answers this second id.
    static bool also_answers(const core::GUID& riid) {
        return riid == core::make_guid("{CA88BEC9-2D6F-45C9-B35B-70F5EC457A4B}");
    }
    virtual void notification(core::IUnknown* source, core::IUnknown* argument) = 0;  // slot 3: does nothing
    // slot 4: appends the statement that selects the references the criterion gives for the value.
    virtual void buildQueryText(LiteralFormatter& formatter, IMDObject* criterion, const core::GenericValue& value) = 0;
    // slot 5: empties the target (a value list or an array) and fills it with those references; a
    // target that is neither is left as it is.
    virtual void findByCriterion(IMDObject* criterion, const core::Value& value, core::Value& target) = 0;
};

}  // namespace korvane
