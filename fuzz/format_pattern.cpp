// Fuzz target: the typed formatter and the parameter-string reader on arbitrary text. The formatter
// must never fail or read past its arguments; the reader must either parse or raise its own error,
// and what it parsed must come back unchanged through the writer.
#include <cstddef>
#include <cstdint>

#include "platform/core/format.h"
#include "platform/core/params_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte chooses how many arguments the pattern gets (0-7); byte pairs are UTF-16
    // units.
    const size_t argumentCount = data[0] % 8;
    core::wstring text;
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

    static const int anchor = 0;
    const core::FormatArg all[] = {1, -2, 3u, 4.5, u"text", "bytes", static_cast<const void*>(&anchor), -9ll};
    const core::wstring out = core::format(text, std::span<const core::FormatArg>(all, argumentCount));
    (void)out;

    try {
        const core::BasicParamsString params(text);
        const core::BasicParamsString again(params.toString());
        if (again.size() != params.size()) __builtin_trap();
        for (size_t i = 0; i < params.size(); ++i)
            if (again.name(i) != params.name(i) || again.value(i) != params.value(i)) __builtin_trap();
    } catch (const core::ParamsStringException& e) {
        if (e.position() > text.size()) __builtin_trap();
    }
    return 0;
}
