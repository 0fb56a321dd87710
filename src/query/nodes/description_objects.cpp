// The description objects of a compiled query.
#include "query/nodes/description_objects.h"

#include <mutex>

#include "platform/core/object.h"
#include "query/nodes/expr_list_node.h"
#include "query/nodes/expr_node.h"

namespace korvane::query {

namespace {

// Answers questions about a compiled query's sources, select columns, orderings and UNION parts
// through small counted objects, which the factory functions at the end create. A source object
// points weakly to its source and locks that pointer anew in each call, so it can outlive the
// query. The other objects hold what they describe: a shared select item, a copied ordering entry
// or a counted query. Nodes leave as query expressions through value_of, which turns a missing
// node into null.
core::InterfacePtr<IQueryExpression> value_of(ExprNode* node) {
    return node ? node->asValue() : core::InterfacePtr<IQueryExpression>();
}

// The source keeps this object in its description, so a strong pointer back would form a cycle
// that frees neither. The mutex orders calls on this one object only; it does not cover other code
// that works on the source.
class SourceInfo final : public core::Implements<IQuerySourceInfo, IQuerySourceSections> {
public:
    explicit SourceInfo(const std::shared_ptr<QuerySource>& source) : source_(source) {}

    core::wstring aliasOrName() override {
        const std::lock_guard lock(mutex_);
        // The temporary strong reference keeps the source alive until the call returns.
        const auto source = source_.lock();
        return source ? source->aliasOrName() : core::wstring();
    }
    bool aliasGiven() override {
        const std::lock_guard lock(mutex_);
        const auto source = source_.lock();
        return source && source->aliasGiven;
    }
    // Looks through a wrapper to the table inside it. A wrapper that holds no table is returned
    // itself, and storageTable gives the stored object without unwrapping.
    core::InterfacePtr<core::IUnknown> table() override {
        const std::lock_guard lock(mutex_);
        const auto source = source_.lock();
        if (!source || !source->table) return nullptr;
        if (auto wrapper = source->table.query<ITableWrapper>())
            if (auto wrapped = wrapper->table()) return core::InterfacePtr<core::IUnknown>(wrapped.get());
        return core::InterfacePtr<core::IUnknown>(source->table.get());
    }
    core::InterfacePtr<core::IUnknown> storageTable() override {
        const std::lock_guard lock(mutex_);
        const auto source = source_.lock();
        return source && source->table ? core::InterfacePtr<core::IUnknown>(source->table.get()) : nullptr;
    }
    void parameterTexts(std::vector<core::wstring>& out, int32_t language) override {
        const std::lock_guard lock(mutex_);
        // Cleared before the early return, so a caller's old entries do not survive when the
        // source or its parameters are gone.
        out.clear();
        const auto source = source_.lock();
        if (!source || !source->parameters) return;
        ExprNode& list = *source->parameters;
        for (int32_t i = 0; i < list.operandCount(); ++i) {
            ExprNode* argument = list.operand(i);
            // A left-out argument keeps its place as an empty text, so positions still match: a
            // first and third argument give "a", "", "b".
            if (!argument) {
                out.emplace_back();
                continue;
            }
            core::wstring text = argument->print(language, 0);
            // Brackets keep the commas of a nested list apart from those between arguments: a list
            // of 1 and 2 gives "(1, 2)", while a list of one item stays bare.
            if (argument->kindId() == node_kind::expr_list && argument->operandCount() > 1) text = u"(" + text + u")";
            out.push_back(std::move(text));
        }
    }
    void parameterValues(std::vector<core::GenericValue>& out) override {
        const std::lock_guard lock(mutex_);
        const auto source = source_.lock();
        out = source ? source->parameterValues : std::vector<core::GenericValue>();
    }
    int32_t sectionId() override {
        const std::lock_guard lock(mutex_);
        const auto source = source_.lock();
        return source ? source->sectionId : -1;
    }
    // IQuerySourceSections
    void sectionTexts(std::vector<std::vector<core::wstring>>& out) override {
        const std::lock_guard lock(mutex_);
        const auto source = source_.lock();
        out = source ? source->parameterSectionTexts : std::vector<std::vector<core::wstring>>();
    }

private:
    std::mutex mutex_;
    std::weak_ptr<QuerySource> source_;
};

// Reads the shared item at each call, so later changes to it show through. The item must not be
// null, since the methods use it unchecked.
class ColumnInfo final : public core::Implements<IQueryColumnInfo> {
public:
    explicit ColumnInfo(std::shared_ptr<QueryField> item) : item_(std::move(item)) {}
    core::wstring name() override { return item_->alias; }
    bool aliasGiven() override { return item_->viewFlag; }
    core::InterfacePtr<IQueryExpression> expression() override { return value_of(item_->node.get()); }
    core::TypeDomainPattern valueType() override { return item_->resultType; }

private:
    std::shared_ptr<QueryField> item_;
};

class OrderingInfo final : public core::Implements<IQueryOrderingInfo> {
public:
    OrderingInfo(const OrderItem& entry, int32_t visibleItems) : entry_(entry), visibleItems_(visibleItems) {}
    // Visible items come first in the numbering. With 3 visible items, index 2 is returned as it
    // is and index 3 becomes -1; a negative index passes through unchanged.
    int32_t selectIndex() override { return entry_.selectIndex < visibleItems_ ? entry_.selectIndex : -1; }
    int32_t columnIndex() override { return entry_.columnIndex; }
    core::InterfacePtr<IQueryExpression> expression() override {
        // An ordering entry may have no expression of its own, and then the answer is null.
        return entry_.expression ? value_of(entry_.expression->node.get()) : nullptr;
    }
    int32_t direction() override { return entry_.direction; }

private:
    OrderItem entry_;
    int32_t visibleItems_;
};

class UnionPartInfo final : public core::Implements<IQueryUnionPartInfo> {
public:
    UnionPartInfo(IQuery* part, bool all) : part_(part), all_(all) {}
    core::InterfacePtr<IQuery> part() override { return part_; }
    bool all() override { return all_; }

private:
    core::InterfacePtr<IQuery> part_;
    bool all_;
};

}  // namespace

// Needs the shared pointer, not a bare reference, because the new object takes its weak pointer
// from it. A null source gives null.
core::InterfacePtr<IQuerySourceInfo> source_info(const std::shared_ptr<QuerySource>& source) {
    if (!source) return nullptr;
    if (!source->description) source->description = core::InterfacePtr<IQuerySourceInfo>(new SourceInfo(source));
    return source->description.query<IQuerySourceInfo>();
}

core::InterfacePtr<IQueryColumnInfo> make_column_info(std::shared_ptr<QueryField> item) {
    return core::InterfacePtr<IQueryColumnInfo>(new ColumnInfo(std::move(item)));
}

// The count is fixed at creation, so an ordering object does not notice select items that become
// visible later.
core::InterfacePtr<IQueryOrderingInfo> make_ordering_info(const OrderItem& entry, int32_t visibleItems) {
    return core::InterfacePtr<IQueryOrderingInfo>(new OrderingInfo(entry, visibleItems));
}

core::InterfacePtr<IQueryUnionPartInfo> make_union_part_info(IQuery* part, bool all) {
    return core::InterfacePtr<IQueryUnionPartInfo>(new UnionPartInfo(part, all));
}

}  // namespace korvane::query
