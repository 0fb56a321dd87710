// The query text of a compiled query in English or Russian: its clauses in their fixed layout,
// every expression printed by its node and the sources by the FROM walk.
#include "platform/core/case_fold.h"
#include "query/compiler/query_field.h"
#include "query/compiler/query_terms.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/expr_node.h"

namespace korvane::query {

namespace {

// The precedence of AND, which joins the WHERE entries.
constexpr int32_t and_precedence = 2;

// The kindId check is what makes the cast to ColumnSetNode valid, so the two must stay together.
core::wstring item_text(ExprNode& node, int32_t language) {
    if (node.kindId() == node_kind::column_set) return static_cast<ColumnSetNode&>(node).printItem(language, 0);
    return node.print(language, 0);
}

}  // namespace

// Clauses are appended in a fixed order to one string, and union parts are printed by calling this
// same method on each part's translator, so a change of layout here reaches them too.
core::wstring QueryTranslator::printQueryText(int32_t language) {
    auto T = [language](QueryTerm term) { return core::wstring(query_term(term, language)); };
    core::wstring text = T(termSelect);
    if (distinct_) text += u" " + T(termDistinct);
    // Only -1 means that no limit was given; a top_ of 0 is still printed.
    if (top_ != -1) text += u" " + T(termTop) + u" " + core::ascii_to_wide(std::to_string(top_));
    text += u" ";
    for (size_t i = 0; i < selectItems_.size(); ++i) {
        const QueryField& item = *selectItems_[i];
        if (i > 0) text += u", ";
        text += u"\t" + item_text(*item.node, language);
        if (item.viewFlag && !item.alias.empty()) text += u" " + item.alias;
    }
    if (!sources_.empty()) {
        text += u" " + T(termFrom) + u" ";
        // The header has no increment: printFromItem has to move position past the sources it
        // prints, or the loop would not end.
        for (size_t position = 0; position < sources_.size();) {
            if (position > 0) text += u", ";
            printFromItem(text, position, language);
        }
    }
    if (!whereConditions_.empty()) {
        text += u" " + T(termWhere) + u" \t";
        for (size_t i = 0; i < whereConditions_.size(); ++i) {
            if (i > 0) text += u" " + T(termAnd) + u" ";
            // An entry that binds less tightly than AND (an OR) is bracketed beside others: written
            // bare there it would read back as another condition.
            ExprNode& condition = *whereConditions_[i];
            const core::wstring conditionText = condition.print(language, 0);
            // With the entries A OR B and C the text is (A OR B) AND C; a lone entry stays bare,
            // as no AND stands beside it.
            const bool bracketed = whereConditions_.size() > 1 && condition.precedence() < and_precedence;
            text += bracketed ? u"(" + conditionText + u")" : conditionText;
        }
    }
    if (!groupItems_.empty()) {
        text += u" " + T(termGroupBy) + u" \t";
        // The comma depends on this flag and not on i, because a skipped entry at index 0 would
        // otherwise leave a comma at the start of the list.
        bool first = true;
        const std::vector<bool> repeated = repeatedGroupItems();
        for (size_t i = 0; i < groupItems_.size(); ++i) {
            if (repeated[i]) continue;
            if (!first) text += u", ";
            first = false;
            text += groupItems_[i].field->node->print(language, 0);
        }
    }
    if (havingCondition_) text += u" " + T(termHaving) + u" " + havingCondition_->print(language, 0) + u" ";
    // With forUpdate_ set and no locked sources the clause is printed without names.
    if (forUpdate_ || !lockedSources_.empty()) {
        text += u" " + T(termFor) + u" " + T(termUpdate) + u" ";
        for (size_t i = 0; i < lockedSources_.size(); ++i) {
            if (i > 0) text += u", ";
            text += lockedSources_[i]->name;
        }
    }
    for (const UnionPart& part : unionParts_) {
        text += u" " + T(termUnion) + u" ";
        if (part.all) text += T(termAll) + u" ";
        text += static_cast<QueryTranslator*>(part.part.get())->printQueryText(language);
    }
    // Stands after the union parts, and only a translator without a parent prints it.
    if (!parent_ && !writtenOrderItems_.empty()) {
        text += u" " + T(termOrderBy) + u" ";
        std::vector<core::wstring> written;
        for (const OrderItem& entry : writtenOrderItems_) {
            if (!entry.printed) continue;
            const QueryField& field = *entry.expression;
            core::wstring itemText =
                field.viewFlag && !field.alias.empty() ? field.alias : field.node->print(language, 0);
            // Entries are compared by their text without regard to case, before DESC is added. For
            // Name DESC followed by name, only Name DESC is printed: the first entry wins and
            // keeps its direction.
            bool repeated = false;
            for (const core::wstring& earlier : written)
                repeated = repeated || core::compare_nocase(earlier, itemText) == 0;
            if (repeated) continue;
            if (!written.empty()) text += u", ";
            text += itemText;
            // Only the lowest bit of direction decides on DESC; other bits do not affect the text.
            if (entry.direction & 1) text += u" " + T(termDesc);
            written.push_back(std::move(itemText));
        }
    }
    return text + u" ";
}

}  // namespace korvane::query
