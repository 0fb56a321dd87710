// IFilterConditionWriter: what the query context offers the table of a filter criterion: the
// writer of the criterion's selection condition for a value.
#pragma once

#include "interfaces/md_object.h"
#include "platform/core/generic_value.h"
#include "platform/core/unknown.h"

namespace korvane {

class LiteralFormatter;

// The infobase hands it out as its component of that id (IInfoBase::component).
class IFilterConditionWriter : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{6A972721-0311-4EB9-99DA-DCD824E54B03}");
    // slot 4: appends the condition that selects the objects `criterion` gives for `value`; writes
    // nothing when the value gives no condition.
    virtual void writeCondition(LiteralFormatter& formatter, IMDObject* criterion,
                                const core::GenericValue& value) = 0;
};

}  // namespace korvane
