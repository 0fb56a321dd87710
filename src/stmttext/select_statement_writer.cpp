// The clause texts of a prepared SELECT's query levels.
#include "stmttext/select_statement_writer.h"

#include <cassert>
#include <string>
#include <unordered_set>

#include "schema/database_exception.h"
#include "schema/db_error_raise.h"
#include "schema/db_table.h"
#include "stmtmodel/expr_source_number.h"
#include "stmtmodel/field_types.h"
#include "stmttext/condition_splitter.h"
#include "stmttext/select_text_assembly.h"
#include "stmttext/statement_locks.h"
#include "stmttext/storage_mapping.h"

namespace korvane {

namespace {

// The component and the table-number flag of each storage column of a type, first to last
// (component -1: the type column).
struct ColumnOfType {
    // Index of the component within the type, undefined components counted too, so it can differ
    // from the column's position in the list.
    int32_t component;
    // True for the column holding the table number of a reference, false for the component's value
    // column.
    bool tableNumber;
};

// The position in the result is the index into an expression's storageColumns, so the order here
// must match the order in which the fragments are held. A type that needs a type column, with an
// undefined component 0, a string 1 and a reference 2, gives (-1, no), (1, no), (2, yes), (2, no):
// four columns.
std::vector<ColumnOfType> columnsOfType(const SqlType& type) {
    std::vector<ColumnOfType> columns;
    if (needsTypeColumn(type)) columns.push_back({-1, false});
    for (size_t i = 0; i < type.size(); ++i) {
        // An undefined component takes no column but still uses up its index, which
        // appendColumnSuffix receives later.
        if (type[i].kind == sql_undefined) continue;
        if (type[i].isAnyRef()) columns.push_back({static_cast<int32_t>(i), true});
        columns.push_back({static_cast<int32_t>(i), false});
    }
    return columns;
}

// The test for component -1 comes first: without it the cast to size_t would index far beyond the
// type.
bool isStringColumn(const SqlType& type, const ColumnOfType& column) {
    return column.component >= 0 && !column.tableNumber &&
           type[static_cast<size_t>(column.component)].kind == sql_string;
}

// Climbs the parent links up to the table that has none. Null goes in and comes out as null.
const IDBTable* outermostTable(const IDBTable* table) {
    while (table != nullptr && table->parent() != nullptr) table = table->parent();
    return table;
}

// A condition without its fragment would be left out of the statement: refused instead.
const SqlFragmentRef& conditionOf(const SqlExpr& condition) {
    if (condition.storageColumns.empty())
        throw DataBaseException(db_error_internal, u"A condition has no text: " + condition.text());
    // A condition is a single value, so its first fragment is its whole text.
    return condition.storageColumns[0];
}

core::wstring decimal(uint64_t value) { return core::ascii_to_wide(std::to_string(value)); }

}  // namespace

// env_ is declared before from_ and so is already filled when from_ asks for the dialect; the
// parameter has been moved from by then and must not be read. A null dialect passes kind 0 here,
// so that the assert in the body is reached.
SelectStatementWriter::SelectStatementWriter(Environment environment)
    : env_(std::move(environment)), from_(*this, this, env_.dialect != nullptr ? env_.dialect->dbmsKind() : 0) {
    assert(env_.dialect != nullptr && env_.names != nullptr && env_.physicalName);
}

core::wstring SelectStatementWriter::newColumnAlias() { return env_.names->newColumnAlias(); }

// A null fragment gives empty text, which the callers take as "no clause". The fragment can call
// back into this object as its host, for a new alias or a correlated FROM, and those answers
// depend on block_: the block must be current before a fragment is written.
core::wstring SelectStatementWriter::writeFragment(const SqlFragmentRef& fragment, uint32_t mode,
                                                   const core::wstring* aliasName, bool withCorrelation) {
    core::wstring out;
    if (!fragment) return out;
    SqlTextWriter writer;
    writer.host = this;
    writer.mode = mode;
    writer.aliasName = aliasName;
    writer.out = &out;
    writer.withCorrelation = withCorrelation;
    fragment->write(writer);
    return out;
}

// Can be entered again while an outer block is half written, because derivedTableText calls it for
// a derived table in a FROM list. The context, block and first-part flag are therefore put back at
// the end, and the outer clause goes on with its own.
void SelectStatementWriter::writeSelectParts(SqlStatementContext& context) {
    SqlStatementContext* previousContext = context_;
    SqlQueryBlock* previousBlock = block_;
    const bool previousFirst = firstPart_;
    context_ = &context;
    for (size_t i = 0; i < context.parts.size(); ++i) writeSelectPart(context, i);
    context_ = previousContext;
    block_ = previousBlock;
    firstPart_ = previousFirst;
}

// Level 0 is the main level, level 1 the result level, and levels from 2 on are the further ones.
// The further levels go first because they are counted on the way, and writeMainLevel needs the
// final count to decide whether the main rows are stored into a table.
void SelectStatementWriter::writeSelectPart(SqlStatementContext& context, size_t partIndex) {
    SqlQueryBlock& block = *context.parts[partIndex];
    block_ = &block;
    firstPart_ = partIndex == 0;
    block.operandMode = 1;
    block.usedFurtherLevels = 0;
    // The name is fixed before any clause is written: the INTO of the main level and the FROM of
    // the result level must both use it. A name already given is kept.
    if (block.name.empty()) block.name = env_.names->newTempTableName();
    assert(!block.levels.empty());
    for (size_t n = 2; n < block.levels.size(); ++n) {
        if (!block.levels[n]->used) continue;
        // Counted before the level is written, so a level that then turns out to have no sources
        // still counts, and the main rows are stored all the same. With levels 0 to 3 where only 2
        // is used, the count is 1.
        ++block.usedFurtherLevels;
        writeFurtherLevel(*block.levels[n], static_cast<uint32_t>(n));
    }
    writeMainLevel(*block.levels[0]);
    // The FROM lists of the further levels follow in a second pass, after the main level that
    // fills the table they join to.
    for (size_t n = 2; n < block.levels.size(); ++n) {
        SqlQueryLevel& level = *block.levels[n];
        if (!level.used || level.skip) continue;
        core::wstring from;
        writeLevelFrom(static_cast<uint32_t>(n), from);
        level.fromText = from.empty() ? core::wstring() : u"\nFROM\n" + from;
    }
    // A count other than zero implies at least three levels, so index 1 exists.
    if (block.usedFurtherLevels != 0) writeResultLevel(*block.levels[1]);
}

// Columns are read by alias, since the main SELECT stored them under those names. The filters and
// grouping were applied when the rows were stored, so the clauses are emptied here and not applied
// twice.
void SelectStatementWriter::writeResultLevel(SqlQueryLevel& level) {
    // The main rows are read back from the block's table, with the numbers that link them.
    if (context_->parent == nullptr && firstPart_) writeOrderBy(level, 1);
    core::wstring& select = level.selectText;
    select = u"SELECT\n";
    // Counts columns, not items: one expression can bring several, and the comma depends on the
    // column.
    int32_t written = 0;
    for (const auto& item : level.items) {
        if (!item->expr) {
            if (written++ != 0) select += u",\n";
            // For a row number on SQL Server the text ends up twice: an item R becomes "R+0 R",
            // because a computed column has no name unless it is given one.
            select += item->textItem->text;
            // SQL Server keeps the IDENTITY property through a plain column: +0 makes it a value.
            if (item->role == output_row_number && env_.dialect->isSqlServer()) select += u"+0 " + item->textItem->text;
            continue;
        }
        for (const SqlFragmentRef& column : item->expr->storageColumns) {
            if (written++ != 0) select += u",\n";
            select += writeFragment(column, write_by_alias, nullptr, true);
        }
    }
    level.fromText = u"\nFROM " + block_->name;
    level.whereText.clear();
    level.groupByText.clear();
    level.havingText.clear();
}

// Writes everything but the FROM list, which writeSelectPart adds later. A level for which the
// FROM tree has no source is marked as skipped, and that second pass then leaves it alone.
void SelectStatementWriter::writeFurtherLevel(SqlQueryLevel& level, uint32_t n) {
    if (!FromListWriter::pruneFromTree(block_->from.root.get(), static_cast<int32_t>(n))) {
        level.fromText.clear();
        level.skip = true;
        return;
    }
    writeGroupBy(level, n);
    // A UNION takes one ORDER BY for the whole, so only the first part carries it.
    if (firstPart_) writeOrderBy(level, n);
    // The flag is cleared on the first part's level whichever part wrote it: if part 0 skips level
    // 2 and part 1 writes it, level 2 of part 0 is still marked. The size test covers a first part
    // with fewer levels than this one.
    if (!context_->parts.empty() && n < context_->parts.front()->levels.size())
        context_->parts.front()->levels[n]->unwritten = false;
    core::wstring& select = level.selectText;
    select = u"SELECT\n";
    int32_t written = 0;
    for (const auto& item : level.items) {
        if (!item->expr) {
            if (written++ != 0) select += u",\n";
            select += item->textItem->text + u" " + item->textItem->alias;
            continue;
        }
        const SqlExpr& e = *item->expr;
        // The level number itself serves as the writer mode. No locale text is asked for, since
        // these columns are not stored INTO a table.
        for (size_t c = 0; c < e.storageColumns.size(); ++c) writeSelectColumn(e, c, n, false, select, written);
    }
    level.whereText.clear();
    writeWhere(n, level.whereText);
    level.havingText.clear();
    writeHaving(n, level.havingText);
}

void SelectStatementWriter::writeMainLevel(SqlQueryLevel& level) {
    // Must come before the SELECT is written: writeDistinctWrapped moves the GROUP BY text into
    // its inner SELECT and then empties it.
    writeGroupBy(level, 0);
    // With further levels the main rows are stored into the block's table, auxiliary columns
    // included; otherwise the INTO flag is the block's own INTO.
    const bool into = (block_->usedFurtherLevels != 0 && block_->kind != 0) || static_cast<bool>(block_->intoTable);
    // A row number differs on each row, so beside other columns it would leave DISTINCT nothing to
    // remove. Only that mix needs the nested form; a list of row numbers alone has no other
    // columns to make distinct.
    bool rowNumber = false;
    bool other = false;
    for (const auto& e : block_->selectItems) (e->kind == expr_row_number ? rowNumber : other) = true;
    if (env_.dialect->isSqlServer() && block_->distinct && rowNumber && other)
        writeDistinctWrapped(level, block_->top, into);
    else writePlainSelect(level, block_->distinct, block_->top, into);
}

// Builds "SELECT TOP n numbers, aliases INTO t FROM (SELECT DISTINCT columns FROM ... WHERE ...
// GROUP BY ... HAVING ...) _IntUniNickName1". TOP stands outside so that it limits the distinct
// rows and not the rows before duplicates are removed.
void SelectStatementWriter::writeDistinctWrapped(SqlQueryLevel& level, bool top, bool into) {
    // The row numbers go to the distinct rows: DISTINCT inside, the numbering outside.
    core::wstring& outer = level.selectText;
    outer = u"SELECT";
    if (top) outer += u" TOP " + decimal(block_->topCount);
    outer += u"\n";
    core::wstring inner = u"SELECT DISTINCT\n";
    int32_t outerWritten = 0;
    int32_t innerWritten = 0;
    std::vector<SqlPtr<SqlOutputItem>> kept;
    for (const auto& item : level.items) {
        // Auxiliary items are wanted only when the rows go to the block's own table, where other
        // levels read them. A target named by the statement's own INTO gets just the visible
        // items.
        const bool shown = item->role == output_visible || (into && !block_->intoTable);
        if (!shown) continue;
        kept.push_back(item);
        if (!item->expr) {
            if (outerWritten++ != 0) outer += u",\n";
            outer += item->textItem->text + u" " + item->textItem->alias;
            continue;
        }
        const SqlExpr& e = *item->expr;
        for (size_t c = 0; c < e.storageColumns.size(); ++c) {
            // The numbering is written outside only. Any other column is written twice: in full
            // inside, then by its alias outside. Both calls derive the same name from the same
            // expression, which is what makes the outer reference find the inner column.
            if (e.kind == expr_row_number) {
                writeSelectColumn(e, c, write_full, into, outer, outerWritten);
                continue;
            }
            writeSelectColumn(e, c, write_full, false, inner, innerWritten);
            writeSelectColumn(e, c, write_by_alias, into, outer, outerWritten);
        }
    }
    // The level's items are cut down to those written, so that they still correspond to the
    // columns of the select list.
    level.items = std::move(kept);
    if (into) {
        outer += u"\nINTO ";
        outer += block_->intoTable ? env_.physicalName(block_->intoTable.get(), name_mode_generated) : block_->name;
    }
    core::wstring from;
    writeLevelFrom(0, from);
    if (!from.empty()) inner += u"\nFROM\n" + from;
    core::wstring where;
    writeWhere(0, where);
    core::wstring having;
    writeHaving(0, having);
    // The whole inner statement travels in the FROM text. The separate clauses are emptied below,
    // or they would be repeated outside, where the inner sources cannot be seen. For the same
    // reason the ORDER BY that follows goes by alias.
    level.fromText = u"\nFROM (" + inner + where + level.groupByText + having + u"\n) _IntUniNickName1";
    level.whereText.clear();
    level.groupByText.clear();
    level.havingText.clear();
    if (firstPart_) writeOrderBy(level, 0, true);
}

// Each clause goes into its own text of the level. TOP and DISTINCT are passed in and not read
// from the block, while the count for TOP still comes from it.
void SelectStatementWriter::writePlainSelect(SqlQueryLevel& level, bool distinct, bool top, bool into) {
    core::wstring& select = level.selectText;
    select = u"SELECT";
    if (distinct) select += u" DISTINCT";
    if (top) select += u" TOP " + decimal(block_->topCount);
    select += u"\n";
    int32_t written = 0;
    writeSelectColumns(level, into, write_full, select, written);
    if (into) {
        select += u"\nINTO ";
        select += block_->intoTable ? env_.physicalName(block_->intoTable.get(), name_mode_generated) : block_->name;
    }
    // With further levels the order is the result level's, unless TOP picks the stored rows.
    if (block_->usedFurtherLevels != 0 ? top : firstPart_) writeOrderBy(level, 0);
    core::wstring from;
    writeLevelFrom(0, from);
    level.fromText = from.empty() ? core::wstring() : u"\nFROM\n" + from;
    level.whereText.clear();
    writeWhere(0, level.whereText);
    level.havingText.clear();
    writeHaving(0, level.havingText);
}

// Replaces the level's items by those written, as writeDistinctWrapped does, except that here an
// item with text alone is kept whatever its role.
void SelectStatementWriter::writeSelectColumns(SqlQueryLevel& level, bool into, uint32_t mode, core::wstring& out,
                                               int32_t& written) {
    std::vector<SqlPtr<SqlOutputItem>> kept;
    for (const auto& item : level.items) {
        if (!item->expr) {
            if (written++ != 0) out += u",\n";
            out += item->textItem->text + u" " + item->textItem->alias;
            kept.push_back(item);
            continue;
        }
        const bool shown = item->role == output_visible || (into && !block_->intoTable);
        if (!shown) continue;
        const SqlExpr& e = *item->expr;
        for (size_t c = 0; c < e.storageColumns.size(); ++c) writeSelectColumn(e, c, mode, into, out, written);
        kept.push_back(item);
    }
    level.items = std::move(kept);
}

// Writes "value alias" for one storage column. The same name goes to both writeFragment calls, so
// that value and alias agree; with no name, null is passed to both.
void SelectStatementWriter::writeSelectColumn(const SqlExpr& expr, size_t column, uint32_t mode, bool locale,
                                              core::wstring& out, int32_t& written) {
    if (written != 0) out += u",\n";
    const std::vector<ColumnOfType> columns = columnsOfType(expr.type);
    core::wstring name;
    // The columns of a table made from the rows are named after its fields, an unnamed one of a
    // SELECT ... INTO target too: that field's name is empty, and its column is read back as such.
    core::wstring field = expr.name;
    const bool stored = block_->intoTable || fieldNames_;
    if (field.empty() && stored) field = stored_item_name(expr);
    // Applies to derived tables only. If an item has no name at all, its column starts with
    // "_NoName" in a derived table but with a bare "_" in an INTO target, each followed by the
    // suffix of the component.
    if (field.empty() && fieldNames_ && !block_->intoTable) field = u"NoName";
    // A storage column beyond those the type accounts for gets no field name, as there is no
    // component to take a suffix from.
    if ((!field.empty() || block_->intoTable) && column < columns.size()) {
        name = u"_" + field;
        appendColumnSuffix(expr.type, columns[column].component, columns[column].tableNumber, name);
    }
    const core::wstring* aliasName = name.empty() ? nullptr : &name;
    const SqlFragmentRef& fragment = expr.storageColumns[column];
    out += writeFragment(fragment, mode, aliasName, true);
    // The locale text belongs to the value, so it stands before the alias. Type columns and
    // table-number columns hold no strings and go without it.
    if (locale && column < columns.size() && isStringColumn(expr.type, columns[column]) && !env_.localeText.empty())
        out += u" " + env_.localeText;
    out += u" " + writeFragment(fragment, write_by_alias, aliasName, true);
    ++written;
}

// Level 0 takes the condition whole. If the split leaves no fragment for a further level, the
// result is empty, and the callers then omit the clause.
core::wstring SelectStatementWriter::writeLevelCondition(const SqlExpr& condition, uint32_t levelNumber) {
    SqlFragmentRef fragment = conditionOf(condition);
    // A further level evaluates only the part of the condition that reads it.
    if (levelNumber > 1) fragment = splitConditionByScope(fragment, static_cast<int32_t>(levelNumber));
    return writeFragment(fragment, levelNumber, nullptr, true);
}

// When both conditions are present each gets its own brackets, because AND binds tighter than OR:
// "a OR b" with "c" must become "(a OR b) AND (c)". The clause is appended, so callers pass a text
// that is empty or ends where WHERE may follow.
void SelectStatementWriter::writeWhere(uint32_t levelNumber, core::wstring& out) {
    core::wstring where;
    if (block_->whereExpr) where = writeLevelCondition(*block_->whereExpr, levelNumber);
    // A HAVING that reads a further level is a condition on the stored rows: it moves into WHERE.
    core::wstring having;
    // Must stay the exact opposite of the test in writeHaving, so that on the main level the
    // condition lands in one clause only. Source number 3 puts it into WHERE, source number 0
    // leaves it in HAVING.
    if (block_->havingExpr && levelNumber < 2 && expr_source_number(*block_->havingExpr) > 1)
        having = writeLevelCondition(*block_->havingExpr, levelNumber);
    if (where.empty() && having.empty()) return;
    out += u"\nWHERE\n";
    if (!where.empty() && !having.empty()) out += u"(" + where + u") AND\n(" + having + u")";
    else out += where.empty() ? having : where;
}

void SelectStatementWriter::writeHaving(uint32_t levelNumber, core::wstring& out) {
    if (!block_->havingExpr) return;
    if (levelNumber < 2 && expr_source_number(*block_->havingExpr) >= 2) return;
    const core::wstring condition = writeLevelCondition(*block_->havingExpr, levelNumber);
    if (!condition.empty()) out += u"\nHAVING\n" + condition;
}

// The empty text doubles as the sign for the first column, which is why it is cleared beforehand.
// A level that groups by nothing ends with an empty text and no clause.
void SelectStatementWriter::writeGroupBy(SqlQueryLevel& level, uint32_t levelNumber) {
    core::wstring& out = level.groupByText;
    out.clear();
    for (const auto& item : level.groupBy) {
        if (!item->expr) {
            out += out.empty() ? u"\nGROUP BY\n" : u",\n";
            out += item->textItem->text;
            continue;
        }
        for (const SqlFragmentRef& column : item->expr->storageColumns) {
            out += out.empty() ? u"\nGROUP BY\n" : u",\n";
            out += writeFragment(column, levelNumber, nullptr, true);
        }
    }
}

void SelectStatementWriter::writeOrderBy(SqlQueryLevel& level, uint32_t levelNumber, bool byAlias) {
    core::wstring& out = level.orderByText;
    out.clear();
    // In a UNION the columns are ordered by their aliases.
    const uint32_t mode = byAlias || context_->parts.size() >= 2 ? write_by_alias : levelNumber;
    // The expressions ordered downwards, found once (not once per item: n items, n lookups).
    std::unordered_set<const void*> descendingExprs;
    // Directions are matched by the address of the expression, so the level's items must share the
    // context's own objects: an equal copy would be sorted upwards. An expression without a
    // direction entry is sorted upwards too.
    for (size_t i = 0; i < context_->orderBy.size() && i < context_->orderDirections.size(); ++i)
        if (context_->orderDirections[i] == 1) descendingExprs.insert(context_->orderBy[i].get());
    for (const auto& item : level.orderBy) {
        if (!item->expr) {
            out += out.empty() ? u"\nORDER BY\n" : u",\n";
            out += item->textItem->text;
            continue;
        }
        const bool descending = descendingExprs.count(item->expr.get()) != 0;
        // DESC applies to one column in SQL, so it is repeated: a descending expression with
        // columns a and b gives "a DESC, b DESC".
        for (const SqlFragmentRef& column : item->expr->storageColumns) {
            out += out.empty() ? u"\nORDER BY\n" : u",\n";
            out += writeFragment(column, mode, nullptr, true);
            if (descending) out += u" DESC";
        }
    }
}

void SelectStatementWriter::writeLevelFrom(uint32_t levelNumber, core::wstring& out) {
    // The main level reads its own sources; a further level the block's table of main rows joined
    // to the sources of its number.
    const SqlPtr<SqlSource> tree =
        FromListWriter::restrictFromTree(block_->from.root.get(), static_cast<int32_t>(levelNumber), *block_);
    from_.writeFromTree(tree.get(), levelNumber, 0, out);
}

void SelectStatementWriter::appendPhysicalTableName(const IDBTable* table, int32_t, int32_t mode, core::wstring& out) {
    out += env_.physicalName(table, mode);
}

// The name alone does not decide, since a schema table could bear the same one: the table must
// also be a generated one.
core::wstring SelectStatementWriter::tableLockHint(const IDBTable* table) {
    // The block's own table of main rows belongs to this statement alone: no hint.
    if (block_->usedFurtherLevels != 0 && table->name() == block_->name && DBTable::from(table)->isGenerated())
        return {};
    return lockHintOf(table);
}

// Runs the writer on the inner statement in the middle of the outer FROM list. The field-name flag
// makes writeSelectColumn use field names, and is put back afterwards because the outer statement
// may not want them.
core::wstring SelectStatementWriter::derivedTableText(const SqlSource& leaf) {
    const SqlTableRef& ref = leaf.ref;
    if (ref.derivedContext == nullptr || ref.derivedContext->parts.empty())
        throw DataBaseException(db_error_internal, u"A derived table has no statement: " + ref.alias);
    // The derived table's columns are named after the fields that the outer statement reads.
    const bool previousNames = fieldNames_;
    fieldNames_ = true;
    // The count of further levels tested below is set by this call, so the refusal can only come
    // after the writing.
    writeSelectParts(*ref.derivedContext);
    fieldNames_ = previousNames;
    // Written in place, a derived table is one statement: nested record sets cannot be.
    if (ref.derivedContext->parts.front()->usedFurtherLevels != 0)
        raise_db_error1(nullptr, 898, ref.writtenName.empty() ? ref.alias : ref.writtenName);
    return takeInPlaceText(*ref.derivedContext);
}

core::wstring SelectStatementWriter::lockHintOf(const IDBTable* table) const {
    // FOR UPDATE names outermost tables: a nested table is locked with its owner.
    return korvane::tableLockHint(*env_.dialect, env_.transactionDepth, block_, outermostTable(table));
}

// The block is made current for the duration of the call, since the FROM tree and the lock hints
// are taken from block_. Only level 0 is written.
void SelectStatementWriter::writeBlockFrom(SqlQueryBlock& block, core::wstring& out) {
    SqlQueryBlock* previous = block_;
    block_ = &block;
    writeLevelFrom(0, out);
    block_ = previous;
}

// A HAVING that reads a further level is included, because writeWhere moves it into this text.
void SelectStatementWriter::writeBlockWhere(SqlQueryBlock& block, core::wstring& out) {
    SqlQueryBlock* previous = block_;
    block_ = &block;
    writeWhere(0, out);
    block_ = previous;
}

core::wstring SelectStatementWriter::writeFragmentText(const SqlFragmentRef& fragment, uint32_t mode) {
    return writeFragment(fragment, mode, nullptr, false);
}

core::wstring SelectStatementWriter::lockHint(SqlQueryBlock& block, const IDBTable* table) {
    SqlQueryBlock* previous = block_;
    block_ = &block;
    core::wstring hint = lockHintOf(table);
    block_ = previous;
    return hint;
}

void SelectStatementWriter::writeCorrelatedFrom(int32_t levelNumber, core::wstring& out) {
    // An existence test reads the sources of its level alone, not the block's table.
    const SqlPtr<SqlSource> tree = FromListWriter::pruneFromTree(block_->from.root.get(), levelNumber);
    from_.writeFromTree(tree.get(), static_cast<uint32_t>(levelNumber), 0, out);
}

// For main source 0 joined to nested table 2 ON c, level 2 gives the fragment of c. The answer is
// empty when no block is current, when the level has no source, or when that source is the whole
// tree and so has no join above it.
SqlFragmentRef SelectStatementWriter::levelJoinCondition(int32_t levelNumber) {
    // The rows of a further level belong to main rows through the join that attaches the level's
    // first source (a nested table to its owner): an existence test is correlated by it.
    struct Walk {
        int32_t n;
        // Searches depth first, left before right, so the leaf found is the first one of that
        // number in the order of the FROM list.
        const SqlSource* find(const SqlSource* node) const {
            if (node == nullptr) return nullptr;
            if (node->isLeaf()) return node->ref.sourceNumber == n ? node : nullptr;
            if (const SqlSource* found = find(node->left.get())) return found;
            return find(node->right.get());
        }
    };
    if (block_ == nullptr) return {};
    const SqlSource* leaf = Walk{levelNumber}.find(block_->from.root.get());
    if (leaf == nullptr || leaf->parent == nullptr || !leaf->parent->join.on) return {};
    return conditionOf(*leaf->parent->join.on);
}

// Columns and selected values meet by position alone. The caller must therefore pass fields whose
// types expand to the same storage columns, in the same order, as the select items of each part.
int32_t SelectStatementWriter::writeInsertSelectUnion(const IDBTable* target, int32_t targetMode,
                                                      const std::vector<const IDBField*>& columns,
                                                      SqlStatementContext& context, core::wstring& out) {
    assert(target != nullptr);
    out += u"INSERT INTO ";
    out += env_.physicalName(target, targetMode);
    out += u"\n(\n";
    bool firstColumn = true;
    auto columnName = [&](const IDBField* field, int32_t index, bool tableNumber) {
        if (!firstColumn) out += u",\n";
        firstColumn = false;
        core::wstring name;  // appendFieldColumnName replaces what its output holds
        appendFieldColumnName(field, index, tableNumber, name);
        out += name;
    };
    for (const IDBField* field : columns) {
        const SqlType type = field->type();
        // Same order as in columnsOfType: type column, then for each defined component the table
        // number of a reference before its value. Changing one without the other would shift
        // values into the wrong columns.
        if (needsTypeColumn(type)) columnName(field, -1, false);
        for (size_t i = 0; i < type.size(); ++i) {
            if (type[i].kind == sql_undefined) continue;
            if (type[i].isAnyRef()) columnName(field, static_cast<int32_t>(i), true);
            columnName(field, static_cast<int32_t>(i), false);
        }
    }
    out += u"\n)\n";
    SqlStatementContext* previousContext = context_;
    SqlQueryBlock* previousBlock = block_;
    context_ = &context;
    int32_t parts = 0;
    for (size_t k = 0; k < context.parts.size(); ++k) {
        SqlQueryBlock& block = *context.parts[k];
        block_ = &block;
        if (k != 0) {
            out += u"\nUNION";
            // Entry k tells how part k is attached to the one before it, so entry 0 is not read.
            // Entries 0, 1, 0 give "first UNION ALL second UNION third"; a missing entry means a
            // plain UNION.
            if (k < context.unionAll.size() && context.unionAll[k] != 0) out += u" ALL";
            out += u"\n";
        }
        core::wstring from;
        writeLevelFrom(0, from);
        out += u"SELECT\n";
        bool firstSelected = true;
        for (const auto& e : block.selectItems)
            for (const SqlFragmentRef& fragment : e->storageColumns) {
                if (!firstSelected) out += u",\n";
                firstSelected = false;
                // No aliases are written, because the column list of the INSERT already names the
                // targets.
                out += writeFragment(fragment, write_full, nullptr, true);
            }
        // A part without sources has no FROM clause (an empty one would not be a statement).
        if (!from.empty()) out += u"\nFROM\n" + from;
        writeWhere(0, out);
        if (!block.levels.empty()) {
            // The text is built in the level and then copied, as writeGroupBy starts by clearing
            // its output and could not append to the statement.
            writeGroupBy(*block.levels[0], 0);
            out += block.levels[0]->groupByText;
        }
        ++parts;
    }
    context_ = previousContext;
    block_ = previousBlock;
    return parts;
}

}  // namespace korvane
