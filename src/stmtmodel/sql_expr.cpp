// The expression record: construction with an empty operand list, cloning and column bindings.
#include "stmtmodel/sql_expr.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "stmtmodel/field_types.h"
#include "stmtmodel/sql_expr_order.h"
#include "stmtmodel/sql_source.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

SqlOperandList::~SqlOperandList() = default;

SqlCaseBranch::SqlCaseBranch(SqlExpr* when_, SqlExpr* then_) : when(when_), then(then_) {}
SqlCaseBranch::~SqlCaseBranch() = default;

bool is_condition_kind(int32_t kind) {
    return (kind >= expr_or && kind <= expr_not) || (kind >= expr_greater && kind <= expr_like);
}

SqlExpr* look_through(SqlExpr* expr) {
    while (expr != nullptr && (expr->kind == expr_parentheses || expr->kind == expr_reference) &&
           !expr->operands().empty())
        expr = expr->operands().front().get();
    return expr;
}

core::wstring stored_item_name(const SqlExpr& item) {
    if (!item.name.empty()) return item.name;
    const SqlExpr* read = look_through(const_cast<SqlExpr*>(&item));
    const IDBField* field = read != nullptr ? read->lastField() : nullptr;
    return field != nullptr ? field->name() : core::wstring();
}

SqlExpr::SqlExpr() : operandList(new SqlOperandList) {}
// A chain of a thousand operators is a tree that deep: the operands that die with this node are
// taken apart in a loop, so that freeing the tree costs no stack.
SqlExpr::~SqlExpr() {
    std::vector<SqlPtr<SqlExpr>> dying;
    auto takeOperands = [&dying](SqlExpr& e) {
        // A text part is mostly an operand as well: dropping it first leaves the operand alone.
        for (TextPart& part : e.textParts_)
            if (part.expr && part.expr->refCount() == 1) dying.push_back(std::move(part.expr));
        e.textParts_.clear();
        if (!e.operandList || e.operandList->refCount() != 1) return;
        for (SqlPtr<SqlExpr>& operand : e.operandList->operands)
            if (operand && operand->refCount() == 1) dying.push_back(std::move(operand));
    };
    takeOperands(*this);
    while (!dying.empty()) {
        SqlPtr<SqlExpr> e = std::move(dying.back());
        dying.pop_back();
        takeOperands(*e);
    }
}

const core::wstring& SqlExpr::text() const {
    if (textParts_.empty() || textMade_) return text_;
    text_ = madeText();
    textMade_ = true;
    return text_;
}

core::wstring SqlExpr::textCopy() const {
    if (textParts_.empty() || textMade_) return text_;
    return madeText();
}

// The pieces of an expression's text in order, one at a time: the texts its parts hold, and the
// texts of the expressions among them already made (or without parts), their parts walked
// otherwise. (node, next part) of the parts being walked, outermost first: no stack per level.
class SqlExpr::TextPieces {
public:
    explicit TextPieces(const SqlExpr& expr) {
        if (expr.textParts_.empty() || expr.textMade_) leaf_ = &expr.text_;
        else open_.emplace_back(&expr, 0);
    }
    // The expression whose text the next pieces begin with, when they begin with a part that is
    // one (null at a text part, at the end, or inside a piece): two walks at one such expression
    // go on with equal texts, and may step over it together.
    const SqlExpr* upcoming() {
        if (leaf_ != nullptr) return nullptr;
        while (!open_.empty() && open_.back().second == open_.back().first->textParts_.size()) open_.pop_back();
        if (open_.empty()) return nullptr;
        return open_.back().first->textParts_[open_.back().second].expr.get();
    }
    // Steps over the expression `upcoming` named.
    void skipUpcoming() { ++open_.back().second; }

    // The next piece, empty at the end (an empty piece is skipped).
    core::wstring_view next() {
        if (leaf_ != nullptr) {
            const core::wstring* piece = leaf_;
            leaf_ = nullptr;
            if (!piece->empty()) return *piece;
        }
        while (!open_.empty()) {
            const SqlExpr* node = open_.back().first;
            const size_t at = open_.back().second;
            if (at == node->textParts_.size()) {
                open_.pop_back();
                continue;
            }
            ++open_.back().second;
            const TextPart& part = node->textParts_[at];
            if (!part.expr) {
                if (!part.text.empty()) return part.text;
            } else if (part.expr->textParts_.empty() || part.expr->textMade_) {
                if (!part.expr->text_.empty()) return part.expr->text_;
            } else {
                open_.emplace_back(part.expr.get(), 0);
            }
        }
        return {};
    }

private:
    const core::wstring* leaf_ = nullptr;
    std::vector<std::pair<const SqlExpr*, size_t>> open_;
};

