// Column checks and the text of INSERT ... SELECT.
#include "database/plan/insert_select_plan.h"

#include <cassert>

#include "database/plan/insert_select_check.h"
#include "schema/db_table.h"
#include "stmttext/select_text_assembly.h"
#include "stmttext/storage_mapping.h"

namespace korvane {

namespace {

// The target column a node of the INSERT column list stands for: a field with its type, or a
// nested table with its sub-columns.
InsertTargetColumn target_column(const SqlInsertTarget& node) {
    InsertTargetColumn column;
    column.name = node.name();
    // A node without a field node keeps the null type, which is how isTable recognises a nested
    // table. Its children are converted by recursion.
    if (node.fieldNode != 0) {
        // Points at the field's own type, so the INSERT target must outlive the column
        // description.
        column.type = &node.field->type();
        return column;
    }
    for (const auto& child : node.children) column.subColumns.push_back(target_column(*child));
    return column;
}

}  // namespace

InsertSelectPlan::InsertSelectPlan(SqlStatementParser& parser, SelectStatementPlanner::FragmentBuilder fragments,
                                   SelectStatementWriter::Environment texts)
    : parser_(parser), planner_(parser, std::move(fragments)), writer_(std::move(texts)) {}

void InsertSelectPlan::checkInsertSelectColumns(SqlStatementContext& context, const SqlInsertTarget& target) {
    assert(!context.parts.empty());
    // The conversion callback makes each part's block current in turn. The destructor below puts
    // the earlier block back on every way out, including a raised error.
    SqlQueryBlock* previous = parser_.currentQueryBlock();
    struct Restore {
        SqlStatementParser& parser;
        SqlQueryBlock* block;
        ~Restore() { parser.setCurrentQueryBlock(block); }
    } restore{parser_, previous};
    std::vector<InsertTargetColumn> columns;
    for (const auto& child : target.children) columns.push_back(target_column(*child));

    // The position each expression of the first part fills: a plain expression the next column;
    // the expressions of one subordinate source in a row the sub-columns of one nested table.
    SqlQueryBlock& first = *context.parts.front();
    std::vector<InsertSelectExpression> expressions;
    int32_t column = -1;
    const SqlSource* openSource = nullptr;
    for (const auto& item : first.selectItems) {
        const SqlExpr& e = *item;
        InsertSelectExpression x;
        // An expression with no source gets 0 and so counts as a plain one.
        x.sourceNumber = e.source != nullptr ? e.source->sourceNumber() : 0;
        x.type = &e.type;
        x.text = e.text();
        // The number of expressions gathered so far is also this item's place in the list, and it
        // picks the matching item in the later parts.
        const size_t index = expressions.size();
        for (size_t k = 1; k < context.parts.size(); ++k) {
            const auto& items = context.parts[k]->selectItems;
            // A shorter part simply contributes nothing at this place.
            if (index < items.size()) x.laterParts.emplace_back(&items[index]->type, items[index]->text());
        }
        const bool subordinate = x.sourceNumber >= 2;
        const InsertSelectExpression* last = expressions.empty() ? nullptr : &expressions.back();
        // Continues the open table only for the same source directly after itself, while a
        // sub-column is left. With columns A and T(x, y), the items a, s.1, s.2 get (0,0), (1,0),
        // (1,1); a further s.3 moves on to column 2, which is beyond the list. A non-null `last`
        // also means `column` is no longer -1.
        if (subordinate && e.source == openSource && last != nullptr && static_cast<size_t>(column) < columns.size() &&
            static_cast<size_t>(last->sub + 1) < columns[static_cast<size_t>(column)].subColumns.size()) {
            x.target = column;
            x.sub = last->sub + 1;
        } else {
            x.target = ++column;
            x.sub = 0;
        }
        // A plain expression ends the run, so the same source appearing again later starts a new
        // column.
        openSource = subordinate ? e.source : nullptr;
        expressions.push_back(std::move(x));
    }
    korvane::checkInsertSelectColumns(columns, expressions, parser_.position(), [&](size_t index, const SqlType& type) {
        for (const auto& part : context.parts) {
            // Parts may differ in length here, so each is tested before it is indexed.
            if (index >= part->selectItems.size()) continue;
            parser_.setCurrentQueryBlock(part.get());
            SqlPtr<SqlExpr> old = part->selectItems[index];
            SqlExpr* converted = planner_.convertToColumnType(old.get(), type);
            // The same pointer back means that the type needed no conversion.
            if (converted == old.get()) continue;
            // The replacement takes over the name and alias, so the item is still known by them.
            converted->name = old->name;
            converted->alias = old->alias;
            // Replacing the item is possible because the check calls back only after comparing all
            // types at this index, and the expressions hold pointers to those types.
            part->selectItems[index] = converted;
        }
    });
}

core::wstring InsertSelectPlan::write(SqlStatementContext& context, const SqlInsertTarget& target) {
    // Comes first because it swaps select items for converted ones, and the statement has to be
    // prepared with those.
    checkInsertSelectColumns(context, target);
    planner_.prepareStatement(context);
    std::vector<const IDBField*> columns;
    for (const auto& column : target.children) {
        // Only plain fields are expected in this form; a nested table has no field node to take a
        // column from.
        assert(column->fieldNode != 0);
        columns.push_back(column->field.get());
    }
    const IDBTable* table = target.table.get();
    core::wstring text;
    writer_.writeInsertSelectUnion(table, DBTable::from(table)->isGenerated() ? name_mode_generated : name_mode_schema,
                                   columns, context, text);
    return text;
}

// Does the same check and preparation as `write` but produces no INSERT text and returns nothing;
// the work is done on `context`. Nested tables are allowed here.
void InsertSelectPlan::writeSelect(SqlStatementContext& context, const SqlInsertTarget& target) {
    checkInsertSelectColumns(context, target);
    planner_.prepareStatement(context);
    writer_.writeSelectParts(context);
    assembleLevelTexts(context);
}

}  // namespace korvane
