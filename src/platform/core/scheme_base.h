// core::SchemeBase: the URL text rules that every registered scheme shares, with the parse steps a
// scheme may replace.
#pragma once

#include <array>
#include <cstddef>

#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace core {

// A scheme object keeps a SchemeBase part and answers the first six IFileSystemScheme operations
// through it. The text of a URL of the scheme is "name://" followed by an authority, a path,
// "?parameters" and "#fragment"; parsing runs the steps in that order, each recording where its
// part begins and ends.
class SchemeBase {
public:
    // Positions in the text: where each part begins and ends.
    enum Part : size_t {
        scheme_begin,
        scheme_end,
        authority_begin,
        authority_end,
        path_begin,
        path_end,
        parameters_begin,
        parameters_end,
        fragment_begin,
        fragment_end,
        part_count,
    };
    using PartBoundaries = std::array<size_t, part_count>;

    explicit SchemeBase(wstring name);
    virtual ~SchemeBase() = default;

    // Public operations, in the order of the scheme interface.
    const wstring& schemeName() const { return name_; }
    wstring createURLString(const wstring& path) const;
    // The URL of a text of this scheme; false (out unchanged) for any other text.
    bool parseURL(const wstring& text, URL& out) const;
    void normalizeURL(URL& url) const;
    // Same scheme and the same normalised path, ignoring letter case.
    bool equal(const URL& a, const URL& b) const;
    // Writes each reserved symbol, "%" and each control unit as "%XX"; everything else stays.
    wstring escape(const wstring& text) const;

    // The position of the first unit at or after `pos` that is not white space.
    static size_t skipSpaces(wstring_view text, size_t pos);

    // Runs the parse steps; false when one of them fails.
    bool parseParts(wstring_view text, PartBoundaries& parts) const;

protected:
    virtual const wstring& pathSeparators() const;
    virtual const wstring& reservedSymbols() const;
    // Each step starts at `pos`, records its part and leaves `pos` after what it consumed.
    virtual bool parseScheme(wstring_view text, size_t& pos, PartBoundaries& parts) const;
    virtual bool parseAuthority(wstring_view text, size_t& pos, PartBoundaries& parts) const;
    virtual bool parsePath(wstring_view text, size_t& pos, PartBoundaries& parts) const;
    virtual bool parseParameters(wstring_view text, size_t& pos, PartBoundaries& parts) const;
    virtual bool parseFragment(wstring_view text, size_t& pos, PartBoundaries& parts) const;

private:
    wstring name_;
};

}  // namespace core
