// The condition splitter of the further query levels.
#include "stmttext/condition_splitter.h"

#include <unordered_map>
#include <vector>

#include "stmttext/fragment_builders.h"

namespace korvane {

namespace {

using K = SqlFragmentKind;

// Cuts a condition down to the part one further query level evaluates, and negates conditions that
// contain existence tests. Both jobs only read the given tree and answer with new nodes or with
// parts of it. splitConditionByScope recurses and rebuilds AND and OR through combined, which
// stamps scope_further on the node because counts looks for that scope one step higher.
// negatedCondition first has crossingJunctions mark the junctions above an existence test, then
// rebuilds just those, using its own stack.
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
bool readsMainRow(const SqlFragmentRef& f) { return f && f->kind() != K::None && f->scope() != scope_further; }

bool isJunction(K kind) { return kind == K::And || kind == K::Or || kind == K::Not; }

// Whether each AND, OR and NOT under the condition (through such nodes only) reads a further level
// through an existence test. Walked without recursion: a chain of a thousand terms is as deep.
std::unordered_map<const SqlFragment*, bool> crossingJunctions(const SqlFragmentRef& root) {
    std::unordered_map<const SqlFragment*, bool> crossing;
    std::vector<std::pair<const SqlFragment*, bool>> todo{{root.get(), false}};
    while (!todo.empty()) {
        auto [f, expanded] = todo.back();
        todo.pop_back();
        // Null and non-junction nodes end the walk, so the condition inside an existence test is
        // not entered. A junction shared by two parents is worked out once.
        if (f == nullptr || !isJunction(f->kind()) || crossing.count(f) != 0) continue;
        if (!expanded) {
            // The node goes back below its children, so it comes off the stack again only when
            // their answers are in the map.
            todo.emplace_back(f, true);
            for (const SqlFragmentRef& child : f->children()) todo.emplace_back(child.get(), false);
            continue;
        }
        bool crosses = false;
        for (const SqlFragmentRef& child : f->children()) {
            if (!child) continue;
            // Child 2 is the condition inside the existence test; a test without one has nothing
            // to push a NOT into and does not count.
            if (child->kind() == K::Exists && child->child(2)) crosses = true;
            if (auto found = crossing.find(child.get()); found != crossing.end() && found->second) crosses = true;
        }
        crossing[f] = crosses;
    }
    return crossing;
}

}  // namespace

SqlFragmentRef negatedCondition(const SqlFragmentRef& condition) {
    if (!condition) return condition;
    const std::unordered_map<const SqlFragment*, bool> crossing = crossingJunctions(condition);
    auto crosses = [&crossing](const SqlFragmentRef& f) {
        if (!f) return false;
        if (f->kind() == K::Exists) return static_cast<bool>(f->child(2));
        auto found = crossing.find(f.get());
        return found != crossing.end() && found->second;
    };
    struct Step {
        SqlFragmentRef fragment;
        bool expanded;
    };
    std::vector<Step> todo{{condition, false}};
    std::vector<SqlFragmentRef> done;
    auto take = [&done] {
        SqlFragmentRef last = std::move(done.back());
        done.pop_back();
        return last;
    };
    while (!todo.empty()) {
        Step& step = todo.back();
        // A copy, not a reference: the pushes below may move the vector's elements, and pop_back
        // destroys the step.
        const SqlFragmentRef f = step.fragment;
        if (!crosses(f)) {
            todo.pop_back();
            done.push_back(functionFragment(K::Not, f));
            continue;
        }
        if (f->kind() == K::Not) {
            todo.pop_back();
            // The negation of NOT x is x itself, taken over as it stands and not walked any
            // further.
            done.push_back(f->child(0));
            continue;
        }
        if (!step.expanded) {
            step.expanded = true;
            if (f->kind() == K::Exists) {
                todo.push_back({f->child(2), false});
            } else {
                // The right side is pushed first so that the left is finished first; the results
                // then lie on done as left, right, and are taken off in reverse.
                todo.push_back({f->child(1), false});
                todo.push_back({f->child(0), false});
            }
            continue;
        }
        todo.pop_back();
        if (f->kind() == K::Exists) {
            // The test stays an EXISTS with the same levels and only its inner condition is
            // negated: EXISTS(.. c) becomes EXISTS(.. NOT c). It is built as a new node because
            // the original still belongs to the caller's condition.
            SqlFragmentRef exists = SqlFragment::makeExists(f->outerLevel(), f->innerLevel(), f->isHaving());
            exists->setChild(0, f->child(0));
            exists->setChild(1, f->child(1));
            exists->setChild(2, take());
            done.push_back(std::move(exists));
            continue;
        }
        SqlFragmentRef right = take();  // the left side was done first
        SqlFragmentRef left = take();
        // With e an existence test over c, NOT (a AND e) becomes (NOT a) OR e', where e' tests NOT
        // c.
        done.push_back(binaryFragment(f->kind() == K::And ? K::Or : K::And, left, right));
    }
    return take();
}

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
            // Unlike OR, an AND can lose a side here, since the main level has already applied it.
            // The scope is checked as well as null, because an existence test may hand back an
            // inner condition that does not read a further level.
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
            // For a further level n, a test between two other levels says nothing: with a = 2, b =
            // 3 and n = 4 the result is null.
            if (n > 1 && n != a && n != b) return {};
            // True when the outer side is a further level that n does not read itself. n = 0
            // excuses no level, while n = 1 excuses all of them.
            const bool outer = a > 1 && !(n != 0 && (n < 2 || n == a));
            const bool inner = b > 1 && !(n != 0 && (n < 2 || n == b)) && a != b;
            // With no foreign level left, the test reduces to its inner condition: a = 0, b = 2, n
            // = 2 gives child 2. With a = 2, b = 3, n = 3 the outer level is foreign and the whole
            // test is kept.
            if (!outer && !inner) return c->children().size() > 2 ? c->child(2) : SqlFragmentRef();
            return c;
        }
        default: break;
    }
    if (c->kind() == K::None) return {};
    return c->scope() == scope_further ? c : SqlFragmentRef();
}

}  // namespace korvane
