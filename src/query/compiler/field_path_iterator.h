// FieldPathIterator: a position in the path tree of a field reference, walking the nodes at a
// given depth (or the leaves) in order.
#pragma once

#include <cstdint>
#include <memory>

#include "query/compiler/query_field.h"

namespace korvane::query {

class FieldPathIterator {
public:
    FieldPathIterator(const FieldPath* path, bool atEnd, int32_t levels);
    FieldPathIterator(const FieldPathIterator& other);
    FieldPathIterator& operator=(const FieldPathIterator& other);
    FieldPathIterator(FieldPathIterator&&) noexcept = default;
    FieldPathIterator& operator=(FieldPathIterator&&) noexcept = default;
    ~FieldPathIterator() = default;

    // On the first node, descending `levels` levels (-1: down to the first leaf).
    static FieldPathIterator begin(const FieldPath& path, int32_t levels);
    static FieldPathIterator end(const FieldPath& path, int32_t levels);

    void next();
    bool atEnd() const { return index_ >= path_->nodes.size(); }
    // The node of the deepest iterator of the chain.
    std::shared_ptr<FieldPathNode> current() const;
    // The number of child iterators in the chain.
    int32_t depth() const;

    friend bool operator==(const FieldPathIterator& a, const FieldPathIterator& b);

private:
    void descend();

    const FieldPath* path_;
    size_t index_ = 0;
    std::unique_ptr<FieldPathIterator> child_;
    int32_t levels_ = -1;
};

}  // namespace korvane::query
