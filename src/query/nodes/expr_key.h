// expression_key and RepeatFinder: finding an expression's equal among many (ExprNode::isEqual)
// without comparing it with each of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "query/nodes/expr_node.h"

namespace korvane::query {

// A key that expressions equal by ExprNode::isEqual (without a pair to stand for another) share:
// of the operators, CASE, field references bound to a source and literal constants, built from
// the kinds, operands, sources and values. Nothing for any other expression (a parameter, a select
// item's reference, a function...), which only a comparison tells apart. Walks without recursion.
std::optional<size_t> expression_key(const ExprNode* node);

// The expressions of a list, in order, for finding the first that may equal a given one: those of
// its key and those without a key, in list order. A comparison the list makes is one that the
// walk over every entry would make too; the ones left out are between keys that differ, which
// neither finds equal nor reads a parameter's value.
class RepeatFinder {
public:
    // Adds the next entry (its index is the count before it).
    void add(const ExprNode* node);
    size_t size() const { return keys_.size(); }
    // The first index below `limit` for which `equal(index)` holds, trying only the entries that
    // may equal `node` (every entry when `node` has no key); -1 when none.
    template <class Equal>
    int32_t find(const ExprNode* node, size_t limit, Equal&& equal) const {
        const std::optional<size_t> key = expression_key(node);
        limit = std::min(limit, keys_.size());
        if (!key) {
            for (size_t i = 0; i < limit; ++i)
                if (equal(i)) return static_cast<int32_t>(i);
            return -1;
        }
        static const std::vector<size_t> none;
        const auto found = byKey_.find(*key);
        const std::vector<size_t>& keyed = found == byKey_.end() ? none : found->second;
        size_t a = 0, b = 0;  // both lists ascend: merged, the entries come in list order
        while (true) {
            const size_t next =
                std::min(a < keyed.size() ? keyed[a] : limit, b < unkeyed_.size() ? unkeyed_[b] : limit);
            if (next >= limit) return -1;
            if (a < keyed.size() && keyed[a] == next) ++a;
            else ++b;
            if (equal(next)) return static_cast<int32_t>(next);
        }
    }

private:
    std::vector<std::optional<size_t>> keys_;
    std::unordered_map<size_t, std::vector<size_t>> byKey_;
    std::vector<size_t> unkeyed_;
};

}  // namespace korvane::query
