// Parameter marks: written by the expression translator, replaced when a text is sent.
#include "stmttext/parameter_marks.h"

#include "schema/database_exception.h"

namespace korvane {

namespace {

// Private-use characters: no identifier, keyword or number of a statement text holds them, and a
// string literal that does is skipped as a whole.
constexpr char16_t mark_open = u'\uE000';
constexpr char16_t mark_close = u'\uE001';

}  // namespace

void appendParameterMark(core::wstring_view name, core::wstring& out) {
    out += mark_open;
    out.append(name);
    out += mark_close;
}

bool hasParameterMarks(core::wstring_view text) { return text.find(mark_open) != core::wstring_view::npos; }

core::wstring replaceParameterMarks(core::wstring_view text,
                                    const std::function<core::wstring(core::wstring_view name)>& take) {
    if (!hasParameterMarks(text)) return core::wstring(text);
    core::wstring out;
    out.reserve(text.size());
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A quote inside a literal is doubled: the pair leaves and enters the literal again.
        if (c == u'\'') inString = !inString;
        if (inString || c != mark_open) {
            out += c;
            continue;
        }
        const size_t close = text.find(mark_close, i + 1);
        if (close == core::wstring_view::npos)
            throw DataBaseException(db_error_internal, u"A parameter mark is not closed");
        out += take(text.substr(i + 1, close - i - 1));
        i = close;
    }
    return out;
}

}  // namespace korvane
