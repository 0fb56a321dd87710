// The database error text service: the same composition as every database error's own text.
#include "schema/db_error_text_service.h"

#include "schema/database_exception.h"

namespace korvane {

void DBErrorTextService::errorText(core::wstring& out, int32_t kind, const core::wstring& detail) {
    out = database_error_text(kind, detail);
}

}  // namespace korvane
