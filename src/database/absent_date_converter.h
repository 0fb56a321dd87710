// AbsentDateConverter: what the database component uses when a SQL Server connection was attached
// without a date converter: the component cannot know the server's dates, so every date that
// reaches the converter raises DataBaseException 4 instead of passing unconverted.
#pragma once

#include "interfaces/date_converter.h"
#include "platform/core/object.h"

namespace korvane {

class AbsentDateConverter : public core::Implements<IDateConverter> {
public:
    void dateFromEngine(const core::Date& in, core::Date& out) override;
    void dateToEngine(const core::Date& in, core::Date& out) override;
    void writeDateLiteral(core::wstring_view digits, core::wstring& out) override;
};

}  // namespace korvane
