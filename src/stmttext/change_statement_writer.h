// ChangeStatementWriter: the texts of UPDATE and DELETE for both dialects: the direct statements
// over the whole FROM tree, the statements of one record by key, the SELECT of the keys into the
// key table "#K5TmpTable", the UPDATE and DELETE joined with it, and the DELETE of a nested table's
// rows of one parent record.
#pragma once

#include <cstdint>
#include <vector>

#include "stmtmodel/sql_query_block.h"
#include "stmttext/select_statement_writer.h"

namespace korvane {

class ChangeStatementWriter {
public:
    explicit ChangeStatementWriter(SelectStatementWriter::Environment environment);
    const SelectStatementWriter::Environment& environment() const { return env_; }

    // The target's leaf: the first leaf of the FROM tree whose table flag is set.
    static const SqlSource* targetLeaf(const SqlQueryBlock& block);
    // "_" + the field's name + the storage suffix of its first value column (the key column).
    static core::wstring keyColumnName(const IDBField* keyField);

    // Direct: "DELETE FROM " T "\nFROM " FROM-list WHERE; "UPDATE " T SET "\nFROM " FROM WHERE.
    core::wstring deleteDirect(SqlQueryBlock& block);
    core::wstring updateDirect(SqlQueryBlock& block);
    // By key, appended to a text ("\n" before a statement that does not come first).
    void appendDelete(SqlQueryBlock& block, core::wstring& out);
    void appendUpdate(SqlQueryBlock& block, core::wstring& out);
    // "\nSET\n" and the assignments of one table, a column per storage column of each value;
    // answers the number of columns written.
    int32_t writeSetList(SqlQueryBlock& block, uint32_t mode, const IDBTable* table, core::wstring& out);
    // The SELECT of the target's keys into the key table, with a column for every storage column
    // of a value computed from columns that the target or one of its owners is assigned (the
    // UPDATEs through the key table read it back by its alias).
    core::wstring selectKeysIntoKeyTable(SqlQueryBlock& block);
    // One UPDATE of a table joined with the key table: the target, or one of its owners, reached
    // from the target's rows through the owners between; empty when it assigns nothing and the
    // table is not the target.
    core::wstring updateFromKeyTable(SqlQueryBlock& block, const IDBTable* table);
    // One DELETE of a table (the target or one of its nested tables) joined with the key table.
    core::wstring deleteJoinedToKeyTable(SqlQueryBlock& block, const IDBTable* table);
    // A dependent DELETE or UPDATE of an UPDATE's SET list for one record of the outer target:
    // its rows are those whose reference to the outer table is the key (and that meet its own
    // condition); the key table of its FROM tree is not part of it.
    void appendKeyedDependent(SqlQueryBlock& dependent, const uint8_t (&id)[16], core::wstring& out);
    // The same run after the key table was filled: the whole FROM tree with the key table.
    core::wstring dependentDirect(SqlQueryBlock& dependent);
    // For a dependent DELETE: one DELETE per table nested (at any depth) in its table, nested
    // ones before their owner's, each taking the rows whose owners the dependent DELETE takes;
    // for the outer record of id (keyed form) or, with id null, joined with the key table. They
    // run before the dependent DELETE itself, while the owners are still there.
    std::vector<core::wstring> dependentNestedDeletes(SqlQueryBlock& dependent, const uint8_t (*id)[16]);
    // The rows of a nested table that belong to one parent record.
    void appendDeleteByReference(SqlQueryBlock& block, const IDBTable* nested, const uint8_t (&id)[16],
                                 core::wstring& out);

    core::wstring physicalName(const IDBTable* table) const;

private:
    core::wstring fromAndWhere(SqlQueryBlock& block, const char16_t* fromKeyword);
    // The FROM list of a dependent statement without its key table (the key stands in WHERE).
    core::wstring keyedDependentFrom(SqlQueryBlock& dependent);
    // The dependent's own condition without its "\nWHERE\n" (empty when it has none).
    core::wstring ownCondition(SqlQueryBlock& dependent);

    SelectStatementWriter::Environment env_;
    SelectStatementWriter texts_;
};

// The storage-column names of a field in storage order: its type column when the type needs one,
// then per component that is not UNDEFINED its table-number column (a reference to any table)
// and its value column.
std::vector<core::wstring> field_storage_columns(const IDBField* field);

// The 32 upper-case hexadecimal digits of a record id.
core::wstring record_id_hex(const uint8_t (&id)[16]);

}  // namespace korvane
