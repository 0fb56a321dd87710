// core::SchemeBase: parsing, normalising, comparing and escaping URL texts of a scheme.
#include "platform/core/scheme_base.h"

#include "platform/core/case_fold.h"
#include "platform/core/char_class.h"

namespace core {

// Reads and writes the URL text of one scheme, whose name is kept in lower case. parseURL runs the
// parse steps through parseParts: each takes over at the position where the step before it stopped
// and records its part in a shared boundary array. The steps, the path separators and the reserved
// symbols are virtual, so a derived scheme can replace one rule and keep the rest of the chain.
SchemeBase::SchemeBase(wstring name) : name_(to_lower(name)) {}

wstring SchemeBase::createURLString(const wstring& path) const { return name_ + u"://" + path; }

bool SchemeBase::parseURL(const wstring& text, URL& out) const {
    PartBoundaries parts{};
    if (!parseParts(text, parts)) return false;
    out = URL(name_, wstring_view(text).substr(parts[authority_begin]));
    return true;
}

void SchemeBase::normalizeURL(URL& url) const { url.normalize(); }

bool SchemeBase::equal(const URL& a, const URL& b) const {
    return a.scheme() == b.scheme() && equals_nocase(a.normalized().path(), b.normalized().path());
}

wstring SchemeBase::escape(const wstring& text) const {
    static const char16_t digits[] = u"0123456789ABCDEF";
    const wstring& reserved = reservedSymbols();
    wstring out;
    for (char16_t c : text) {
        // Reserved symbols are ASCII; letters of any script stay as they are.
        bool plain = c >= 0x20 && c != 0x7F && c != u'%' && reserved.find(c) == wstring::npos;
        if (plain) {
            out += c;
            continue;
        }
        // Two hex digits hold only the low eight bits, so an override of reservedSymbols() must
        // stay below 0x100. With the base set, "a?b%" becomes "a%3Fb%25".
        out += u'%';
        out += digits[(c >> 4) & 15];
        out += digits[c & 15];
    }
    return out;
}

size_t SchemeBase::skipSpaces(wstring_view text, size_t pos) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    return pos;
}

bool SchemeBase::parseParts(wstring_view text, PartBoundaries& parts) const {
    size_t pos = skipSpaces(text, 0);
    return parseScheme(text, pos, parts) && parseAuthority(text, pos, parts) && parsePath(text, pos, parts) &&
           parseParameters(text, pos, parts) && parseFragment(text, pos, parts);
}

const wstring& SchemeBase::pathSeparators() const {
    static const wstring separators = u"/\\";
    return separators;
}

const wstring& SchemeBase::reservedSymbols() const {
    static const wstring reserved = u"?#";
    return reserved;
}

bool SchemeBase::parseScheme(wstring_view text, size_t& pos, PartBoundaries& parts) const {
    size_t colon = text.find(u':', pos);
    if (colon == wstring_view::npos || !equals_nocase(text.substr(pos, colon - pos), name_)) return false;
    if (text.substr(colon + 1, 2) != u"//") return false;
    parts[scheme_begin] = pos;
    parts[scheme_end] = colon;
    pos = colon + 3;
    return true;
}

bool SchemeBase::parseAuthority(wstring_view text, size_t& pos, PartBoundaries& parts) const {
    size_t end = pos;
    while (end < text.size() && pathSeparators().find(text[end]) == wstring::npos && text[end] != u'?' &&
           text[end] != u'#')
        ++end;
    parts[authority_begin] = pos;
    parts[authority_end] = end;
    pos = end;
    return true;
}

bool SchemeBase::parsePath(wstring_view text, size_t& pos, PartBoundaries& parts) const {
    size_t end = text.find_first_of(u"?#", pos);
    if (end == wstring_view::npos) end = text.size();
    parts[path_begin] = pos;
    parts[path_end] = end;
    pos = end;
    return true;
}

bool SchemeBase::parseParameters(wstring_view text, size_t& pos, PartBoundaries& parts) const {
    // Without a "?" the part is empty at `pos`. With "?x=1#top" at position 10 the parameters are
    // 11 to 14, and the fragment step starts on the "#" at 14.
    parts[parameters_begin] = parts[parameters_end] = pos;
    if (pos >= text.size() || text[pos] != u'?') return true;
    size_t end = text.find(u'#', pos);
    if (end == wstring_view::npos) end = text.size();
    parts[parameters_begin] = pos + 1;
    parts[parameters_end] = end;
    pos = end;
    return true;
}

bool SchemeBase::parseFragment(wstring_view text, size_t& pos, PartBoundaries& parts) const {
    parts[fragment_begin] = parts[fragment_end] = pos;
    // The base steps stop at a "#" or at the end of the text, so this fails only when a replaced
    // step stops elsewhere.
    if (pos >= text.size() || text[pos] != u'#') return pos == text.size();
    parts[fragment_begin] = pos + 1;
    parts[fragment_end] = text.size();
    pos = text.size();
    return true;
}

}  // namespace core
