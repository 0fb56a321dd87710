// Case folding of schema names. Latin and Cyrillic letters fold to lower case.
#include "schema/name_fold.h"

namespace korvane {

namespace {
char16_t fold_unit(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);  // А..Я
    if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);  // Ѐ..Џ, Ё among them
    return c;
}
}  // namespace

core::wstring fold_name(core::wstring_view name) {
    core::wstring out(name);
    for (char16_t& c : out) c = fold_unit(c);
    return out;
}

bool names_equal(core::wstring_view a, core::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold_unit(a[i]) != fold_unit(b[i])) return false;
    return true;
}

}  // namespace korvane
