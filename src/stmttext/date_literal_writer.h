// What the typed-literal writer asks of the connection's date converter: the date literal of the
// connection's dialect. The database component adapts its date converter to this.
#pragma once

#include "platform/core/wstring.h"

namespace korvane {

class DateLiteralWriter {
  public:
    virtual ~DateLiteralWriter() = default;
    // Appends the dialect's literal of a date given as 14 digits YYYYMMDDhhmmss.
    virtual void writeDateLiteral(core::wstring_view digits, core::wstring& out) const = 0;
};

// The file engine's own date-time literal: {ts 'YYYY-MM-DD hh:mm:ss'}.
const DateLiteralWriter& engine_date_literals();

}  // namespace korvane
