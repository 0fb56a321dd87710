// The final names of the select items and of the columns of column-set items: names given with AS
// first (they must be unique), then the names the query made up, numbered where they clash.
#include <functional>
#include <map>
#include <set>
#include <string>

#include "listsettings/list_settings_functions.h"
#include "platform/core/messages.h"
#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/column_set_node.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

// The message a column without a name of its own is called by, followed by a counter.
constexpr unsigned default_column_message = 4989;

ColumnSetNode* column_set_of(const QueryField& item) {
    ExprNode* node = item.node.get();
    return node && node->kindId() == node_kind::column_set ? static_cast<ColumnSetNode*>(node) : nullptr;
}

using NameSet = std::set<core::wstring, NoCaseLess>;

// A name within one set, compared as the sets compare names.
struct NumberedLess {
    bool operator()(const std::pair<const NameSet*, core::wstring>& a,
                    const std::pair<const NameSet*, core::wstring>& b) const {
        if (a.first != b.first) return std::less<const NameSet*>()(a.first, b.first);
        return NoCaseLess()(a.second, b.second);
    }
};

}  // namespace

void QueryTranslator::nameSelectColumns() {
    const int32_t language = get_language();
    const core::wstring defaultName = core::load_message(default_column_message);
    int32_t counter = 1;
    auto madeUpName = [&](ExprNode* node) {
        core::wstring name;
        if (node && node->suggestName(name, language, true) && !name.empty()) return name;
        return defaultName + decimal_text(counter++);
    };

    for (const std::shared_ptr<QueryField>& item : selectItems_) {
        const size_t dot = item->alias.rfind(u'.');
        if (dot != core::wstring::npos) item->alias.erase(0, dot + 1);
    }
    for (const std::shared_ptr<QueryField>& item : selectItems_) {
        if (item->alias.empty()) item->alias = madeUpName(item->node.get());
        if (ColumnSetNode* set = column_set_of(*item))
            for (int32_t column = 0; column < set->operandCount(); ++column)
                if (set->columnName(column).empty())
                    set->setColumnName(column, madeUpName(set->operand(column)), false);
    }

    std::map<int32_t, NameSet> names;  // -1 the items, i the columns of item i
    auto enter = [](NameSet& set, const core::wstring& name) {
        if (!set.insert(name).second) throw_select_exception(11, name);
    };
    for (size_t i = 0; i < selectItems_.size(); ++i) {
        const QueryField& item = *selectItems_[i];
        if (item.viewFlag) enter(names[-1], item.alias);
        if (ColumnSetNode* set = column_set_of(item))
            for (int32_t column = 0; column < set->operandCount(); ++column)
                if (set->hasExplicitName(column)) enter(names[static_cast<int32_t>(i)], set->columnName(column));
    }

    struct Clash {
        size_t item;
        int32_t column;  // -1 for the item itself
    };
    std::vector<Clash> clashes;
    for (size_t i = 0; i < selectItems_.size(); ++i) {
        const QueryField& item = *selectItems_[i];
        if (!item.viewFlag && !names[-1].insert(item.alias).second) clashes.push_back({i, -1});
        if (ColumnSetNode* set = column_set_of(item))
            for (int32_t column = 0; column < set->operandCount(); ++column)
                if (!set->hasExplicitName(column) &&
                    !names[static_cast<int32_t>(i)].insert(set->columnName(column)).second)
                    clashes.push_back({i, column});
    }

    // The numbers a name has taken in a set, so that the k-th clash of one name does not try the
    // k numbers before it again (the set only grows: a number taken stays taken).
    std::map<std::pair<const NameSet*, core::wstring>, int32_t, NumberedLess> lastNumbers;
    auto numbered = [&lastNumbers](NameSet& set, const core::wstring& name) {
        int32_t& last = lastNumbers[{&set, name}];
        for (int32_t n = last + 1;; ++n) {
            core::wstring candidate = name + decimal_text(n);
            if (!set.insert(candidate).second) continue;
            last = n;
            return candidate;
        }
    };
    for (const Clash& clash : clashes) {
        QueryField& item = *selectItems_[clash.item];
        if (clash.column < 0) {
            item.alias = numbered(names[-1], item.alias);
        } else {
            ColumnSetNode* set = column_set_of(item);
            set->setColumnName(clash.column,
                               numbered(names[static_cast<int32_t>(clash.item)], set->columnName(clash.column)), false);
        }
    }
}

}  // namespace korvane::query
