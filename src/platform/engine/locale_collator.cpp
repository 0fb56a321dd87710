// The locale's case-insensitive collation (secondary strength: "е" and "ё" stay distinct
// letters, letter case does not count), completed by the shared case fold.
#include "platform/engine/locale_collator.h"

#include "platform/engine/text_compare.h"

namespace lodrix {

namespace {
core::Locale locale_named(const std::string& name) {
    try {
        return core::Locale(name);
    } catch (const core::Exception&) {
        return core::Locale::global();
    }
}
}  // namespace

LocaleCollator::LocaleCollator(const std::string& localeName) : locale_(locale_named(localeName)) {}

int LocaleCollator::compare(std::u16string_view a, std::u16string_view b) const {
    int folded = compare_nocase(a, b);
    if (folded == 0) return 0;
    int r = locale_.collate(a, b, true);
    if (r != 0) return r < 0 ? -1 : 1;
    return folded;
}

}  // namespace lodrix
