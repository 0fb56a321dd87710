// data_error_text: the message text of a data-access error code with its detail, shared by the
// two error-text classes.
#pragma once

#include <cstdint>

#include "platform/core/wstring.h"

namespace korvane {

// Codes 1 to 6 (messages 418, 421, 422, 419, 420, 502); code 3 never shows its detail, the
// others add " - '<detail>'" when both the message and the detail are not empty. Any other code
// gives the empty text.
core::wstring data_error_text(int32_t code, const core::wstring& detail);

}  // namespace korvane
