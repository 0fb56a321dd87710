// Term pairs: a name in English and in Russian, chosen by language number (0 English, 1 Russian).
#pragma once

namespace core {

// Both texts are static UTF-16 literals: `static constexpr core::TermPair name{u"Query",
// u"Запрос"};`
struct TermPair {
    const char16_t* english;
    const char16_t* russian;
};

// The text for language 0 or 1; null for any other language, so that an unchecked language number
// can never index past the pair.
constexpr const char16_t* term_string(const TermPair& pair, int language) {
    if (language == 0) return pair.english;
    if (language == 1) return pair.russian;
    return nullptr;
}

}  // namespace core
