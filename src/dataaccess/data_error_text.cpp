// The texts of the data-access error codes.
#include "dataaccess/data_error_text.h"

#include "platform/core/messages.h"

namespace korvane {

// Picks a message number for the code, loads its text and adds the detail where the code allows
// it. The numbers do not follow the order of the codes (2 gives 421, 4 gives 419), so the switch
// cannot become an offset.
core::wstring data_error_text(int32_t code, const core::wstring& detail) {
    unsigned messageId = 0;
    bool showsDetail = true;
    switch (code) {
        case 1: messageId = 418; break;
        case 2: messageId = 421; break;
        case 3:
            messageId = 422;
            showsDetail = false;
            break;
        case 4: messageId = 419; break;
        case 5: messageId = 420; break;
        case 6: messageId = 502; break;
        default: return {};
    }
    core::wstring text = core::load_message(messageId);
    // Detail abc turns a message M into M - 'abc'; an empty message stays empty, so a detail never
    // appears alone.
    if (showsDetail && !text.empty() && !detail.empty()) text += u" - '" + detail + u"'";
    return text;
}

}  // namespace korvane
