// FROM lists of a query block: writing a FROM tree (both dialects write the same text, with the
// dialect's lock hints and aliases), restricting a tree to one query level, and the DELETE of a
// nested table's rows of one parent record. Conditions are cut to a level by condition_splitter.
#pragma once

#include <cstdint>

#include "interfaces/db_schema.h"
#include "stmtmodel/sql_fragment.h"
#include "stmtmodel/sql_query_block.h"
#include "stmtmodel/sql_statement_context.h"
#include "stmtmodel/sql_text_writer.h"

namespace korvane {

// What the FROM-list writer asks of the statement being written.
class FromListHost {
public:
    virtual ~FromListHost() = default;
    // The physical name of a table: selector 0 as the component's view sees the generations, 1 in
    // the new generation; mode 0 a schema table, 1 a table the statement layer generated.
    virtual void appendPhysicalTableName(const IDBTable* table, int32_t selector, int32_t mode, core::wstring& out) = 0;
    // The lock hint after a table of a FROM list (empty on the file engine).
    virtual core::wstring tableLockHint(const IDBTable* table) = 0;
    // The statement text of a derived table (a leaf of source kind 2 or more).
    virtual core::wstring derivedTableText(const SqlSource& leaf) = 0;
};

class FromListWriter {
public:
    // writer answers the aliases and correlated FROM lists of the ON conditions; dbmsKind decides
    // how aliases that are reserved words are written.
    FromListWriter(FromListHost& host, SqlWriterHost* writer, int32_t dbmsKind)
        : host_(host), writer_(writer), dbmsKind_(dbmsKind) {}

    // Appends the FROM list of the tree; mode is the fragment writer's (0 in full, a level number
    // above 1 for a further level, whose ON conditions are first cut to that level). A join whose
    // condition has no text is refused (DataBaseException kind 4), never written without it.
    void writeFromTree(const SqlSource* tree, uint32_t mode, int32_t selector, core::wstring& out);
    void writeFromLeaf(const SqlSource& leaf, int32_t selector, core::wstring& out);
    static void appendJoinKeyword(const SqlJoin& join, core::wstring& out);

    // A new tree of what one query level reads: level 0 the main level's sources (not the constant
    // pseudo-table); a further level n the block's temporary table (named by the block) joined to
    // the sources of number n by their own joins, whose ON conditions mark the sources they read
    // used. Null when nothing is left.
    static SqlPtr<SqlSource> restrictFromTree(const SqlSource* tree, int32_t level, const SqlQueryBlock& block);
    // The leaves of one source number (not the constant pseudo-table) with the joins between them;
    // a join that lost one side is replaced by the other. Null when nothing is left.
    static SqlPtr<SqlSource> pruneFromTree(const SqlSource* tree, int32_t level);

    // Appends the DELETE of the nested table's rows of one parent record (a line feed first when
    // the text is not empty).
    void writeDeleteByReference(const IDBTable* nested, const uint8_t (&parentId)[16], core::wstring& out);

    // Appends ", " before every item but the first and the lead text before the first.
    static void appendListItem(core::wstring& out, int32_t& count, core::wstring_view item, core::wstring_view lead);

private:
    FromListHost& host_;
    SqlWriterHost* writer_;
    int32_t dbmsKind_;
};

}  // namespace korvane
