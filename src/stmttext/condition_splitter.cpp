// The condition splitter of the further query levels.
#include "stmttext/condition_splitter.h"

namespace korvane {

namespace {

using K = SqlFragmentKind;

SqlFragmentRef combined(K kind, SqlFragmentRef left, SqlFragmentRef right) {
    auto* node = new SqlFragment(kind, scope_further, 2u);
    SqlFragmentRef ref(node);
    node->setChild(0, std::move(left));
    node->setChild(1, std::move(right));
    return ref;
}

bool counts(const SqlFragmentRef& f) { return f && f->scope() == scope_further; }

// A condition that reads only values of the main level (or constants): a further level reads them
// through the main row its rows belong to.
bool readsMainRow(const SqlFragmentRef& f) {
    return f && f->kind() != K::None && f->scope() != scope_further;
}

}  // namespace

SqlFragmentRef splitConditionByScope(const SqlFragmentRef& c, int32_t n) {
    if (!c) return {};
    switch (c->kind()) {
        case K::Or: {
            SqlFragmentRef a = splitConditionByScope(c->child(0), n);
            SqlFragmentRef b = splitConditionByScope(c->child(1), n);
            if (a && b) return combined(K::Or, std::move(a), std::move(b));
            // The main row chosen by its own side keeps every row of this level: that side is
            // kept, read through the main row, rather than leaving the other side alone.
            if (b && readsMainRow(c->child(0))) return combined(K::Or, c->child(0), std::move(b));
            if (a && readsMainRow(c->child(1))) return combined(K::Or, std::move(a), c->child(1));
            return a ? a : b;
        }
        case K::And: {
            SqlFragmentRef a = splitConditionByScope(c->child(0), n);
            SqlFragmentRef b = splitConditionByScope(c->child(1), n);
            const bool ca = counts(a);
            const bool cb = counts(b);
            if (ca && cb) return combined(K::And, std::move(a), std::move(b));
            if (ca) return a;
            if (cb) return b;
            return {};
        }
        case K::Not: {
            SqlFragmentRef a = splitConditionByScope(c->child(0), n);
            if (!a) return {};
            auto* node = new SqlFragment(K::Not, scope_further, 1u);
            SqlFragmentRef ref(node);
            node->setChild(0, std::move(a));
            return ref;
        }
        case K::Exists: {
            const int32_t a = c->outerLevel();
            const int32_t b = c->innerLevel();
            if (n > 1 && n != a && n != b) return {};
            const bool outer = a > 1 && !(n != 0 && (n < 2 || n == a));
            const bool inner = b > 1 && !(n != 0 && (n < 2 || n == b)) && a != b;
            if (!outer && !inner) return c->children().size() > 2 ? c->child(2) : SqlFragmentRef();
            return c;
        }
        default:
            break;
    }
    if (c->kind() == K::None) return {};
    return c->scope() == scope_further ? c : SqlFragmentRef();
}

}  // namespace korvane
