// LocaleCollator: the order of NOCASE strings in a database's locale (an ICU collator).
#pragma once

#include <string>

#include "platform/core/wstring.h"

struct UCollator;

namespace lodrix {

// Orders strings by the locale's letters, ignoring letter case; strings that the collator finds
// equal but whose case folds differ are ordered by their folds, so that equality is exactly
// "equal case folds" and the order is total.
class LocaleCollator {
public:
    explicit LocaleCollator(const core::wstring& localeName);
    ~LocaleCollator();
    LocaleCollator(const LocaleCollator&) = delete;
    LocaleCollator& operator=(const LocaleCollator&) = delete;

    const core::wstring& localeName() const { return name_; }
    int compare(std::u16string_view a, std::u16string_view b) const;

private:
    core::wstring name_;
    UCollator* collator_ = nullptr;
};

}  // namespace lodrix
