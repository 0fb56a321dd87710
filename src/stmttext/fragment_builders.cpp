// Small fragment builders shared by the statement writers.
#include "stmttext/fragment_builders.h"

#include <cassert>

namespace korvane {

// Builds the small pieces that larger statements are put together from, either as text appended to
// the caller's string or as new fragments. The one-operand builders copy their operand's scope,
// which splitConditionByScope later reads to decide what a level keeps; a null operand counts as
// constant.
void appendTypeCode(int32_t kind, core::wstring& out) {
    if (kind == 0) {
        out.append(u"NULL");
        return;
    }
    assert(kind > 0 && kind < 16);
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    out.append(u"0x0");
    // Kind 12 gives 0x0C. One digit is enough because the kinds stay below 16.
    out.push_back(hex[kind & 15]);
}

SqlFragmentRef typeCodeFragment(int32_t kind) {
    // A bare NULL has no type of its own, so the cast gives it the one-byte binary type of the
    // other codes.
    if (kind == 0) return makeFragment(SqlFragmentKind::Cast, {makeLiteral("NULL"), makeLiteral("BINARY(1)")});
    core::wstring text;
    appendTypeCode(kind, text);
    return makeLiteral(text);
}

void appendDoubledQuotes(core::wstring_view text, core::wstring& out) {
    for (char16_t c : text) {
        out.push_back(c);
        // O'Neil becomes O''Neil; the enclosing quotes are left to the caller.
        if (c == u'\'') out.push_back(u'\'');
    }
}

SqlFragmentRef castToCountType(const SqlFragmentRef& fragment) {
    auto* f = new SqlFragment(SqlFragmentKind::Cast, fragment ? fragment->scope() : scope_constant, 2u);
    SqlFragmentRef ref(f);
    f->setChild(0, fragment);
    f->setChild(1, makeLiteral("NUMERIC(10,0)"));
    return ref;
}

SqlFragmentRef orFragments(const SqlFragmentRef& a, const SqlFragmentRef& b) {
    // Two null sides give null, so a condition can be gathered starting from nothing.
    if (!a) return b;
    if (!b) return a;
    return makeFragment(SqlFragmentKind::Or, {a, b});
}

SqlFragmentRef andFragments(const SqlFragmentRef& a, const SqlFragmentRef& b) {
    if (!a) return b;
    if (!b) return a;
    return makeFragment(SqlFragmentKind::And, {a, b});
}

SqlFragmentRef functionFragment(SqlFragmentKind kind, const SqlFragmentRef& operand) {
    auto* f = new SqlFragment(kind, operand ? operand->scope() : scope_constant, 1u);
    SqlFragmentRef ref(f);
    f->setChild(0, operand);
    return ref;
}

}  // namespace korvane
