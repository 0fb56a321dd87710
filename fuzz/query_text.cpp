// Fuzz target: query-language texts (the bytes as UTF-8) through the lexer and the statement,
// FROM and expression parsers of a query translator made outside any infobase. Every text must
// parse or end in korvane::SelectException, never in another exception, a sanitizer report or a
// stack overflow, however deep or long it is. The first byte chooses how the text is read: as a
// whole statement, as a statement with brace mode on, or as a standalone condition (its value
// modulo 3). With its high bit set the text is made long: two bytes give a count (up to 100,000)
// and the rest is a prefix, a piece and a suffix separated by 0xFF bytes; the text is the prefix,
// the piece repeated count times and the suffix, so that short inputs make the long runs, chains
// and nestings that a reader must take in linear time and bounded stack.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/exception.h"
#include "platform/core/wstring.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 3;
    // Bytes that are not UTF-8 are taken one character each.
    const auto widen = [](std::string_view bytes) {
        try {
            return core::from_utf8(bytes);
        } catch (const core::Exception&) {
            return core::wstring(bytes.begin(), bytes.end());
        }
    };
    core::wstring text;
    if ((data[0] & 0x80) != 0 && size >= 3) {
        const size_t written = (static_cast<size_t>(data[1]) << 8) | data[2];
        std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
        std::string_view parts[3];  // prefix, piece, suffix
        for (int k = 0; k < 2; ++k) {
            const size_t separator = rest.find('\xFF');
            if (separator == std::string_view::npos) break;
            parts[k] = rest.substr(0, separator);
            rest.remove_prefix(separator + 1);
        }
        (parts[1].empty() ? parts[1] : parts[2]) = rest;
        const core::wstring piece = widen(parts[1]);
        // Up to 100,000 pieces, and no more than about two million characters in all.
        size_t count = std::min<size_t>(written * 2, 100000);
        if (!piece.empty()) count = std::min(count, 2000000 / piece.size());
        text = widen(parts[0]);
        text.reserve(text.size() + piece.size() * count + parts[2].size());
        for (size_t i = 0; i < count; ++i) text += piece;
        text += widen(parts[2]);
    } else {
        text = widen(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    core::InterfacePtr<query::QueryTranslator> translator = query::QueryTranslator::newTranslator();
    if (!translator) abort();
    try {
        if (mode == 2) {
            translator->compileCondition(text, false, 2);
        } else {
            translator->setText(text);
            translator->setBraceMode(mode == 1);
            translator->parse(query::ParseArgs{});
        }
    } catch (const SelectException&) {
    }
    return 0;
}
