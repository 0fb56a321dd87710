// core::URL: parsing, combining with relative names, normalising and the base-name helpers.
#include "platform/core/url.h"

#include <cassert>
#include <vector>

#include "platform/core/case_fold.h"
#include "platform/core/exception.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"

namespace core {

namespace {

// Works on an address as a scheme and a path made of segments. Resolving a relative name and
// normalising both split a path into views, filter them into a list of kept segments and join that
// list with "/". The folder and base-name helpers instead cut the text at its last separator. The
// views point into the text they were split from, so a new path is built completely before it
// replaces the old one.
bool is_scheme_char(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
           c == u'.';
}

wstring lower_ascii(wstring_view text) {
    wstring out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

std::vector<wstring_view> split_segments(wstring_view path) {
    std::vector<wstring_view> segments;
    size_t start = 0;
    // The loop goes one step past the end so that the last segment is emitted too: "a//b/" gives
    // "a", "", "b" and "", and an empty path gives one empty segment.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !is_path_separator(path[i])) continue;
        segments.push_back(path.substr(start, i - start));
        start = i + 1;
    }
    return segments;
}

size_t last_separator(wstring_view path) {
    // i stays one above the index it tests, so the unsigned counter can stop at zero without
    // wrapping round.
    for (size_t i = path.size(); i > 0; --i)
        if (is_path_separator(path[i - 1])) return i - 1;
    return wstring_view::npos;
}

wstring join(const std::vector<wstring_view>& segments) {
    wstring out;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) out += u'/';
        out += segments[i];
    }
    return out;
}

}  // namespace

URL::URL(wstring_view scheme, wstring_view path) : scheme_(lower_ascii(scheme)), path_(path) {}

URL URL::parse(wstring_view text, bool absolute) {
    size_t marker = text.find(u"://");
    if (marker != wstring_view::npos && marker >= 2) {
        bool schemeLike = true;
        for (size_t i = 0; i < marker; ++i) schemeLike = schemeLike && is_scheme_char(text[i]);
        if (schemeLike) return URL(text.substr(0, marker), text.substr(marker + 3));
    }
    if (absolute) return URL(u"file", text);
    return URL(wstring_view(), text);
}

URL URL::fromNativePath(const std::string& path) { return URL(u"file", from_utf8(path)); }

wstring URL::text() const {
    if (scheme_.empty()) return path_;
    return scheme_ + u"://" + path_;
}

wstring URL::foldedText() const { return to_lower(text()); }

bool URL::endsWithSeparator() const { return !path_.empty() && is_path_separator(path_.back()); }

URL URL::combine(const URL& relative) const {
    if (!relative.isRelative()) return relative;
    const wstring& name = relative.path_;
    if (name.empty()) return *this;
    if (is_path_separator(name.front())) throw FileException(4, relative.text());

    size_t cut = last_separator(path_);
    // Everything up to and including the last separator is kept as it stands: "a/b/c" gives
    // "a/b/", and "c" gives an empty prefix. Dot segments in this part are not resolved.
    wstring result = cut == wstring_view::npos ? wstring() : path_.substr(0, cut + 1);
    std::vector<wstring_view> kept;
    bool folderAtEnd = false;
    for (wstring_view segment : split_segments(name)) {
        // Overwritten on each pass, so only the last segment decides: "x/.." and "x/" name a
        // folder, "x/y" does not.
        folderAtEnd = segment.empty() || segment == u"." || segment == u"..";
        if (segment.empty() || segment == u".") continue;
        if (segment == u"..") {
            // Climbing above the folder would reach a file the caller never named.
            if (kept.empty()) throw FileException(4, relative.text());
            kept.pop_back();
            continue;
        }
        kept.push_back(segment);
    }
    result += join(kept);
    // When every segment cancels out, as in "x/..", the result is just the prefix, which is empty
    // or already ends in a separator; another slash would double it.
    if (folderAtEnd && !kept.empty()) result += u'/';
    URL out;
    out.scheme_ = scheme_;
    out.path_ = std::move(result);
    return out;
}

void URL::normalize() {
    if (path_.empty()) return;
    bool rooted = is_path_separator(path_.front());
    bool folderAtEnd = false;
    std::vector<wstring_view> kept;
    for (wstring_view segment : split_segments(path_)) {
        folderAtEnd = segment.empty() || segment == u"." || segment == u"..";
        if (segment.empty() || segment == u".") continue;
        if (segment == u"..") {
            // A ".." already kept cannot be cancelled by the next one, so "../../a" stays whole.
            // "a/../../b" becomes "../b", while the rooted "/../a" becomes "/a".
            if (!kept.empty() && kept.back() != u"..") {
                kept.pop_back();
            } else if (!rooted) {
                kept.push_back(segment);  // a relative path keeps what it cannot resolve
            }
            continue;
        }
        kept.push_back(segment);
    }
    wstring result = rooted ? wstring(u"/") : wstring();
    result += join(kept);
    // Without the check on kept, a relative "a/.." would turn into "/" and so become rooted; it
    // becomes an empty path instead.
    if (folderAtEnd && !kept.empty()) result += u'/';
    path_ = std::move(result);
}

URL URL::normalized() const {
    URL copy = *this;
    copy.normalize();
    return copy;
}

URL URL::folder() const {
    wstring_view path = path_;
    // Only one trailing separator is dropped, so that the search finds the one before the last
    // segment: "a/b/" is searched as "a/b" and gives "a/".
    if (endsWithSeparator()) path.remove_suffix(1);
    size_t cut = last_separator(path);
    URL out;
    out.scheme_ = scheme_;
    out.path_ = cut == wstring_view::npos ? wstring() : wstring(path.substr(0, cut + 1));
    return out;
}

wstring URL::baseName() const {
    size_t cut = last_separator(path_);
    return cut == wstring_view::npos ? path_ : path_.substr(cut + 1);
}

wstring URL::baseNameWithoutExtension() const {
    wstring name = baseName();
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".x" gives an empty name.
    size_t dot = name.rfind(u'.');
    if (dot != wstring::npos) name.resize(dot);
    return name;
}

bool URL::equalBase(const URL& other) const {
    return equals_nocase(baseNameWithoutExtension(), other.baseNameWithoutExtension());
}

// The name is parsed as a relative URL, so any folder part and extension it carries are ignored in
// the comparison.
bool URL::equalBase(wstring_view name) const { return equalBase(parse(name, false)); }

std::string URL::nativePath() const {
    wstring path = path_;
    for (char16_t& c : path)
        if (c == u'\\') c = u'/';
    return to_utf8(path);
}

void URL::serialize(ListOutStream& out) const {
    out.putBeginOfList();
    out.put(1);
    out.put(scheme_);
    out.put(path_);
    out.putEndOfList();
}

void URL::deserialize(ListInStream& in) {
    in.getBeginOfList();
    int version = in.getInt();
    // Higher version numbers are accepted, on the understanding that the first three items keep
    // their meaning.
    if (version < 1) throw ListStreamException(u"unknown URL format " + ascii_to_wide(std::to_string(version)));
    wstring scheme = in.getString();
    wstring path = in.getString();
    in.getEndOfList();
    // The constructor lowers the case of the stored scheme; isFile and the equality operator
    // compare it exactly and would not recognise "FILE".
    scheme_ = URL(scheme, wstring_view()).scheme_;
    path_ = std::move(path);
}

}  // namespace core
