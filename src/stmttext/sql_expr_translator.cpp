// The expression translator: dispatch by expression kind, columns and constants, and the column
// loops of operators, aggregates, functions, CASE and CAST.
#include "stmttext/sql_expr_translator.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "interfaces/value_literal_codec.h"
#include "schema/database_exception.h"
#include "stmtmodel/field_types.h"
#include "stmtmodel/sql_case_branch_list.h"
#include "stmtmodel/sql_source.h"
#include "stmttext/condition_splitter.h"
#include "stmttext/fragment_builders.h"
#include "stmttext/parameter_marks.h"
#include "stmttext/plan_questions.h"
#include "stmttext/storage_mapping.h"
#include "stmttext/transact_sql_names.h"

namespace korvane {

namespace {

// The field is one of the table's own (not one of an owner's, read through the table).
bool ownsField(const IDBTable* table, const IDBField* field) {
    // Identity decides, not the name: a field with the same name in an owner's table does not
    // count as the table's own.
    for (const auto& f : table->fields())
        if (f.get() == field) return true;
    return false;
}

using K = SqlFragmentKind;

// The assert is the only check on the index, so the operand count of a kind must be settled before
// the expression gets here.
SqlExpr& operand(SqlExpr& e, size_t i) {
    assert(e.operandList && i < e.operands().size());
    return *e.operands()[i];
}

const SqlColumnBinding* lastBinding(const SqlExpr& e) { return e.bindings.empty() ? nullptr : e.bindings.back().get(); }

// The source a column reads: its last binding's, else the expression's own.
const SqlSource* columnSource(const SqlExpr& e) {
    const SqlColumnBinding* b = lastBinding(e);
    return b != nullptr && b->source != nullptr ? b->source : e.source;
}

// No source, or source number 0, gives the main scope; numbers from 1 up give the further scope.
int32_t columnScope(const SqlExpr& e) {
    const SqlSource* s = columnSource(e);
    return s != nullptr && s->sourceNumber() > 0 ? scope_further : scope_main;
}

// The alias that qualifies the expression's columns, as the FROM list writes it (a Transact-SQL
// reserved word in brackets on SQL Server).
core::wstring sourceAlias(const SqlExpr& e, int32_t dbmsKind) {
    // Stays empty when there is no source or the source is a join rather than a leaf. The callers
    // append the dot themselves, so it comes out without one.
    const SqlSource* s = columnSource(e);
    core::wstring alias;
    if (s != nullptr && s->isLeaf()) appendAlias(s->ref.alias, dbmsKind, alias);
    return alias;
}

// These are the kinds that buildColumnFragment has a case for. A new kind has to be entered in
// both places: left out here, buildFragments gives it no columns; left out there, its columns are
// empty references.
bool isAggregateOrFunction(int32_t kind) {
    switch (kind) {
        case expr_sum:
        case expr_avg:
        case expr_min:
        case expr_max:
        case expr_count:
        case expr_count_distinct:
        case expr_count_star:
        case expr_substring:
        case expr_datepart:
        case expr_parentheses:
        case expr_dateadd:
        case expr_makedate:
        case expr_floor:
        case expr_reference: return true;
        default: return false;
    }
}

// The component of a source type that gives a target component: an equal one (a reference to
// the same table, or both to any table), else the first that may stand where the target is
// expected (a reference to one table where any table is expected), else, for a reference to one
// table, a reference to any table (its value is taken only when its table number is that table's).
size_t componentFor(const SqlType& type, const SqlTypeComponent& target) {
    // Each preference is a separate pass over all components, so an equal component late in the
    // type wins over a merely assignable one before it.
    for (size_t i = 0; i < type.size(); ++i)
        if (compareTypeComponents(type[i], target) == 0) return i;
    for (size_t i = 0; i < type.size(); ++i)
        if (isAssignableComponent(type[i], target)) return i;
    if (target.kind == sql_ref && !target.isAnyRef())
        for (size_t i = 0; i < type.size(); ++i)
            if (type[i].isAnyRef()) return i;
    // The size of the type stands for "none"; valueForComponent tests for it before it indexes.
    return type.size();
}

}  // namespace

// For a type of number, reference to any table, string, the type column is 0, the number 1, the
// table number 2, the id 3 and the string 4. The loops that fill storageColumns follow the same
// order, so a change here must be made in them too.
int32_t storageColumnOfComponent(const SqlType& type, size_t componentIndex, bool tableNumber) {
    assert(componentIndex < type.size());
    int32_t position = needsTypeColumn(type) ? 1 : 0;
    for (size_t i = 0; i < componentIndex && i < type.size(); ++i) {
        // UNDEFINED has no column of its own; the loops that build columns skip it in the same
        // way, which keeps the positions equal.
        if (type[i].kind == sql_undefined) continue;
        position += type[i].isAnyRef() ? 2 : 1;
    }
    // The table number comes before the id, so the value column of such a reference lies one
    // further on.
    if (componentIndex < type.size() && type[componentIndex].isAnyRef() && !tableNumber) ++position;
    return position;
}

int32_t exprSourceLevel(const SqlExpr& expr) { return expr.source != nullptr ? expr.source->sourceNumber() : 0; }

StoredValue storedValueOf(const SqlExpr& expr) { return StoredValue{expr.type, expr.storageColumns}; }

SqlExprTranslator::SqlExprTranslator(const SqlDialect& dialect, TableNumberLiterals& tables,
                                     IStatementPosition* position)
    : dialect_(dialect), tables_(tables), position_(position), comparison_(tables), aggregates_(dialect) {}

void SqlExprTranslator::translateBlock(SqlQueryBlock& block) {
    for (const SqlPtr<SqlExpr>& e : block.expressionList) buildFragments(*e);
}

void SqlExprTranslator::translateSelectBlock(SqlQueryBlock& block, const SqlStatementContext& context) {
    translateBlock(block);
    // Empty storageColumns mean "not translated yet". An expression that was registered, or that
    // stands in several clauses, therefore keeps the fragments it already has.
    auto ensure = [this](SqlExpr* e) {
        if (e != nullptr && e->storageColumns.empty()) buildFragments(*e);
    };
    ensure(block.whereExpr.get());
    ensure(block.havingExpr.get());
    for (const auto& e : block.selectItems) ensure(e.get());
    for (const auto& e : block.groupBy) ensure(e.get());
    for (const auto& e : context.orderBy) ensure(e.get());
    // Only join nodes carry an ON condition; a join without one passes a null pointer, which
    // ensure accepts.
    for (const auto& node : block.from.allSources)
        if (!node->isLeaf()) ensure(node->join.on.get());
}

void SqlExprTranslator::buildFragments(SqlExpr& expr) {
    // Operands come first in registration order; one that was not registered (a value the parser
    // made on the side) is translated here.
    auto ensure = [this](SqlExpr* e) {
        // Operands that already have columns are left alone, so fragments built earlier in the
        // block are shared by content and not built again.
        if (e != nullptr && e->storageColumns.empty()) buildFragments(*e);
    };
    // A subquery's operands are left out, since subqueryText_ supplies its whole text below.
    if (expr.kind != expr_subquery && expr.operandList)
        for (const SqlPtr<SqlExpr>& o : expr.operands()) ensure(o.get());
    // The branches are held apart from the operand list, so the loop above does not reach them. An
    // ELSE branch has no WHEN, and ensure passes over the null.
    if (expr.kind == expr_case && expr.branches)
        for (const SqlPtr<SqlCaseBranch>& b : expr.branches->branches) {
            ensure(b->when.get());
            ensure(b->then.get());
        }
    switch (expr.kind) {
        case expr_term: {
            // Only the split flag is wanted at this point; the column builders ask isKeyReference
            // again for the answer itself.
            bool keySplit = false;
            isKeyReference(expr, &keySplit);
            columnFragments(expr, keySplit);
            return;
        }
        case expr_subquery: {
            // Without the statement's writer of subqueries the text would be "()": refused instead.
            if (!subqueryText_)
                throw DataBaseException(db_error_internal,
                                        u"A subquery cannot be written in this statement: " + expr.text());
            core::wstring text = u"(";
            text += subqueryText_(expr);
            text += u")";
            // One fragment stands for the whole subquery, whatever its type. Its constant scope
            // keeps it from being counted as a column of a query level.
            expr.storageColumns = {makeTextFragment(K::Name, scope_constant, text)};
            return;
        }
        case expr_case: buildCaseFragments(expr); return;
        case expr_add: binaryOperatorFragment(expr, K::Add); return;
        case expr_subtract: binaryOperatorFragment(expr, K::Subtract); return;
        case expr_multiply: binaryOperatorFragment(expr, K::Multiply); return;
        case expr_divide: binaryOperatorFragment(expr, K::Divide); return;
        case expr_or: binaryOperatorFragment(expr, K::Or); return;
        case expr_and: binaryOperatorFragment(expr, K::And); return;
        case expr_negate: unaryOperatorFragment(expr, K::Negate); return;
        case expr_not: expr.storageColumns = {negatedCondition(storageColumnOf(operand(expr, 0), 0))}; return;
        case expr_cast:
        case expr_cast2:
            // A cast with bindings is a column read through the cast, so it is written as a
            // column; without bindings the operand's value itself is converted.
            if (expr.bindings.empty()) buildCastFragments(expr);
            else columnFragments(expr, false);
            return;
        case expr_row_number: expr.storageColumns = {SqlFragmentRef(new SqlFragment(K::Identity, scope_main))}; return;
        case expr_greater: buildOrderedComparison(expr, K::Greater); return;
        case expr_less: buildOrderedComparison(expr, K::Less); return;
        case expr_greater_equal: buildOrderedComparison(expr, K::GreaterOrEqual); return;
        case expr_less_equal: buildOrderedComparison(expr, K::LessOrEqual); return;
        // Both kinds arrive as K::Equal, so from here on only expr.kind tells the null-safe form
        // apart.
        case expr_equal:
        case expr_null_safe_equal: buildEquality(expr, K::Equal); return;
        case expr_not_equal: buildEquality(expr, K::NotEqual); return;
        case expr_in: buildInList(expr, K::In); return;
        case expr_not_in: buildInList(expr, K::NotIn); return;
        case expr_is: buildNullTest(expr, K::IsNull); return;
        case expr_is_not: buildNullTest(expr, K::IsNotNull); return;
        case expr_refs: buildRefsTest(expr); return;
        case expr_like: buildLike(expr); return;
        default:
            if (isAggregateOrFunction(expr.kind)) buildColumnFragments(expr);
            return;
    }
}

// ---- columns and constants ----

void SqlExprTranslator::columnFragments(SqlExpr& expr, bool keySplit) {
    // Columns go in the order that storageColumnOfComponent counts: type column, then per
    // component the table number, if there is one, and the value. With keySplit a reference to one
    // table gets a table-number column as well.
    std::vector<SqlFragmentRef> columns;
    if (needsTypeColumn(expr.type)) columns.push_back(typeColumnFragment(expr));
    for (size_t i = 0; i < expr.type.size(); ++i) {
        if (expr.type[i].kind == sql_undefined) continue;
        if (expr.type[i].isAnyRef() || keySplit) columns.push_back(tableNumberColumnFragment(expr, i));
        columns.push_back(valueColumnFragment(expr, i));
    }
    expr.storageColumns = std::move(columns);
}

SqlFragmentRef SqlExprTranslator::typeColumnFragment(const SqlExpr& expr) const {
    // A constant's type is known when the text is written, so its type code stands where a column
    // would otherwise be read. An empty type gives the code of sql_kind_none.
    if (expr.constant) return typeCodeFragment(expr.type.empty() ? sql_kind_none : expr.type[0].kind);
    core::wstring text = sourceAlias(expr, dialect_.dbmsKind());
    text += u".";
    const IDBField* field = expr.lastField();
    if (field != nullptr) {
        text += u"_";
        text += field->name();
        // Component -1 asks for the suffix of the type column instead of that of a component's
        // value.
        appendColumnSuffix(field->type(), -1, false, text);
    }
    return makeTextFragment(K::Column, columnScope(expr), text);
}

SqlFragmentRef SqlExprTranslator::typeColumnOrCode(const SqlExpr& expr) const {
    // The type column is the first storage column when there is one, so the expression's fragments
    // must be built before this is called; otherwise the code of the first component is returned.
    if (needsTypeColumn(expr.type) && !expr.storageColumns.empty()) return expr.storageColumns[0];
    return typeCodeFragment(expr.type.empty() ? sql_kind_none : expr.type[0].kind);
}

SqlFragmentRef SqlExprTranslator::valueColumnFragment(const SqlExpr& expr, size_t i) const {
    assert(i < expr.type.size());
    // Parameters are tested before plain constants because a parameter is marked constant too, and
    // would otherwise be written from its literalText.
    if (expr.constant && expr.parameter != nullptr) {
        // The request's value goes with the text: its mark becomes "?" when the text is sent.
        core::wstring mark;
        appendParameterMark(expr.parameter->name, mark);
        return makeLiteral(mark);
    }
    if (expr.constant) {
        // A constant's value is described by its first component, whichever index is asked for.
        // The assert above guarantees that there is one.
        const SqlTypeComponent& first = expr.type[0];
        return dialect_.constantValueFragment(expr.literalText, first);
    }
    const IDBField* field = expr.lastField();
    const SqlSource* source = columnSource(expr);
    core::wstring text = sourceAlias(expr, dialect_.dbmsKind());
    text += u".";
    if (field == nullptr) return makeTextFragment(K::Column, columnScope(expr), text);
    const bool keyRef = isKeyReference(expr, nullptr);
    const IDBTable* table = source != nullptr && source->isLeaf() ? source->ref.table.get() : nullptr;
    // The case is an owner's self-reference read through a first-level nested table. The nested
    // table has no such field of its own, so the name has to be formed from its link to the
    // parent.
    if (!field->type().empty() && field->type()[0].isSelfRef() && table != nullptr && table->nested() == 1 &&
        !ownsField(table, field)) {
        if (!keyRef) {
            // The owner's key as the nested table holds it: the reference column to its parent.
            // (The nested table's own key field, when it has one, is a column of its own.)
            core::wstring parentColumn;
            parentColumnName(table, parentColumn);
            return makeTextFragment(K::Column, columnScope(expr), text + parentColumn);
        }
        // A key reference does not return the parent column: it goes on with the prefix, and the
        // column name and the final L are added below.
        text += u"_Up";
    }
    core::wstring column;
    // The expression's type may have more components than the field's, so the index stops at the
    // field's last one: index 2 on a field of two components becomes 1. For an empty field type,
    // size() - 1 wraps to the largest value and the index passes unchanged.
    appendFieldColumnName(field, static_cast<int32_t>(std::min(i, field->type().size() - 1)), false, column);
    text += column;
    // The last four characters of the name give way to a single L: T1._Xabcd becomes T1._XL. The
    // table-number column is cut in the same way and ends in H, so the two names must be changed
    // together.
    if (keyRef && text.size() >= 4) {
        text.resize(text.size() - 4);
        text += u"L";
    }
    SqlFragmentRef fragment = makeTextFragment(K::Column, columnScope(expr), text);
    // In SQL Server a rowversion is an eight-byte binary, so the cast keeps all its bytes while
    // the result is an ordinary binary value.
    if (dialect_.isSqlServer() && expr.type[i].kind == sql_rowversion)
        fragment = makeFragment(K::Cast, {fragment, makeLiteral("BINARY(8)")});
    return fragment;
}

SqlFragmentRef SqlExprTranslator::tableNumberColumnFragment(const SqlExpr& expr, size_t i) {
    assert(i < expr.type.size());
    // For a constant the table number follows from its type alone, and tables_ supplies the
    // literal.
    if (expr.constant) return makeLiteral(tables_.tableNumberLiteral(expr.type[i]));
    const IDBField* field = expr.lastField();
    core::wstring text = sourceAlias(expr, dialect_.dbmsKind());
    text += u".";
    const bool keyRef = isKeyReference(expr, nullptr);
    if (field != nullptr) {
        core::wstring column;
        appendFieldColumnName(field, static_cast<int32_t>(std::min(i, field->type().size() - 1)), true, column);
        // The prefix goes before the column name, right after the dot, and must be in place before
        // the ending is cut off below.
        if (keyRef) text += u"_Up";
        text += column;
    }
    if (keyRef && text.size() >= 4) {
        // With the prefix, a column named _Xabcd of T1 reads T1._Up_Xabcd and ends up as
        // T1._Up_XH.
        text.resize(text.size() - 4);
        text += u"H";
    }
    return makeTextFragment(K::Column, columnScope(expr), text);
}

// Works on the first reference to any table and stops. Columns of type, number, table number and
// id become type, number and joined value. After that storageColumnOfComponent no longer fits the
// expression, so join only once the columns have been used by component, and only once per
// expression.
void SqlExprTranslator::joinReferenceColumns(SqlExpr& expr) {
    for (size_t i = 0; i < expr.type.size(); ++i) {
        if (!expr.type[i].isAnyRef()) continue;
        const auto tn = static_cast<size_t>(storageColumnOfComponent(expr.type, i, true));
        // When the pair is not there in full, the columns are left as they are.
        if (tn + 1 >= expr.storageColumns.size()) return;
        // These are copies of the references on purpose: the first slot is overwritten and the
        // second erased below, while the joined fragment goes on using both.
        const SqlFragmentRef number = expr.storageColumns[tn];
        const SqlFragmentRef id = expr.storageColumns[tn + 1];
        // The table number is the left child and the id the right, and the scope is taken from the
        // table number.
        auto* joined = new SqlFragment(K::Add, number ? number->scope() : scope_constant, 2u);
        SqlFragmentRef ref(joined);
        joined->setChild(0, number);
        joined->setChild(1, id);
        expr.storageColumns[tn] = ref;
        expr.storageColumns.erase(expr.storageColumns.begin() + static_cast<std::ptrdiff_t>(tn) + 1);
        return;
    }
}

// ---- operators ----

void SqlExprTranslator::binaryOperatorFragment(SqlExpr& expr, SqlFragmentKind kind) {
    // Only the first storage column of each operand takes part, so operators expect operands whose
    // value fits in one column.
    expr.storageColumns = {
        makeFragment(kind, {storageColumnOf(operand(expr, 0), 0), storageColumnOf(operand(expr, 1), 0)})};
}

void SqlExprTranslator::unaryOperatorFragment(SqlExpr& expr, SqlFragmentKind kind) {
    expr.storageColumns = {functionFragment(kind, storageColumnOf(operand(expr, 0), 0))};
}

// ---- aggregates and functions ----

void SqlExprTranslator::buildColumnFragments(SqlExpr& expr) {
    // The number of columns collected so far is also the position handed to the builders, which
    // use it as an index into the operand's columns. This works because a result such as MIN or a
    // parenthesis has the same layout as its operand. An empty reference is pushed as well, so
    // later positions do not shift.
    std::vector<SqlFragmentRef> columns;
    expr.storageColumns.clear();
    if (needsTypeColumn(expr.type)) columns.push_back(aggregateTypeColumn(expr));
    for (size_t i = 0; i < expr.type.size(); ++i) {
        if (expr.type[i].kind == sql_undefined) continue;
        if (expr.type[i].isAnyRef())
            columns.push_back(aggregateTableNumberColumn(expr, i, static_cast<int32_t>(columns.size())));
        columns.push_back(buildColumnFragment(expr, i, static_cast<int32_t>(columns.size())));
    }
    expr.storageColumns = std::move(columns);
}

SqlFragmentRef SqlExprTranslator::aggregateTypeColumn(SqlExpr& expr) {
    // The rule for the result type also says where the type column comes from: a fixed code, the
    // operand whose index is rule->value, or a conversion of operand 0. Without a usable rule the
    // result is an empty reference.
    const SqlResultTypeRule* rule = expr.operandList ? expr.operandList->rule.get() : nullptr;
    if (rule == nullptr) return {};
    switch (rule->mode) {
        case SqlResultTypeRule::fixed_kind: return typeCodeFragment(rule->value);
        case SqlResultTypeRule::operand_type: {
            if (rule->value < 0 || static_cast<size_t>(rule->value) >= expr.operands().size()) return {};
            SqlFragmentRef t = typeColumnOrCode(operand(expr, static_cast<size_t>(rule->value)));
            // MIN and MAX aggregate the type column too, because a bare column beside an aggregate
            // would have to be in GROUP BY. Kinds that do not aggregate, such as parentheses, hand
            // it on unchanged.
            if (expr.kind == expr_min) return functionFragment(K::Min, t);
            if (expr.kind == expr_max) return functionFragment(K::Max, t);
            if (expr.kind == expr_reference) return functionFragment(K::Pass, t);
            return t;
        }
        case SqlResultTypeRule::explicit_type:
            return comparison_.convertedTypeColumn(storedValueOf(operand(expr, 0)), expr.type);
        default: return {};
    }
}

SqlFragmentRef SqlExprTranslator::aggregateTableNumberColumn(SqlExpr& expr, size_t i, int32_t position) {
    SqlExpr& x = operand(expr, 0);
    // MIN and MAX need the whole stored value to find a table number, not just its column; the
    // final true asks for the table number instead of the id.
    if (expr.kind == expr_min || expr.kind == expr_max)
        return aggregates_.minMaxColumn(expr.kind == expr_min ? K::Min : K::Max, expr.type[i], storedValueOf(x), i,
                                        position, true);
    if (expr.kind == expr_reference) return functionFragment(K::Pass, storageColumnOf(x, position));
    return storageColumnOf(x, position);
}

SqlFragmentRef SqlExprTranslator::countStar(const SqlExpr& expr) const {
    // Below level 2 all rows of the main query are counted.
    if (exprSourceLevel(expr) < 2)
        return dialect_.countResult(SqlFragmentRef(new SqlFragment(K::CountAll, scope_main)));
    core::wstring key;
    if (expr.source->isLeaf()) appendAlias(expr.source->ref.alias, dialect_.dbmsKind(), key);
    // From level 2 on the source's key is counted instead of rows. COUNT of a column leaves out
    // NULL, so rows that an outer join filled up without a match do not count.
    key += u"._KeyField";
    return dialect_.countResult(functionFragment(K::Count, makeTextFragment(K::Column, scope_further, key)));
}

SqlFragmentRef SqlExprTranslator::buildColumnFragment(SqlExpr& expr, size_t i, int32_t c) {
    // Kinds whose result is laid out like their operand read column c; those with plain scalar
    // operands read column 0. SUBSTRING does both: c for the string, 0 for the start and the
    // length.
    auto column = [&](size_t op, int32_t index) -> SqlFragmentRef { return storageColumnOf(operand(expr, op), index); };
    switch (expr.kind) {
        case expr_sum: return functionFragment(K::Sum, column(0, c));
        case expr_avg: return functionFragment(K::Avg, column(0, c));
        case expr_min:
        case expr_max:
            return aggregates_.minMaxColumn(expr.kind == expr_min ? K::Min : K::Max, expr.type[i],
                                            storedValueOf(operand(expr, 0)), i, c, false);
        case expr_count: return dialect_.countResult(functionFragment(K::Count, column(0, c)));
        // Receives the whole stored value, since distinct values of a composite type may differ in
        // any of its columns.
        case expr_count_distinct: return aggregates_.countDistinct(storedValueOf(operand(expr, 0)));
        case expr_count_star: return countStar(expr);
        case expr_substring: return aggregates_.substring(column(0, c), column(1, 0), column(2, 0));
        case expr_datepart: return dialect_.datePartFragment(column(0, 0), column(1, 0));
        case expr_parentheses: return column(0, c);
        case expr_dateadd: return makeFragment(K::DateAdd, {column(0, 0), column(1, 0), column(2, 0)});
        case expr_makedate: {
            // The parts keep the order of the operands, and makeDate is left to deal with how many
            // there are.
            std::vector<SqlFragmentRef> parts;
            for (const SqlPtr<SqlExpr>& o : expr.operands()) parts.push_back(storageColumnOf(*o, 0));
            return aggregates_.makeDate(parts);
        }
        case expr_floor: return functionFragment(K::Floor, column(0, c));
        case expr_reference: return functionFragment(K::Pass, column(0, c));
        default: return {};
    }
}

// ---- CASE and CAST ----

SqlFragmentRef SqlExprTranslator::valueForComponent(const SqlExpr& source, const SqlTypeComponent& target,
                                                    bool targetComposite, bool tableNumber) {
    const size_t found = componentFor(source.type, target);
    // Source can never supply this component. In a composite value an unused component holds the
    // dialect's empty value, while a target of one component gets NULL, cast so that the column
    // still has a type.
    if (found >= source.type.size() || source.type[found].kind == sql_undefined) {
        if (targetComposite) return dialect_.emptyValueFragment(target, tableNumber);
        return dialect_.castToComponent(SqlTypeComponent(), target, tableNumber, makeLiteral("NULL"));
    }
    const SqlTypeComponent& have = source.type[found];
    SqlFragmentRef value;
    if (tableNumber && !have.isAnyRef()) {
        // A reference to one table: its table number is known from its type.
        SqlTypeComponent named = have;
        // A matched component that is not a reference names no table, so the literal is asked for
        // with a default component.
        if (have.kind != sql_ref) named = SqlTypeComponent();
        value = makeLiteral(tables_.tableNumberLiteral(named));
    } else {
        value = storageColumnOf(source, storageColumnOfComponent(source.type, found, tableNumber));
        // Only values are cast to the target; a table number is taken as it is stored.
        if (!tableNumber) value = dialect_.castToComponent(have, target, false, value);
    }
    // The value must be tested at run time when source can hold other types, or when a reference
    // to any table is narrowed to one table. For a source of number or string and a target of
    // number this gives CASE WHEN the type is number THEN the value ELSE the empty value or NULL;
    // a source of number alone is returned without a CASE.
    const bool guarded = needsTypeColumn(source.type) || (have.isAnyRef() && !target.isAnyRef());
    if (!guarded) return value;
    SqlFragmentRef otherwise = targetComposite ? dialect_.emptyValueFragment(target, tableNumber) : makeLiteral("NULL");
    return makeFragment(K::Case, {comparison_.typeMatchCondition(storedValueOf(source), target), value, otherwise});
}

namespace {

// A simple CASE keeps its operand as operand 0, and each WHEN is the equality of the operand with
// the WHEN value. When every equality is one "a = b" with one and the same a, the CASE is written
// as it was read, CASE a WHEN b ..., which means exactly CASE WHEN a = b ...: the parts are a, then
// the b of each WHEN in order. Otherwise (a value of several columns, an equality written as a
// type test and a comparison) none: the searched form is written.
std::vector<SqlFragmentRef> simpleCaseParts(const SqlExpr& expr, const std::vector<SqlCaseBranch*>& branches) {
    // Without exactly one operand there is nothing to compare with, and the searched form is used.
    if (!expr.operandList || expr.operands().size() != 1) return {};
    std::vector<SqlFragmentRef> parts;
    for (const SqlCaseBranch* b : branches) {
        // ELSE has no equality and adds no part. A CASE with ELSE alone thus returns an empty
        // list, which the elseOnly test in buildCaseFragments relies on.
        if (!b->when) continue;
        const SqlFragmentRef& equality = storageColumnOf(*b->when, 0);
        if (!equality || equality->kind() != K::Equal || equality->children().size() != 2 || !equality->child(0) ||
            !equality->child(1))
            return {};
        // The first WHEN supplies a, and the later ones must have the same left side by content.
        // CASE x WHEN 1 ... WHEN 2 ... gives the parts x, 1, 2.
        if (parts.empty()) parts.push_back(equality->child(0));
        else if (!parts.front()->sameAs(*equality->child(0))) return {};
        parts.push_back(equality->child(1));
    }
    return parts;
}

}  // namespace

void SqlExprTranslator::buildCaseFragments(SqlExpr& expr) {
    std::vector<SqlFragmentRef> columns;
    const bool composite = needsTypeColumn(expr.type);
    std::vector<SqlCaseBranch*> branches;
    if (expr.branches)
        for (const SqlPtr<SqlCaseBranch>& b : expr.branches->branches) branches.push_back(b.get());
    const std::vector<SqlFragmentRef> simple = simpleCaseParts(expr, branches);
    // One CASE per storage column: (component, tableNumber), component -1 the type column.
    std::vector<std::pair<int32_t, bool>> slots;
    // The slots follow the storage layout. A type of number and reference to any table gives (-1,
    // false), (0, false), (1, true), (1, false), and so four CASE fragments.
    if (composite) slots.emplace_back(-1, false);
    for (size_t i = 0; i < expr.type.size(); ++i) {
        if (expr.type[i].kind == sql_undefined) continue;
        if (expr.type[i].isAnyRef()) slots.emplace_back(static_cast<int32_t>(i), true);
        slots.emplace_back(static_cast<int32_t>(i), false);
    }
    for (const auto& [component, tableNumber] : slots) {
        std::vector<SqlFragmentRef> children;
        // Starts again at 1 for each column, because part 0 is the operand and the WHEN values
        // follow it in branch order.
        size_t simpleValue = 1;
        if (!simple.empty()) children.push_back(simple.front());
        for (SqlCaseBranch* b : branches) {
            // WHEN and THEN alternate among the children. A branch without WHEN adds only its
            // value, which makes it the ELSE.
            if (b->when) children.push_back(simple.empty() ? storageColumnOf(*b->when, 0) : simple.at(simpleValue++));
            const SqlExpr& then = *b->then;
            if (component < 0) children.push_back(comparison_.convertedTypeColumn(storedValueOf(then), expr.type));
            else
                children.push_back(
                    valueForComponent(then, expr.type[static_cast<size_t>(component)], composite, tableNumber));
        }
        // A CASE with an ELSE and no WHEN (CASE x ELSE v END) is its ELSE value: no engine writes a
        // CASE without a WHEN.
        const bool elseOnly =
            !branches.empty() && std::none_of(branches.begin(), branches.end(),
                                              [](const SqlCaseBranch* b) { return b->when.get() != nullptr; });
        SqlFragmentRef column =
            elseOnly ? children.back() : makeFragment(simple.empty() ? K::Case : K::SimpleCase, std::move(children));
        // A column that is nothing but NULL has no type of its own, so it is replaced: the type
        // column by the code of sql_kind_none, a value or table number by a NULL cast to its
        // component.
        if (column->isNullValue()) {
            if (component < 0) column = typeCodeFragment(sql_kind_none);
            else
                column = dialect_.castToComponent(SqlTypeComponent(), expr.type[static_cast<size_t>(component)],
                                                  tableNumber, makeLiteral("NULL"));
        }
        columns.push_back(column);
    }
    expr.storageColumns = std::move(columns);
}

void SqlExprTranslator::buildCastFragments(SqlExpr& expr) {
    // A cast is laid out like a CASE with a single branch: the converted type column first, then
    // each component taken from the operand through valueForComponent.
    const SqlExpr& x = operand(expr, 0);
    const bool composite = needsTypeColumn(expr.type);
    std::vector<SqlFragmentRef> columns;
    if (composite) columns.push_back(comparison_.convertedTypeColumn(storedValueOf(x), expr.type));
    for (size_t i = 0; i < expr.type.size(); ++i) {
        if (expr.type[i].kind == sql_undefined) continue;
        if (expr.type[i].isAnyRef()) columns.push_back(valueForComponent(x, expr.type[i], composite, true));
        columns.push_back(valueForComponent(x, expr.type[i], composite, false));
    }
    expr.storageColumns = std::move(columns);
}

void SqlExprTranslator::setCondition(SqlExpr& expr, const SqlFragmentRef& condition) {
    // A predicate has exactly one storage column, its condition, and correlate adds the existence
    // test where a further query level is read.
    expr.storageColumns = {correlate(expr, condition)};
}

}  // namespace korvane
