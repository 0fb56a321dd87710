// LocaleCollator: the order of NOCASE strings in a database's locale.
#pragma once

#include <string>

#include "platform/core/locale.h"
#include "platform/core/wstring.h"

namespace lodrix {

// Orders strings by the locale's letters, ignoring letter case; strings that the locale finds
// equal but whose case folds differ are ordered by their folds, so that equality is exactly
// "equal case folds" and the order is total.
class LocaleCollator {
public:
    // A stored name that names no known locale falls back to the process's locale, so that a file
    // written elsewhere still opens.
    explicit LocaleCollator(const std::string& localeName);

    const core::Locale& locale() const { return locale_; }
    int compare(std::u16string_view a, std::u16string_view b) const;

private:
    core::Locale locale_;
};

}  // namespace lodrix
