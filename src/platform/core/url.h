// core::URL: a scheme name and a path, the address of files inside the infobase directory and storages.
#pragma once

#include <string>

#include "platform/core/wstring.h"

namespace core {

class ListInStream;
class ListOutStream;

// A URL is either absolute (a scheme such as "file" or "k5srvr" and a path) or relative (no scheme,
// only a path, e.g. an entry name that a storage combines with its folder). Both "/" and "\" separate
// path segments; a trailing separator is significant: it marks a folder, and a relative name combined
// with a URL that lacks it replaces the URL's last segment.
class URL {
public:
    // The empty URL.
    URL() = default;
    // An absolute URL of the scheme (kept in lower case) and path; an empty scheme makes it relative.
    URL(wstring_view scheme, wstring_view path);

    // Reads a text: "scheme://path" gives that scheme; any other text is a path of the "file" scheme
    // when `absolute` is true, or a relative URL when it is false.
    static URL parse(wstring_view text, bool absolute = true);
    // A "file" URL of a native path (UTF-8).
    static URL fromNativePath(const std::string& path);

    const wstring& scheme() const { return scheme_; }
    // The path text as given (after the scheme's "//").
    const wstring& path() const { return path_; }
    // The full text: "scheme://path", or the path alone for a relative URL.
    wstring text() const;
    // The text folded to one case, for comparisons that ignore letter case.
    wstring foldedText() const;

    bool empty() const { return scheme_.empty() && path_.empty(); }
    bool isRelative() const { return scheme_.empty(); }
    bool isFile() const { return scheme_ == u"file"; }
    bool endsWithSeparator() const;

    // This URL with a relative name resolved against it. "." and ".." segments of the name are
    // resolved; a name that would climb above this URL's folder, or that starts with a separator,
    // raises FileException 4: a relative name never leaves the folder it is combined with.
    // A name with a scheme of its own is returned unchanged.
    URL combine(const URL& relative) const;
    URL combine(wstring_view relativeName) const { return combine(parse(relativeName, false)); }

    // Separators become "/", repeated separators collapse, "." and ".." are resolved (".." at the
    // root stays at the root). The trailing separator is kept.
    void normalize();
    URL normalized() const;

    // The folder holding the last segment, ending in a separator ("a/b/c" → "a/b/", "a/b/" → "a/").
    URL folder() const;
    // The last segment ("Z7k5.z7d"); empty for a URL that ends in a separator.
    wstring baseName() const;
    // The last segment without its extension (the text from the last ".").
    wstring baseNameWithoutExtension() const;
    // Whether the base names without extension are equal, ignoring letter case.
    bool equalBase(const URL& other) const;
    bool equalBase(wstring_view name) const;

    // The path of a "file" URL for the operating system: UTF-8, "\" turned into "/".
    std::string nativePath() const;

    // The brace-list form {1, scheme, path}. Readers skip items that later versions append; a
    // block that is not of this form raises ListStreamException and leaves the URL unchanged.
    void serialize(ListOutStream& out) const;
    void deserialize(ListInStream& in);

    friend bool operator==(const URL& a, const URL& b) { return a.scheme_ == b.scheme_ && a.path_ == b.path_; }

private:
    wstring scheme_;
    wstring path_;
};

// True for the two path separators a URL accepts.
constexpr bool is_path_separator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace core
