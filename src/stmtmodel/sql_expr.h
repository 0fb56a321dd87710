// SqlExpr: one expression of a parsed statement, with its kind, engine text, result type, flags,
// column bindings and operands. Equal expressions of one query block are shared.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "interfaces/db_schema.h"
#include "platform/core/wstring.h"
#include "stmtmodel/sql_case_branch_list.h"
#include "stmtmodel/sql_column_binding.h"
#include "stmtmodel/sql_fragment.h"
#include "stmtmodel/sql_operand_list.h"
#include "stmtmodel/sql_ref_counted.h"

namespace korvane {

class SqlSource;
class SqlStatementContext;

enum SqlExprKind : int32_t {
    expr_term = 0,
    expr_subquery = 1,
    expr_sum = 2,
    expr_avg = 3,
    expr_min = 4,
    expr_max = 5,
    expr_count = 6,
    expr_count_distinct = 7,
    expr_count_star = 8,
    expr_substring = 9,
    expr_datepart = 10,
    expr_case = 11,
    expr_add = 12,
    expr_subtract = 13,
    expr_negate = 14,
    expr_multiply = 15,
    expr_divide = 16,
    expr_parentheses = 17,
    expr_dateadd = 18,
    expr_makedate = 19,
    expr_floor = 20,
    expr_or = 21,
    expr_and = 22,
    expr_not = 23,
    expr_cast = 24,
    expr_cast2 = 25,
    expr_row_number = 26,
    expr_greater = 27,
    expr_less = 28,
    expr_equal = 29,
    expr_null_safe_equal = 30,
    expr_greater_equal = 31,
    expr_less_equal = 32,
    expr_not_equal = 33,
    expr_in = 34,
    expr_not_in = 35,
    expr_is = 36,
    expr_is_not = 37,
    expr_refs = 38,
    expr_like = 39,
    expr_reference = 40,
};

// Kinds 21 to 23 and 27 to 39 are conditions.
bool is_condition_kind(int32_t kind);
// Looks through parentheses (17) and references (40) to the expression they stand for.
class SqlExpr;
SqlExpr* look_through(SqlExpr* expr);
// The name under which a select item is stored in a table made from the rows: its own name, else
// the name of the field it reads (a second mention: the field the first one reads), else empty.
core::wstring stored_item_name(const SqlExpr& item);

// The value record of a statement parameter (kind 0 in memory, 1 a stream); `name` is the
// request's name of it, which the statement text's mark carries to the sender.
struct SqlParameterValue {
    int32_t kind = 0;
    int64_t length = 0;
    core::wstring name;
};

class SqlExpr : public SqlRefCounted {
public:
    SqlExpr();
    ~SqlExpr() override;
    // A copy of every field (operands and bindings shared), with its own count.
    SqlPtr<SqlExpr> clone() const;

    // When a binding of the same source is present, it is replaced and every later one dropped;
    // otherwise the binding is appended. A field binding gives the expression the field's type.
    void addBinding(SqlColumnBinding* binding);
    void prependBinding(SqlColumnBinding* binding);
    // The field of the last binding, or null.
    IDBField* lastField() const;

    std::vector<SqlPtr<SqlExpr>>& operands() { return operandList->operands; }
    const std::vector<SqlPtr<SqlExpr>>& operands() const { return operandList->operands; }

    // The engine text of the expression, as messages quote it and equal terms are told apart by.
    // An operator, a bracket, a function of one argument and the like keep their text as parts
    // (their operands and the texts between them), made into one string on first use: a chain of
    // n operators then holds the text of its n terms once, not each node its whole left side.
    // Making the text walks the parts in a loop, not one call per level.
    const core::wstring& text() const;
    // The same text, made for the caller without being kept in the expression (for a caller that
    // keeps it itself, so that a long text is not held twice).
    core::wstring textCopy() const;
    // text().compare(other.text()) as -1, 0 or 1, without making either text.
    int compareText(const SqlExpr& other) const;
    // Replaces the text and its parts.
    void setText(core::wstring value);
    // Appends a text, or another expression's text as it is when this text is made.
    void appendText(core::wstring_view more);
    void addTextPart(SqlExpr* part);
    // The characters this node holds as text of its own (set, appended or made), for accounting.
    size_t keptTextLength() const;

    int32_t kind = expr_term;
    core::wstring name;
    core::wstring alias;
    int32_t position = -1;
    int32_t columnIndex = -1;
    SqlSource* source = nullptr;  // weak
    SqlType type;
    bool nullable = false;
    bool constant = true;
    std::vector<SqlPtr<SqlColumnBinding>> bindings;
    core::wstring literalText;
    bool hasLiteral = false;  // literalText holds a value text (it may be empty)
    SqlPtr<SqlStatementContext> subqueryContext;
    SqlPtr<SqlCaseBranchList> branches;
    SqlPtr<SqlOperandList> operandList;
    int32_t tag = 0;
    // The height of the operand tree (1 without operands), kept by the expression order on first
    // use (sql_expr_order.h); 0 until then and whenever the operands change.
    mutable int32_t height = 0;
    const SqlParameterValue* parameter = nullptr;  // weak: the request's parameter map
    int32_t itemPosition[2] = {0, 0};              // the block's position words when selected
    std::vector<uint8_t> levelsNeeded;
    std::vector<uint8_t> levelsUsed;
    // The fragments of the expression's storage columns (type column first), filled by the
    // expression translator before the statement texts are written.
    std::vector<SqlFragmentRef> storageColumns;

private:
    struct TextPart {
        core::wstring text;  // when `expr` is null
        SqlPtr<SqlExpr> expr;
    };
    mutable core::wstring text_;
    std::vector<TextPart> textParts_;  // empty: `text_` is the whole text
    mutable bool textMade_ = false;    // `text_` holds the parts made into one string
    core::wstring madeText() const;    // the parts made into one string
    class TextPieces;                  // the pieces of the text in order
};

}  // namespace korvane
