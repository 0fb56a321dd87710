// Fuzz target: query-language texts (the bytes as UTF-8) through the lexer and the statement,
// FROM and expression parsers of a query translator made outside any infobase. Every text must
// parse or end in korvane::SelectException, never in another exception, a sanitizer report or a
// stack overflow, however deep or long it is. The first byte chooses how the text is read: as a
// whole statement, as a statement with brace mode on, or as a standalone condition.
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
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    core::wstring text;
    try {
        text = core::from_utf8(bytes);
    } catch (const core::Exception&) {
        text.assign(bytes.begin(), bytes.end());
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