namespace {

thread_local uint64_t text_compare_count = 0;

}  // namespace

uint64_t sql_expr_text_compare_count() { return text_compare_count; }

int SqlExpr::compareText(const SqlExpr& other) const {
    if (this == &other) return 0;
    TextPieces left(*this);
    TextPieces right(other);
    core::wstring_view a;
    core::wstring_view b;
    for (;;) {
        // Both walks between pieces, at one shared expression (interned operands are shared):
        // its text is equal on both sides, and walking it again for every comparison of the
        // expressions above it would make comparing a deep tree cost its size at every level.
        if (a.empty() && b.empty()) {
            const SqlExpr* shared = left.upcoming();
            if (shared != nullptr && shared == right.upcoming()) {
                left.skipUpcoming();
                right.skipUpcoming();
                continue;
            }
        }
        if (a.empty()) a = left.next();
        if (b.empty()) b = right.next();
        if (a.empty() || b.empty()) break;
        const size_t n = std::min(a.size(), b.size());
        text_compare_count += n;
        if (const int c = a.substr(0, n).compare(b.substr(0, n)); c != 0) return c < 0 ? -1 : 1;
        a.remove_prefix(n);
        b.remove_prefix(n);
    }
    if (a.empty() && b.empty()) return 0;
    return a.empty() ? -1 : 1;
}

core::wstring SqlExpr::madeText() const {
    // Measured first and made at its length: a long text grown by doubling would hold up to
    // twice its length for as long as the expression lives.
    size_t length = 0;
    TextPieces measured(*this);
    for (core::wstring_view piece = measured.next(); !piece.empty(); piece = measured.next()) length += piece.size();
    core::wstring made;
    made.reserve(length);
    TextPieces pieces(*this);
    for (core::wstring_view piece = pieces.next(); !piece.empty(); piece = pieces.next()) made += piece;
    return made;
}

void SqlExpr::setText(core::wstring value) {
    textParts_.clear();
    textMade_ = false;
    text_ = std::move(value);
}

void SqlExpr::appendText(core::wstring_view more) {
    if (textParts_.empty()) {
        text_ += more;
        return;
    }
    textParts_.push_back(TextPart{core::wstring(more), nullptr});
    textMade_ = false;
    text_.clear();
}

void SqlExpr::addTextPart(SqlExpr* part) {
    assert(part != nullptr && part != this);
    if (textParts_.empty() && !text_.empty()) textParts_.push_back(TextPart{std::move(text_), nullptr});
    textParts_.push_back(TextPart{core::wstring(), part});
    textMade_ = false;
    text_.clear();
}

size_t SqlExpr::keptTextLength() const {
    size_t length = text_.size();
    for (const TextPart& part : textParts_) length += part.text.size();
    return length;
}

SqlPtr<SqlExpr> SqlExpr::clone() const {
    SqlPtr<SqlExpr> copy(new SqlExpr(*this));
    // The operand list is the node's own: a clone that gets operands must not change the original.
    SqlPtr<SqlOperandList> operands(new SqlOperandList);
    operands->operands = operandList->operands;
    operands->rule = operandList->rule;
    copy->operandList = operands;
    copy->height = 0;
    return copy;
}

void SqlExpr::addBinding(SqlColumnBinding* binding) {
    assert(binding != nullptr);
    for (size_t i = 0; i < bindings.size(); ++i) {
        if (bindings[i]->source != binding->source) continue;
        bindings.resize(i);
        break;
    }
    bindings.emplace_back(binding);
    if (!binding->field) return;
    const SqlSource* source = binding->source;
    type =
        readFieldType(source != nullptr && source->isLeaf() ? source->ref.table.get() : nullptr, binding->field.get());
    if (binding->field->nullable()) nullable = true;
}

void SqlExpr::prependBinding(SqlColumnBinding* binding) {
    bindings.insert(bindings.begin(), SqlPtr<SqlColumnBinding>(binding));
}

IDBField* SqlExpr::lastField() const { return bindings.empty() ? nullptr : bindings.back()->field.get(); }

}  // namespace korvane
