// The data error texts.
#include "dataaccess/db_data_error_texts.h"

#include "dataaccess/data_error_text.h"

namespace korvane {

void DBDataErrorTexts::text(core::wstring& out, int32_t code, const core::wstring& detail) {
    out = code >= 1 && code <= 3 ? data_error_text(code, detail) : core::wstring();
}

}  // namespace korvane
