// Writes the wide character table as C++ source, from ICU's properties: class bits and one-unit
// case mappings for every UTF-16 unit. Run when the core library is built, so that no process pays
// for asking ICU 65,536 times five questions when it starts.
#include <unicode/uchar.h>

#include <cstdint>
#include <cstdio>

#include "platform/core/char_data.h"

namespace {

using core::WideCharData;

char16_t bmp_or_self(UChar32 mapped, char16_t self) {
    // A mapping that leaves the BMP cannot be one unit; keep the unit as it is.
    return mapped >= 0 && mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : self;
}

bool surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

uint8_t classes_of(uint32_t u) {
    if (surrogate(u)) return 0;
    const auto c = static_cast<UChar32>(u);
    uint8_t bits = 0;
    if (u_isUWhiteSpace(c)) bits |= WideCharData::kSpace;
    if (u >= '0' && u <= '9') bits |= WideCharData::kDigit;
    if (u_isUAlphabetic(c)) bits |= WideCharData::kLetter;
    if (u_isUUppercase(c)) bits |= WideCharData::kUpper;
    if (u_isULowercase(c)) bits |= WideCharData::kLower;
    return bits;
}

char16_t fold_of(uint32_t u) {
    const auto c = static_cast<char16_t>(u);
    return surrogate(u) ? c : bmp_or_self(u_foldCase(static_cast<UChar32>(u), U_FOLD_CASE_DEFAULT), c);
}

char16_t upper_of(uint32_t u) {
    const auto c = static_cast<char16_t>(u);
    return surrogate(u) ? c : bmp_or_self(u_toupper(static_cast<UChar32>(u)), c);
}

template <typename Value>
bool write_table(std::FILE* out, const char* type, const char* name, Value (*value)(uint32_t)) {
    std::fprintf(out, "alignas(64) const %s %s[65536] = {\n", type, name);
    for (uint32_t u = 0; u < 65536; ++u)
        std::fprintf(out, "0x%X,%s", static_cast<unsigned>(value(u)), u % 16 == 15 ? "\n" : "");
    return std::fprintf(out, "};\n") > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_char_tables OUTPUT.cpp\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by make_char_tables from ICU %s when the core library was built.\n", U_ICU_VERSION);
    std::fprintf(out, "#include \"platform/core/char_data.h\"\n\nnamespace core::char_tables {\n\n");
    bool written = write_table(out, "uint8_t", "classes", &classes_of) &&
                   write_table(out, "char16_t", "fold", &fold_of) && write_table(out, "char16_t", "upper", &upper_of);
    std::fprintf(out, "\n}  // namespace core::char_tables\n");
    if (!written || std::ferror(out) != 0 || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
