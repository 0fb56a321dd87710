// The expression list: its items' operations in order, its texts joined by ", ", and its empty
// value, a value table with one column per item.
#include "query/nodes/expr_list_node.h"

#include <stdexcept>

#include "platform/core/type_ids.h"
#include "platform/core/value_table_interfaces.h"
#include "query/compiler/result_columns.h"
#include "query/nodes/constant_node.h"
#include "query/nodes/expr_wrapper.h"

namespace korvane::query {

// Treats several expressions as one node by passing each operation to the items in order and
// merging their answers. Texts are joined, yes-or-no questions stop at the first deciding item,
// and the numeric answers have merge rules of their own. foldConstants and replace exchange items
// in place. Copying accepts a null item, but walks such as check, emitItems and printItems use
// each item directly, so they need real nodes.
const core::GUID& value_table_type_id() { return core::type_id_value_table; }

// Makes a deep copy: each item is cloned, so folding or replacing in the copy leaves the original
// alone. The base is built fresh, not copied from the other list.
ExprListNode::ExprListNode(const ExprListNode& other) : ExprNode() {
    items_.reserve(other.items_.size());
    for (const ExprNodeRef& item : other.items_) items_.push_back(item ? item->clone() : nullptr);
}

ExprNodeRef ExprListNode::clone() const { return ExprNodeRef(new ExprListNode(*this)); }

void ExprListNode::destroy(int32_t flags) {
    items_.clear();
    ExprNode::destroy(flags);
}

void ExprListNode::collectSourceAliases(std::set<core::wstring>& aliases) const {
    for (const ExprNodeRef& item : items_) item->collectSourceAliases(aliases);
}

void ExprListNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    for (const ExprNodeRef& item : items_) item->check(translator, scope, flag);
}

void ExprListNode::attachToQuery(ExprNode* columnSet) {
    for (const ExprNodeRef& item : items_) item->attachToQuery(columnSet);
}

// Items after the first refusal are not asked. An empty list allows every usage.
bool ExprListNode::checkUsage(int32_t usage, QueryTranslator& translator) {
    for (const ExprNodeRef& item : items_)
        if (!item->checkUsage(usage, translator)) return false;
    return true;
}

core::wstring ExprListNode::emitItems(int32_t usage, SqlSources* substitution, bool literal, uint32_t options) {
    core::wstring text;
    for (const ExprNodeRef& item : items_) {
        const core::wstring itemText = item->emitSql(usage, substitution, literal, options);
        // An item without SQL text leaves no stray comma: "a", "" and "b" give "a, b".
        if (itemText.empty()) continue;
        if (!text.empty()) text += u", ";
        text += itemText;
    }
    return text;
}

core::wstring ExprListNode::emitSql(int32_t usage, SqlSources* substitution, bool literal, uint32_t options) {
    return emitItems(usage, substitution, literal, options);
}

// Even a list of one item is typed as a value table, not as that item's type.
core::TypeDomainPattern ExprListNode::resultType() { return core::TypeDomainPattern(value_table_type_id()); }

void ExprListNode::addValueTableColumn(core::TypedValue& table, const core::wstring& name,
                                       const core::TypeDomainPattern& type) {
    auto columns = core::query_interface<core::IValueTableBase>(table.value().object().get());
    // A value that does not hold a value table is left as it is, without an error.
    if (!columns) return;
    core::VTColumnInfo info;
    info.name0 = name;
    info.name1 = name;
    info.title = name;
    info.type = type;
    info.width = type_display_width(type);
    columns->addColumn(info, -1, -1);
}

void ExprListNode::emptyValue(core::TypedValue& out) {
    // The base call must come first, because the columns are added to the table found in out. They
    // get empty names and follow the order of the items.
    ExprNode::emptyValue(out);
    for (const ExprNodeRef& item : items_) addValueTableColumn(out, {}, item->resultType());
}

bool ExprListNode::containsAggregate() const {
    for (const ExprNodeRef& item : items_)
        if (item->containsAggregate()) return true;
    return false;
}

// Throws for an index outside the list. The pointer is borrowed; the list keeps its reference.
ExprNode* ExprListNode::operand(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) throw std::out_of_range("vector");
    return items_[static_cast<size_t>(index)].get();
}

void ExprListNode::foldConstants() {
    for (ExprNodeRef& item : items_) {
        if (item->kindId() == node_kind::constant) continue;
        // Folds inside the item first, then replaces the item as a whole if it is constant. In a
        // list of 1 + 2 and a field, only the first can become a single constant.
        item->foldConstants();
        if (item->isConstant()) item = folded_constant(*item);
    }
}

// Merges answers 0, 1 and 2, where a second 1 turns the result into 2: 0, 1, 0 gives 1, and 1, 0,
// 1 gives 2. At 2 the walk ends, so later items are not asked and cannot write to out. An empty
// list gives 0.
int32_t combine_unique_field_answers(const std::vector<ExprNodeRef>& items, int32_t kind, ExprNodeRef& out) {
    int32_t result = 0;
    bool first = true;
    for (const ExprNodeRef& item : items) {
        const int32_t answer = item->uniqueFieldOfKind(kind, out);
        if (first) {
            result = answer;
            first = false;
        } else if (answer == 2) {
            result = 2;
        } else if (answer == 1) {
            result = result != 0 ? 2 : 1;
        }
        if (result == 2) break;
    }
    return result;
}

int32_t ExprListNode::uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) {
    return combine_unique_field_answers(items_, kind, out);
}

// A 2 from any item wins at once; otherwise one 0 outweighs all the 1s, so 1, 0, 1 gives 0. An
// empty list gives 1.
int32_t ExprListNode::dependenceOn(ExprNode* field) {
    bool someZero = false;
    for (const ExprNodeRef& item : items_) {
        const int32_t answer = item->dependenceOn(field);
        if (answer == 2) return 2;
        someZero = someZero || answer == 0;
    }
    return someZero ? 0 : 1;
}

void ExprListNode::replace(ExprNode* from, ExprNode* to) {
    for (ExprNodeRef& item : items_) {
        // A matching item is exchanged whole and not searched further, so a replacement that
        // itself contains the searched expression is not expanded again. All matching places share
        // the one new node.
        if (ExprNode::isEqual(item.get(), from, nullptr, nullptr)) item = ExprNodeRef(to);
        else item->replace(from, to);
    }
}

bool ExprListNode::equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const {
    const auto& list = static_cast<const ExprListNode&>(other);
    // Sizes are compared first because the loop indexes both lists by this list's length.
    if (items_.size() != list.items_.size()) return false;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!ExprNode::isEqual(items_[i].get(), list.items_[i].get(), from, to)) return false;
    return true;
}

// Unlike emitItems, keeps the comma around an empty text, so each item's position stays visible.
core::wstring ExprListNode::printItems(int32_t language, uint32_t options) {
    core::wstring text;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) text += u", ";
        text += items_[i]->print(language, options);
    }
    return text;
}

core::wstring ExprListNode::print(int32_t language, uint32_t options) { return printItems(language, options); }

namespace {

class ListWrapper final : public ExprWrapper<IQueryListExpression> {};

}  // namespace

core::InterfacePtr<IQueryExpression> ExprListNode::asValue() { return make_node_wrapper<ListWrapper>(this); }

// The order of calls fixes the order of operands, texts and value table columns.
void ExprListNode::append(ExprNode* node) { items_.emplace_back(node); }

}  // namespace korvane::query
