// The script type PointOfTime (МоментВремени): a date and, optionally, a reference; moments order
// by date, then by reference (table number, then the id bytes).
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/ref_value.h"
#include "platform/core/date.h"
#include "platform/core/value.h"

namespace korvane {

inline constexpr core::GUID CLSID_PointOfTimeType = core::make_guid("{5B2B819E-EBC7-4D0B-9AF6-1D5E2C8CDB0C}");
inline constexpr core::GUID type_id_point_of_time = CLSID_PointOfTimeType;
inline constexpr core::GUID CLSID_PointOfTime = core::make_guid("{E61F44F0-C027-46D7-AFC1-D2DEE3C811B2}");
inline constexpr core::GUID CLSID_PointOfTimeParams = core::make_guid("{78E98306-179F-49CA-9240-315C1DC92CC1}");

class IPointOfTime : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{2C5D5F71-E9F2-4A34-BB3B-258C4FF060CF}");
    virtual void set(const core::Date& date, IRefValue* ref) = 0;  // slot 3: the reference is held
    virtual const core::Date* date() = 0;                          // slot 4
    virtual IRefValue* ref() = 0;                                  // slot 5: no reference added
    virtual int32_t compare(IPointOfTime* other) = 0;              // slot 6: -1, 0 or 1
};

// A value from its constructor parameters and back.
class IPointOfTimeParams : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{35B8C45B-1B38-4C7C-9885-A5A2EFF79897}");
    // slot 3: params[0] taken as a date (empty when it is none), params[1] as a reference (none
    // when it is none, or when it is missing).
    virtual void makeFromParams(core::Value& out, const std::vector<core::Value>& params) = 0;
    // slot 4: [the date, the reference or Undefined]; nothing for a value that is no PointOfTime.
    virtual void ctorParams(std::vector<core::Value>& out, const core::Value& value) = 0;
};

}  // namespace korvane
