// The date converter of a SQL Server connection attached without one: every date is refused.
#include "database/absent_date_converter.h"

#include "schema/database_exception.h"

namespace korvane {

namespace {

[[noreturn]] void refuse_without_converter() {
    throw DataBaseException(db_error_internal, u"The database connection was attached without a date converter");
}

}  // namespace

void AbsentDateConverter::dateFromEngine(const core::Date&, core::Date&) { refuse_without_converter(); }
void AbsentDateConverter::dateToEngine(const core::Date&, core::Date&) { refuse_without_converter(); }
void AbsentDateConverter::writeDateLiteral(core::wstring_view, core::wstring&) { refuse_without_converter(); }

}  // namespace korvane
