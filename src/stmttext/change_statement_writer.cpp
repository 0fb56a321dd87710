// The UPDATE and DELETE texts of the change plans, in both dialects.
#include "stmttext/change_statement_writer.h"

#include <cassert>
#include <set>

#include "schema/database_exception.h"
#include "schema/db_table.h"
#include "stmtmodel/field_types.h"
#include "stmtmodel/sql_case_branch_list.h"
#include "stmttext/storage_mapping.h"

namespace korvane {

namespace {

// Composes change statements around the FROM and WHERE texts that texts_ delivers for a block. A
// change is written directly against its target, or split: selectKeysIntoKeyTable stores the
// affected keys and computed values in the key table, and the statements that join to that table
// have to run after it. Nested tables are reached through owner_chain, with one join or condition
// for each step between owner and nested table. Further methods address the rows of one record by
// its id, written as a hexadecimal literal.
constexpr char16_t key_table[] = u"#K5TmpTable";

const SqlSource* first_leaf(const SqlSource* node);

// A nested table and its owners up to the change's target (not included), the nested table first:
// a table nested in a nested table reaches its top-level owner only through the owners between.
std::vector<const IDBTable*> owner_chain(const IDBTable* table, const IDBTable* target) {
    // With C nested in B and B in A, the chain from C to target A is C, B. The walk also ends at
    // an owner that is not nested or at 64 entries, so the parent of the last entry need not be
    // the target; a caller that relies on it has to check.
    std::vector<const IDBTable*> chain{table};
    for (const IDBTable* owner = table->parent(); owner != nullptr && owner != target; owner = owner->parent()) {
        if (owner->nested() == 0 || chain.size() >= 64) break;
        chain.push_back(owner);
    }
    return chain;
}

// The column of a nested table that holds its owner's key.
core::wstring owner_reference(const IDBTable* nested) {
    core::wstring name;
    parentColumnName(nested, name);
    return name;
}

}  // namespace

// The order matters: writeSetList pairs these names by index with the storage columns of a value.
// The type column comes first if the type needs one, then the columns of each defined component,
// where a reference has its table-number column ahead of its value column.
std::vector<core::wstring> field_storage_columns(const IDBField* field) {
    std::vector<core::wstring> names;
    const SqlType& type = field->type();
    if (needsTypeColumn(type)) {
        core::wstring name = u"_" + field->name();
        appendColumnSuffix(type, -1, false, name);
        names.push_back(name);
    }
    for (size_t i = 0; i < type.size(); ++i) {
        if (type[i].kind == sql_undefined) continue;
        // The suffix is built from the position in the whole type, so a skipped undefined
        // component does not renumber those after it.
        const int32_t index = static_cast<int32_t>(i);
        for (bool tableNumber : {true, false}) {
            if (tableNumber && !type[i].isAnyRef()) continue;
            core::wstring name = u"_" + field->name();
            appendColumnSuffix(type, index, tableNumber, name);
            names.push_back(name);
        }
    }
    return names;
}

namespace {

const SqlSource* first_leaf(const SqlSource* node) {
    if (node == nullptr || node->isLeaf()) return node;
    if (const SqlSource* l = first_leaf(node->left.get())) return l;
    return first_leaf(node->right.get());
}

}  // namespace

// Bytes are written in storage order, high half first: 0x0A followed by 0xF3 gives 0AF3. The
// result has 32 digits and no 0x, which the callers put in front.
core::wstring record_id_hex(const uint8_t (&id)[16]) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    core::wstring out;
    out.reserve(32);
    for (uint8_t b : id) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Members are initialized in the order of their declaration, so env_ has to be declared before
// texts_; otherwise it would copy an environment already moved from.
ChangeStatementWriter::ChangeStatementWriter(SelectStatementWriter::Environment environment)
    : env_(environment), texts_(std::move(environment)) {}

// Prefers the first leaf with the table flag and falls back to the first leaf of any kind. The
// result is null for an empty tree, and the writers dereference it unchecked, so a block needs at
// least one source before it gets here.
const SqlSource* ChangeStatementWriter::targetLeaf(const SqlQueryBlock& block) {
    SqlSource* root = block.from.root.get();
    if (const SqlSource* leaf = SqlSource::findFirstTableLeaf(root)) return leaf;
    return first_leaf(root);
}

// Uses the first component of the key field's type, so the field must have one.
core::wstring ChangeStatementWriter::keyColumnName(const IDBField* keyField) {
    assert(keyField != nullptr);
    core::wstring name = u"_" + keyField->name();
    appendColumnSuffix(keyField->type(), 0, false, name);
    return name;
}

core::wstring ChangeStatementWriter::physicalName(const IDBTable* table) const {
    const bool generated = DBTable::from(table)->isGenerated();
    return env_.physicalName(table, generated ? name_mode_generated : name_mode_schema);
}

// The FROM text comes without its keyword, which the caller supplies with the line breaks it
// wants; the WHERE text brings its own keyword.
core::wstring ChangeStatementWriter::fromAndWhere(SqlQueryBlock& block, const char16_t* fromKeyword) {
    core::wstring from;
    texts_.writeBlockFrom(block, from);
    core::wstring where;
    texts_.writeBlockWhere(block, where);
    return fromKeyword + from + where;
}

core::wstring ChangeStatementWriter::deleteDirect(SqlQueryBlock& block) {
    return u"DELETE FROM " + targetLeaf(block)->ref.alias + fromAndWhere(block, u"\nFROM ");
}

core::wstring ChangeStatementWriter::updateDirect(SqlQueryBlock& block) {
    const SqlSource* target = targetLeaf(block);
    core::wstring text = u"UPDATE " + target->ref.alias;
    writeSetList(block, write_full, target->ref.table.get(), text);
    return text + fromAndWhere(block, u"\nFROM ");
}

void ChangeStatementWriter::appendDelete(SqlQueryBlock& block, core::wstring& out) {
    if (!out.empty()) out += u"\n";
    // The first FROM names the alias to delete from, and the second introduces the source list in
    // which that alias is defined.
    out += u"DELETE FROM " + targetLeaf(block)->ref.alias + fromAndWhere(block, u"\nFROM\n");
}

void ChangeStatementWriter::appendUpdate(SqlQueryBlock& block, core::wstring& out) {
    if (!out.empty()) out += u"\n";
    const SqlSource* target = targetLeaf(block);
    const core::wstring& alias = target->ref.alias;
    out += u"UPDATE " + alias;
    if (writeSetList(block, write_full, target->ref.table.get(), out) == 0) {
        // Nothing of the target is assigned: the key column to itself keeps the statement valid.
        const core::wstring key = keyColumnName(block.targetKeyField.get());
        out += key + u"=" + alias + u"." + key;
    }
    out += fromAndWhere(block, u"\nFROM\n");
}

// Writes only the assignments that belong to the given table and returns the number of columns
// written, not of assignments. The SET keyword is written even when that number is 0, so a caller
// must then add an assignment or drop the text.
int32_t ChangeStatementWriter::writeSetList(SqlQueryBlock& block, uint32_t mode, const IDBTable* table,
                                            core::wstring& out) {
    out += u"\nSET\n";
    int32_t written = 0;
    for (const SqlAssignment& a : block.assignments) {
        if (a.table.get() != table || !a.field) continue;
        const std::vector<core::wstring> columns = field_storage_columns(a.field.get());
        const SqlExpr& value = *a.value;
        // A constant is not selected into the key table and has no alias to be read by there, so
        // it is written in full in either mode.
        const uint32_t valueMode = value.constant ? write_full : mode;
        // Columns and values are paired by index up to the shorter list: three columns and two
        // values set the first two columns and leave the third out of the statement.
        const size_t count = std::min(columns.size(), value.storageColumns.size());
        for (size_t c = 0; c < count; ++c) {
            // The counter runs across all assignments, so the comma goes before every column but
            // the first, also where a new field begins.
            if (written++ != 0) out += u",\n";
            out += columns[c] + u" = ";
            out += texts_.writeFragmentText(value.storageColumns[c], valueMode);
        }
    }
    return written;
}

core::wstring ChangeStatementWriter::selectKeysIntoKeyTable(SqlQueryBlock& block) {
    const SqlSource* target = targetLeaf(block);
    const core::wstring key = keyColumnName(block.targetKeyField.get());
    core::wstring text = u"SELECT " + target->ref.alias + u"." + key + u" " + key;
    // Values computed from columns are computed here, where the whole FROM tree is at hand; the
    // UPDATE joined with the key table reads them by their aliases.
    std::set<const SqlFragment*> selected;
    for (const SqlAssignment& a : block.assignments) {
        // The values of every table written (the target and its owners) come from here.
        if (!a.field || !a.value || a.value->constant) continue;
        for (const SqlFragmentRef& column : a.value->storageColumns) {
            // Fragments are told apart by address, so one shared by several assignments is
            // selected once and its alias stays unique in the key table.
            if (!column || !selected.insert(column.get()).second) continue;
            text += u",\n" + texts_.writeFragmentText(column, write_full) + u" " +
                    texts_.writeFragmentText(column, write_by_alias);
        }
    }
    text += u"\nINTO ";
    text += key_table;
    return text + fromAndWhere(block, u"\nFROM ");
}

// Writes the UPDATE of one table, either the target or an owner above it. With target C nested in
// B and B in A, updating A joins the key table to C, C to B and B to A. An owner to which nothing
// is assigned yields an empty text, which the caller has to leave out.
core::wstring ChangeStatementWriter::updateFromKeyTable(SqlQueryBlock& block, const IDBTable* table) {
    const IDBTable* target = block.targetTable.get();
    const core::wstring name = physicalName(table);
    const core::wstring key = keyColumnName(block.targetKeyField.get());
    // The target and its owners up to the table written, the target first.
    std::vector<const IDBTable*> chain{target};
    if (table != target) {
        chain = owner_chain(target, table);
        // The chain may have ended before it reached the table, so its last link is checked before
        // the table is added; joins built on a broken chain would tie unrelated rows together.
        if (chain.back()->nested() == 0 || chain.back()->parent() != table)
            throw DataBaseException(db_error_internal, u"the table " + table->name() + u" does not own the table " +
                                                           target->name() + u" that the statement changes");
        chain.push_back(table);
    }
    core::wstring text = u"UPDATE " + name;
    if (writeSetList(block, write_by_alias, table, text) == 0) {
        if (table != target) return {};
        // The target's statement is kept even without assignments by setting the key to itself,
        // since an empty SET list is not valid SQL.
        text += key + u" = " + name + u"." + key;
    }
    text += u"\nFROM ";
    text += key_table;
    const core::wstring targetName = table == target ? name : physicalName(target);
    text += u"\nINNER JOIN " + targetName + texts_.lockHint(block, target) + u" ON ";
    text += key_table;
    text += u"." + key + u" = " + targetName + u"." + key;
    // An owner's row is reached from the target's rows through the owners between.
    for (size_t i = 1; i < chain.size(); ++i) {
        const IDBTable* owner = chain[i];
        const IDBField* ownerKey = selfRefField(owner);
        if (ownerKey == nullptr)
            throw DataBaseException(db_error_internal, u"the table " + owner->name() + u" has no key field");
        const core::wstring ownerName = i + 1 == chain.size() ? name : physicalName(owner);
        text += u"\nINNER JOIN " + ownerName + texts_.lockHint(block, owner) + u" ON " + ownerName + u"." +
                keyColumnName(ownerKey) + u" = " + (i == 1 ? targetName : physicalName(chain[i - 1])) + u"." +
                owner_reference(chain[i - 1]);
    }
    return text + u"\n";
}

// The target itself is not joined for a nested table, because the key table already holds the keys
// that the outermost nested table refers to. For C nested in B and B in target A, the joins run
// from the key table to B by B's owner column, then from B to C by C's owner column.
core::wstring ChangeStatementWriter::deleteJoinedToKeyTable(SqlQueryBlock& block, const IDBTable* table) {
    const IDBTable* target = block.targetTable.get();
    const core::wstring name = physicalName(table);
    const core::wstring key = keyColumnName(block.targetKeyField.get());
    core::wstring text = u"DELETE FROM " + name + u"\nFROM ";
    text += key_table;
    if (table == target) {
        text += u"\nINNER JOIN " + name + texts_.lockHint(block, table) + u" ON ";
        text += key_table;
        return text + u"." + key + u" = " + name + u"." + key + u"\n";
    }
    // From the key table down the owners to the table: each joined by its owner's key.
    const std::vector<const IDBTable*> chain = owner_chain(table, target);
    // The chain lists the nested table first, so it is read backwards to name each owner before
    // the table that refers to it.
    for (size_t i = chain.size(); i-- > 0;) {
        const IDBTable* t = chain[i];
        const core::wstring tName = i == 0 ? name : physicalName(t);
        text += u"\nINNER JOIN " + tName + texts_.lockHint(block, t) + u" ON ";
        if (i + 1 == chain.size()) {
            text += key_table;
            text += u"." + key;
        } else {
            const IDBTable* owner = chain[i + 1];
            text += physicalName(owner) + u"." + keyColumnName(selfRefField(owner));
        }
        text += u" = " + tName + u"." + owner_reference(t);
    }
    return text + u"\n";
}

// Writes a dependent statement for one known outer record: the id takes the place of the join with
// the key table, compared with the owner column of the dependent's table.
void ChangeStatementWriter::appendKeyedDependent(SqlQueryBlock& dependent, const uint8_t (&id)[16],
                                                 core::wstring& out) {
    if (!out.empty()) out += u"\n";
    const SqlSource* target = targetLeaf(dependent);
    const core::wstring& alias = target->ref.alias;
    if (dependent.operandMode == 2) {
        out += u"DELETE FROM " + alias;
    } else {
        out += u"UPDATE " + alias;
        writeSetList(dependent, write_full, target->ref.table.get(), out);
    }
    core::wstring reference;
    parentColumnName(target->ref.table.get(), reference);
    out += u"\nFROM\n" + keyedDependentFrom(dependent) + u"\nWHERE\n" + alias + u"." + reference + u" = 0x" +
           record_id_hex(id);
    const core::wstring own = ownCondition(dependent);
    // The parentheses keep an OR in the dependent's condition from reaching past the id test and
    // touching rows of other records.
    if (!own.empty()) out += u" AND\n(" + own + u")";
}

core::wstring ChangeStatementWriter::keyedDependentFrom(SqlQueryBlock& dependent) {
    // The key table is left out: the key stands in the condition instead.
    SqlSource* keys = nullptr;
    for (const auto& source : dependent.from.allSources)
        if (source->isLeaf() && source->ref.table.get() == dependent.keyTable.get()) keys = source.get();
    // The source number is changed in the shared tree only while the FROM text is written. It is
    // put back on the normal path and on an exception, since the same block may be written again
    // with its key table.
    const int32_t number = keys != nullptr ? keys->ref.sourceNumber : 0;
    if (keys != nullptr) keys->ref.sourceNumber = -1;
    core::wstring from;
    try {
        texts_.writeBlockFrom(dependent, from);
    } catch (...) {
        if (keys != nullptr) keys->ref.sourceNumber = number;
        throw;
    }
    if (keys != nullptr) keys->ref.sourceNumber = number;
    return from;
}

core::wstring ChangeStatementWriter::ownCondition(SqlQueryBlock& dependent) {
    core::wstring where;
    texts_.writeBlockWhere(dependent, where);
    const core::wstring prefix = u"\nWHERE\n";
    // Removes the leading keyword so that the condition can be combined with others: a text of
    // WHERE and x = 1 gives x = 1. A missing condition, or a text that begins otherwise, gives an
    // empty string.
    if (where.size() <= prefix.size() || where.compare(0, prefix.size(), prefix) != 0) return {};
    return where.substr(prefix.size());
}

// Gives one DELETE for each table nested at any depth in the dependent's table. With an id the
// rows are tied to that record; with null the FROM list keeps the key table. The texts find their
// rows through the owners, so they have to run in the order returned and before the dependent's
// own rows are deleted.
std::vector<core::wstring> ChangeStatementWriter::dependentNestedDeletes(SqlQueryBlock& dependent,
                                                                         const uint8_t (*id)[16]) {
    assert(dependent.operandMode == 2);
    const SqlSource* target = targetLeaf(dependent);
    const IDBTable* table = target->ref.table.get();
    // Every table nested in the dependent's table, nested ones before their owner's.
    std::vector<const IDBTable*> nested;
    struct Walk {
        static void run(const IDBTable* t, std::vector<const IDBTable*>& out, int depth) {
            assert(depth < 64);
            for (const auto& n : t->tables()) {
                // Descending before adding puts the deepest tables first: if the table holds E and
                // E holds F, the list is F, E.
                run(n.get(), out, depth + 1);
                out.push_back(n.get());
            }
        }
    };
    Walk::run(table, nested, 0);
    std::vector<core::wstring> texts;
    if (nested.empty()) return texts;
    const core::wstring& alias = target->ref.alias;
    core::wstring from;
    if (id != nullptr) {
        from = u"\nFROM\n" + keyedDependentFrom(dependent);
    } else {
        core::wstring all;
        texts_.writeBlockFrom(dependent, all);
        from = u"\nFROM " + all;
    }
    core::wstring head;
    if (id != nullptr) {
        core::wstring reference;
        parentColumnName(table, reference);
        head = alias + u"." + reference + u" = 0x" + record_id_hex(*id);
    }
    const core::wstring own = ownCondition(dependent);
    for (const IDBTable* n : nested) {
        // The owners between the dependent's table and this one, the nearest to it first; the
        // tables are listed beside the FROM list and tied to their owners in the condition.
        const std::vector<const IDBTable*> chain = owner_chain(n, table);
        core::wstring text = u"DELETE FROM " + physicalName(n) + from;
        core::wstring links = head;
        // For F nested in E the first round ties E to the dependent's table and the second ties F
        // to E. The dependent's table goes by its alias, as in the FROM list, and the nested ones
        // by their physical names.
        for (size_t i = chain.size(); i-- > 0;) {
            const IDBTable* t = chain[i];
            const IDBTable* owner = i + 1 < chain.size() ? chain[i + 1] : table;
            const IDBField* ownerKey = selfRefField(owner);
            if (ownerKey == nullptr)
                throw DataBaseException(db_error_internal,
                                        u"the nested table " + t->name() + u" has an owner without a key field");
            const core::wstring ownerName = owner == table ? alias : physicalName(owner);
            text += u",\n" + physicalName(t) + texts_.lockHint(dependent, t);
            // Without an id the condition starts empty, so the first link must not be preceded by
            // AND.
            if (!links.empty()) links += u" AND\n";
            links += physicalName(t) + u"." + owner_reference(t) + u" = " + ownerName + u"." + keyColumnName(ownerKey);
        }
        text += u"\nWHERE\n" + links;
        if (!own.empty()) text += u" AND\n(" + own + u")";
        texts.push_back(std::move(text));
    }
    return texts;
}

core::wstring ChangeStatementWriter::dependentDirect(SqlQueryBlock& dependent) {
    const SqlSource* target = targetLeaf(dependent);
    if (dependent.operandMode == 2) return deleteDirect(dependent);
    core::wstring text = u"UPDATE " + target->ref.alias;
    // Without any column to set there is no statement, and the empty text tells the caller so;
    // appendUpdate instead assigns the key to itself.
    if (writeSetList(dependent, write_full, target->ref.table.get(), text) == 0) return {};
    return text + fromAndWhere(dependent, u"\nFROM ");
}

// Deletes the rows of a nested table that belong to one record of the target. For C nested in B
// and B in the target, C is joined to B and B's owner column is compared with the id; a table
// nested directly needs no join. Neither the target nor the key table is read.
void ChangeStatementWriter::appendDeleteByReference(SqlQueryBlock& block, const IDBTable* nested,
                                                    const uint8_t (&id)[16], core::wstring& out) {
    if (!out.empty()) out += u"\n";
    const core::wstring name = physicalName(nested);
    out += u"DELETE FROM " + name + u"\nFROM " + name + texts_.lockHint(block, nested);
    // A table nested deeper reaches the record through the owners between.
    const std::vector<const IDBTable*> chain = owner_chain(nested, block.targetTable.get());
    // Holds the name of the table reached last; after the loop it is the outermost nested table,
    // the one whose owner column holds the record's id.
    core::wstring inner = name;
    for (size_t i = 1; i < chain.size(); ++i) {
        const IDBTable* owner = chain[i];
        const core::wstring ownerName = physicalName(owner);
        out += u"\nINNER JOIN " + ownerName + texts_.lockHint(block, owner) + u" ON " + ownerName + u"." +
               keyColumnName(selfRefField(owner)) + u" = " + inner + u"." + owner_reference(chain[i - 1]);
        inner = ownerName;
    }
    out += u"\nWHERE " + inner + u"." + owner_reference(chain.back()) + u" = 0x" + record_id_hex(id);
}

}  // namespace korvane
