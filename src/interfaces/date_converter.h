// IDateConverter: the date converter that the infobase gives the database component together with
// its engine connection. Every date read from engine results, every date written into records for
// the engine and every date literal of a statement text passes through it; the file infobase's
// converter leaves dates as they are and writes the file engine's literal.
#pragma once

#include "platform/core/date.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class IDateConverter : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{9244637C-1ABE-432E-A288-8E78267B020E}");
    // A date read from an engine result into the date that results carry.
    virtual void dateFromEngine(const core::Date& in, core::Date& out) = 0;  // slot 3
    // A date into the form written into records for the engine.
    virtual void dateToEngine(const core::Date& in, core::Date& out) = 0;  // slot 4
    // Appends the dialect's literal of a date given as 14 digits YYYYMMDDhhmmss; any other text
    // raises DataBaseException 4.
    virtual void writeDateLiteral(core::wstring_view digits, core::wstring& out) = 0;  // slot 5
};

}  // namespace korvane
