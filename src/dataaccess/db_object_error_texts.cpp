// The object error texts.
#include "dataaccess/db_object_error_texts.h"

#include "dataaccess/data_error_text.h"

namespace korvane {

// Answers codes 4 to 6 through the shared data_error_text() and overwrites out with an empty text
// otherwise.
void DBObjectErrorTexts::text(core::wstring& out, int32_t code, const core::wstring& detail) {
    out = code >= 4 && code <= 6 ? data_error_text(code, detail) : core::wstring();
}

}  // namespace korvane
