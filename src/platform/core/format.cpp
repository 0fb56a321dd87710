// The typed formatter: reads a printf-like pattern and writes typed arguments by their values.
#include "platform/core/format.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace core {

namespace {

// Copies the literal text of a pattern and replaces each placeholder by an argument. format finds
// a '%' and has parse_spec fill a Spec; put_argument then picks a writer by the kind of the
// argument first and by the conversion second, so a mismatched pair still prints the value. The
// writers for integers, reals and text all end in put_padded, which alone applies the width. No
// state outlives a call. This cap bounds width, precision and the digit counts of the helpers at
// the end.
constexpr int kMaxWidth = 1024;

// One parsed placeholder.
struct Spec {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    int width = 0;
    // -1 means that no precision was written, which differs from 0: put_integer writes nothing for
    // a zero value under "%.0d" but "0" under "%d".
    int precision = -1;
    int bits = 32;  // the width of the value the length modifier names, for %x/%X/%o of negatives
    char16_t conversion = 0;
};

// 'n' and '*' are not in the set, so "%n" and "%*d" fail to parse and stay as text.
bool is_conversion(char16_t c) { return std::u16string_view(u"diuxXocsSpfFeEgG").find(c) != std::u16string_view::npos; }

// Parses the placeholder that starts after '%' at `pos`; false when the text is not one, and then
// the caller writes it as it stands. `pos` ends after the conversion character.
bool parse_spec(wstring_view p, size_t& pos, Spec& spec) {
    // Flags come in any order and may repeat. A leading '0' is taken here, so in "%08d" it sets
    // the flag and the width is 8.
    for (; pos < p.size(); ++pos) {
        const char16_t c = p[pos];
        if (c == u'-') spec.left = true;
        else if (c == u'0') spec.zero = true;
        else if (c == u'+') spec.plus = true;
        else if (c == u' ') spec.space = true;
        else if (c == u'#') spec.alternate = true;
        else break;
    }
    // Capping at each digit also keeps the int from overflowing: the product never passes 1024 *
    // 10 + 9. "%99999d" goes 9, 99, 999, 1024, 1024.
    for (; pos < p.size() && p[pos] >= u'0' && p[pos] <= u'9'; ++pos)
        spec.width = std::min(kMaxWidth, spec.width * 10 + (p[pos] - u'0'));
    // A point without digits means precision 0, as in printf.
    if (pos < p.size() && p[pos] == u'.') {
        spec.precision = 0;
        for (++pos; pos < p.size() && p[pos] >= u'0' && p[pos] <= u'9'; ++pos)
            spec.precision = std::min(kMaxWidth, spec.precision * 10 + (p[pos] - u'0'));
    }
    // The longer modifiers must be tested before the single letters. Otherwise "%lld" would lose
    // one 'l' and fail on the second as an unknown conversion.
    const wstring_view rest = p.substr(pos);
    if (rest.starts_with(u"I64") || rest.starts_with(u"ll") || rest.starts_with(u"hh")) {
        spec.bits = rest[0] == u'h' ? 8 : 64;
        pos += rest[0] == u'I' ? 3 : 2;
    } else if (!rest.empty() && (rest[0] == u'j' || rest[0] == u'q' || rest[0] == u'L')) {
        spec.bits = 64;
        ++pos;
    } else if (!rest.empty() && rest[0] == u'h') {
        spec.bits = 16;
        ++pos;
    } else if (!rest.empty() && (rest[0] == u'l' || rest[0] == u'z' || rest[0] == u't' || rest[0] == u'w')) {
        ++pos;  // 32 bits, as on the platform the texts were written for
    }
    // On failure `pos` has moved and `spec` is half filled, so the caller must drop both.
    if (pos >= p.size() || !is_conversion(p[pos])) return false;
    spec.conversion = p[pos++];
    return true;
}

// Widens char by char, which is right for ASCII alone; the callers pass digits and other output of
// to_chars.
wstring ascii(std::string_view s) { return wstring(s.begin(), s.end()); }

std::string digits_of(uint64_t value, int base, bool upperCase) {
    // Room for 64 binary digits, so to_chars cannot run out of space in any base; its result needs
    // no check.
    char buffer[72];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    std::string out(buffer, r.ptr);
    if (upperCase)
        std::transform(out.begin(), out.end(), out.begin(),
                       [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
    return out;
}

// Negating in unsigned arithmetic gives 2^63 for the lowest int64_t, where a signed negation would
// overflow.
uint64_t magnitude64(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// The bits of a negative number in the width the placeholder names (widened when it does not fit).
uint64_t twos_complement(int64_t v, int bits) {
    // With 8 bits, -1 gives FF. -300 is below -128, so it falls through to 32 bits and gives
    // FFFFFED4. The test for 64 comes first because shifting a 64-bit one by 64 is undefined.
    if (bits < 64 && v >= -(int64_t{1} << (bits - 1))) return static_cast<uint64_t>(v) & ((uint64_t{1} << bits) - 1);
    if (bits < 32 && v >= INT32_MIN) return static_cast<uint32_t>(v);
    return static_cast<uint64_t>(v);
}

// Pads `body` (with its sign or prefix in `sign`) to the width of the placeholder.
void put_padded(wstring& out, const Spec& spec, wstring_view sign, wstring_view body, bool zeroAllowed) {
    const size_t length = sign.size() + body.size();
    // Compared before subtracting, since the unsigned difference would wrap for a body longer than
    // the width. Such a body is written in full.
    const size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > length ? spec.width - length : 0;
    if (spec.left) {
        out.append(sign).append(body).append(pad, u' ');
    } else if (spec.zero && zeroAllowed) {
        // The zeros go between sign and digits: -42 under "%05d" is "-0042", and 255 under "%#06x"
        // is "0x00ff". With both '-' and '0' set, the branch above wins.
        out.append(sign).append(pad, u'0').append(body);
    } else {
        out.append(pad, u' ').append(sign).append(body);
    }
}

void put_integer(wstring& out, const Spec& spec, bool negative, uint64_t value) {
    const char16_t c = spec.conversion;
    const int base = (c == u'x' || c == u'X' || c == u'p') ? 16 : (c == u'o' ? 8 : 10);
    std::string digits = digits_of(value, base, c == u'X' || c == u'p');
    // For integers the precision is a minimum count of digits, so 42 under "%.5d" is "00042".
    if (spec.precision >= 0) {
        if (spec.precision == 0 && value == 0) digits.clear();
        if (digits.size() < static_cast<size_t>(spec.precision)) digits.insert(0, spec.precision - digits.size(), '0');
    }
    wstring sign;
    // '+' and space apply to decimal only, and '+' wins over space. The 0x prefix travels as a
    // sign so that zero padding lands behind it.
    if (negative) sign = u"-";
    else if (base == 10 && spec.plus) sign = u"+";
    else if (base == 10 && spec.space) sign = u" ";
    else if (spec.alternate && base == 16 && value != 0) sign = c == u'X' ? u"0X" : u"0x";
    else if (spec.alternate && base == 8 && digits.front() != '0') digits.insert(0, 1, '0');
    // A given precision switches the zero flag off, as in printf: 5 under "%08.3d" is five spaces
    // and "005".
    put_padded(out, spec, sign, ascii(digits), spec.precision < 0);
}

void put_real(wstring& out, const Spec& spec, double value) {
    // The largest double has 309 digits before the point; with a sign, the point and 1024 decimals
    // that makes 1335 characters, which fits.
    char buffer[kMaxWidth + 400];
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    std::chars_format form = std::chars_format::fixed;
    switch (spec.conversion) {
        case u'e':
        case u'E': form = std::chars_format::scientific; break;
        case u'g':
        case u'G': form = std::chars_format::general; break;
        default: break;
    }
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, form, precision);
    if (r.ec != std::errc()) {  // far too long in fixed form: fall back to the shortest form
        r = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    std::string text(buffer, r.ptr);
    const bool upperCase = spec.conversion == u'E' || spec.conversion == u'G' || spec.conversion == u'F';
    // Covers the exponent letter as well as "inf" and "nan", which to_chars writes in lower case.
    if (upperCase)
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    wstring sign;
    // The minus is taken from the text rather than from a comparison with zero, so negative zero
    // keeps its sign. Splitting it off lets zero padding follow it.
    if (!text.empty() && text.front() == '-') {
        sign = u"-";
        text.erase(0, 1);
    } else if (spec.plus) {
        sign = u"+";
    } else if (spec.space) {
        sign = u" ";
    }
    // "inf" and "nan" contain an 'i' or an 'n', which no finite number does. They are padded with
    // spaces even under the zero flag.
    const bool finite = text.find_first_of("iInN") == std::string::npos;
    put_padded(out, spec, sign, ascii(text), finite);
}

void put_text(wstring& out, const Spec& spec, wstring_view text) {
    // For text the precision is a maximum, counted in UTF-16 units.
    if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision)) {
        text = text.substr(0, spec.precision);
    }
    put_padded(out, spec, {}, text, false);
}

// Under %s a precision would mean a maximum length, but put_integer would read it as a minimum of
// digits, so it is dropped: 12345 under "%.2s" stays "12345". The Spec is a copy; its width and
// flags still count.
void put_number_as_text(wstring& out, Spec spec, bool negative, uint64_t value) {
    spec.conversion = u'd';
    spec.precision = -1;
    put_integer(out, spec, negative, value);
}

void put_argument(wstring& out, const Spec& spec, const FormatArg& arg) {
    const char16_t c = spec.conversion;
    const bool integerConversion = c == u'd' || c == u'i' || c == u'u' || c == u'x' || c == u'X' || c == u'o';
    const bool realConversion = std::u16string_view(u"fFeEgG").find(c) != std::u16string_view::npos;
    const bool textConversion = c == u's' || c == u'S';
    switch (arg.kind()) {
        case FormatArg::Kind::Signed: {
            const int64_t v = arg.asSigned();
            // The temporary string lives until put_text returns, so the view of it stays valid.
            if (c == u'c')
                return put_text(out, spec, wstring(1, v >= 0 && v <= 0xFFFF ? static_cast<char16_t>(v) : u'\xFFFD'));
            if (realConversion) return put_real(out, spec, static_cast<double>(v));
            if (textConversion) return put_number_as_text(out, spec, v < 0, magnitude64(v));
            const bool radix = c == u'x' || c == u'X' || c == u'o' || c == u'p';
            // The sign is already in the bits, hence `false` for negative. Under %d and %u the
            // next line writes a minus and the magnitude instead.
            if (radix && v < 0) return put_integer(out, spec, false, twos_complement(v, spec.bits));
            return put_integer(out, spec, v < 0, magnitude64(v));
        }
        case FormatArg::Kind::Unsigned: {
            const uint64_t v = arg.asUnsigned();
            if (c == u'c') return put_text(out, spec, wstring(1, v <= 0xFFFF ? static_cast<char16_t>(v) : u'\xFFFD'));
            if (realConversion) return put_real(out, spec, static_cast<double>(v));
            if (textConversion) return put_number_as_text(out, spec, false, v);
            return put_integer(out, spec, false, v);
        }
        case FormatArg::Kind::Real: {
            if (realConversion) return put_real(out, spec, arg.asReal());
            // Under a conversion not meant for reals, 17 significant digits are written, enough to
            // read the same double back. This replaces the precision of the pattern; width and
            // flags are kept.
            Spec shortest = spec;
            shortest.conversion = u'g';
            shortest.precision = 17;
            if (integerConversion || textConversion || c == u'c' || c == u'p')
                return put_real(out, shortest, arg.asReal());
            return;
        }
        case FormatArg::Kind::Text: return put_text(out, spec, arg.asText());
        case FormatArg::Kind::Utf8: {
            const std::string_view bytes = arg.asUtf8();
            wstring text;
            try {
                // When this throws, the assignment has not happened, so the fallback loop starts
                // from an empty text.
                text = from_utf8(bytes);
            } catch (...) {
                // Not UTF-8: write each byte that is not plain ASCII as a replacement character.
                for (char b : bytes)
                    text.push_back(static_cast<unsigned char>(b) < 0x80 ? static_cast<char16_t>(b) : u'\xFFFD');
            }
            return put_text(out, spec, text);
        }
        case FormatArg::Kind::Pointer: {
            Spec pointer = spec;
            pointer.conversion = u'p';
            // At least two digits per byte of a pointer, so with 8-byte pointers null is written
            // as sixteen zeros.
            if (pointer.precision < 0) pointer.precision = 2 * static_cast<int>(sizeof(void*));
            return put_integer(out, pointer, false, reinterpret_cast<uintptr_t>(arg.asPointer()));
        }
    }
}

}  // namespace

wstring format(wstring_view pattern, std::span<const FormatArg> args) {
    wstring out;
    out.reserve(pattern.size() + 16 * args.size());
    size_t next = 0;
    size_t pos = 0;
    while (pos < pattern.size()) {
        const size_t percent = pattern.find(u'%', pos);
        if (percent == wstring_view::npos) {
            out.append(pattern.substr(pos));
            break;
        }
        out.append(pattern.substr(pos, percent - pos));
        // Handled before parse_spec, so "%%" takes no argument.
        if (percent + 1 < pattern.size() && pattern[percent + 1] == u'%') {
            out.push_back(u'%');
            pos = percent + 2;
            continue;
        }
        size_t end = percent + 1;
        Spec spec;
        if (!parse_spec(pattern, end, spec)) {
            out.push_back(u'%');  // not a placeholder: the text stands as written
            // Only the '%' is consumed, so what follows is scanned again. In "100% %d" the first
            // '%' fails to parse, and the second still starts a placeholder.
            pos = percent + 1;
            continue;
        }
        if (next < args.size()) put_argument(out, spec, args[next]);
        ++next;
        pos = end;
    }
    return out;
}

wstring decimal(int64_t value) {
    // The longest value, the lowest int64_t, takes 20 characters.
    char buffer[24];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ascii(std::string_view(buffer, r.ptr - buffer));
}

wstring decimal(uint64_t value) { return ascii(digits_of(value, 10, false)); }

wstring zero_padded(uint64_t value, int digits) {
    std::string text = digits_of(value, 10, false);
    digits = std::min(digits, kMaxWidth);
    // The test for a positive count comes first because a negative one would turn into a huge
    // size_t. 7 with 3 digits gives "007", and 1234 gives "1234".
    if (digits > 0 && text.size() < static_cast<size_t>(digits)) text.insert(0, digits - text.size(), '0');
    return ascii(text);
}

wstring hex(uint64_t value, int digits, bool upperCase) {
    std::string text = digits_of(value, 16, upperCase);
    digits = std::min(digits, kMaxWidth);
    if (digits > 0 && text.size() < static_cast<size_t>(digits)) text.insert(0, digits - text.size(), '0');
    return ascii(text);
}

}  // namespace core
