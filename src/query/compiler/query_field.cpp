// The table set of a field and the copying of field paths.
#include "query/compiler/query_field.h"

#include "platform/core/case_fold.h"

namespace korvane::query {

core::IUnknown* object_identity(core::IUnknown* object) {
    if (!object) return nullptr;
    // Every object answers IUnknown with one pointer, whichever face it is asked through.
    core::InterfacePtr<core::IUnknown> identity = core::query_interface<core::IUnknown>(object);
    return identity ? identity.get() : object;
}

bool column_named(IColumn* column, core::wstring_view name) {
    if (!column) return false;
    // A descriptor answers its last name for every later language: three are all there are.
    for (int32_t language = 0; language < 3; ++language) {
        const core::wstring own = column->name(language);
        if (own.empty()) return false;
        if (core::equals_nocase(own, name)) return true;
    }
    return false;
}

bool TableSet::insert(core::IUnknown* object) {
    core::IUnknown* key = object_identity(object);
    if (!key || objects_.count(key)) return false;
    objects_.emplace(key, core::InterfacePtr<core::IUnknown>(object));
    return true;
}

bool TableSet::contains(core::IUnknown* object) const { return objects_.count(object_identity(object)) != 0; }

std::shared_ptr<FieldPathNode> FieldPathNode::clone() const {
    auto copy = std::make_shared<FieldPathNode>(table.get(), nestedTable.get(), field.get());
    FieldPath::cloneInto(children, copy->children);
    return copy;
}

void FieldPath::cloneInto(const FieldPath& source, FieldPath& target) {
    if (&source == &target) return;
    target.multiTable = source.multiTable;
    target.nodes.resize(source.nodes.size());
    for (size_t i = 0; i < source.nodes.size(); ++i)
        target.nodes[i] = source.nodes[i] ? source.nodes[i]->clone() : nullptr;
}

}  // namespace korvane::query
