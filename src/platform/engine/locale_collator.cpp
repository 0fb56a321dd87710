// The ICU collator of a database's locale at secondary strength: letter case is a tertiary
// difference, so it is ignored, while "е" and "ё" stay distinct letters.
#include "platform/engine/locale_collator.h"

#include <unicode/ucol.h>

#include "platform/engine/text_compare.h"

namespace lodrix {

LocaleCollator::LocaleCollator(const core::wstring& localeName) : name_(localeName) {
    UErrorCode status = U_ZERO_ERROR;
    std::string id = core::to_utf8(localeName);
    collator_ = ucol_open(id.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator_ = ucol_open("", &status);  // the root order still serves every language
    }
    if (collator_ != nullptr) ucol_setStrength(collator_, UCOL_SECONDARY);
}

LocaleCollator::~LocaleCollator() {
    if (collator_ != nullptr) ucol_close(collator_);
}

int LocaleCollator::compare(std::u16string_view a, std::u16string_view b) const {
    if (compare_nocase(a, b) == 0) return 0;
    if (collator_ != nullptr) {
        UCollationResult r = ucol_strcoll(collator_, a.data(), static_cast<int32_t>(a.size()),
                                          b.data(), static_cast<int32_t>(b.size()));
        if (r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
    }
    return compare_nocase(a, b);
}

}  // namespace lodrix
