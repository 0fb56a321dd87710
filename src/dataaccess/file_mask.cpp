// Matching stored file names against masks, in the platform's own rule (not the shell's).
#include "dataaccess/file_mask.h"

#include "platform/core/case_fold.h"

namespace korvane {

bool matchFileMask(core::wstring_view name, core::wstring_view mask) {
    size_t dot = 0;  // the last dot of the name after its first character; 0: none
    for (size_t k = name.size(); k > 1; --k)
        if (name[k - 1] == u'.') {
            dot = k - 1;
            break;
        }
    size_t i = 0, j = 0;
    while (i < name.size() && j < mask.size()) {
        const char16_t m = mask[j];
        if (m == u'*') {
            if (name[i] == u'.' && i == dot && j + 1 < mask.size()) ++j;
            else ++i;
        } else if (m == u'.') {
            if (name[i] != u'.') return false;
            ++i, ++j;
        } else if (m == u'?') {
            ++i, ++j;
        } else {
            if (core::fold_char(m) != core::fold_char(name[i])) return false;
            ++i, ++j;
        }
    }
    if (i < name.size()) return false;
    if (j < mask.size() && mask[j] == u'*') ++j;
    const core::wstring_view rest = mask.substr(j);
    return rest.empty() || rest == u".*" || rest == u"*";
}

}  // namespace korvane
