// The control face of a filter criterion's list: the value the list selects by, and the refresh
// that asks the infobase's filter service for the objects the criterion selects for it.
#pragma once

#include "platform/core/unknown.h"
#include "platform/core/value.h"

namespace korvane {

class IFilterListControl : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{D7E28FA0-1A55-11D6-A3C7-0050BAE0A776}");
    // slot 3: the value of the filter item "SelectValue" (its filter announces the change).
    virtual void setSelectValue(const core::Value& value) = 0;
    // slot 4: fills the list's result for the current select value and tells the listeners.
    virtual void refresh() = 0;
};

}  // namespace korvane
