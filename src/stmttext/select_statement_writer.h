// SelectStatementWriter: writes the clause texts of every query level of a prepared SELECT (the
// select list with its aliases, DISTINCT, TOP, INTO, the FROM list, WHERE, GROUP BY, HAVING and
// ORDER BY) from the fragments of its expressions, in the connection's dialect. The assembly into
// sent statements follows (select_text_assembly in the database folder).
#pragma once

#include <cstdint>
#include <functional>

#include "stmtmodel/sql_query_level.h"
#include "stmtmodel/sql_statement_context.h"
#include "stmtmodel/sql_text_writer.h"
#include "stmttext/from_list_writer.h"
#include "stmttext/sql_dialect.h"
#include "stmttext/statement_names.h"

namespace korvane {

class SelectStatementWriter : public SqlWriterHost, private FromListHost {
public:
    // The physical name of a table in a name mode (0 schema table, 1 made by the statement layer).
    using PhysicalName = std::function<core::wstring(const IDBTable* table, int32_t mode)>;

    struct Environment {
        const SqlDialect* dialect = nullptr;
        StatementNames* names = nullptr;  // the batch's aliases and temporary-table names
        PhysicalName physicalName;
        int32_t transactionDepth = 0;  // for the lock hints
        core::wstring localeText;      // written after string columns stored INTO a table
    };

    explicit SelectStatementWriter(Environment environment);

    // Writes every UNION part of the context (each level's clause texts).
    void writeSelectParts(SqlStatementContext& context);

    // For the UPDATE and DELETE plans: the FROM list and the WHERE text of a block's main level,
    // and one fragment written in a writer mode.
    void writeBlockFrom(SqlQueryBlock& block, core::wstring& out);
    void writeBlockWhere(SqlQueryBlock& block, core::wstring& out);
    core::wstring writeFragmentText(const SqlFragmentRef& fragment, uint32_t mode);
    // The lock hint of a table in a FROM list of the block.
    core::wstring lockHint(SqlQueryBlock& block, const IDBTable* table);

    // Appends INSERT INTO the target (name mode targetMode) with the storage columns of the given
    // fields, fed by the UNION parts of the context (prepared, fragments built); answers the
    // number of parts written.
    int32_t writeInsertSelectUnion(const IDBTable* target, int32_t targetMode,
                                   const std::vector<const IDBField*>& columns, SqlStatementContext& context,
                                   core::wstring& out);

    // SqlWriterHost
    core::wstring newColumnAlias() override;
    void writeCorrelatedFrom(int32_t levelNumber, core::wstring& out) override;
    SqlFragmentRef levelJoinCondition(int32_t levelNumber) override;

private:
    void writeSelectPart(SqlStatementContext& context, size_t partIndex);
    void writeMainLevel(SqlQueryLevel& level);
    void writeFurtherLevel(SqlQueryLevel& level, uint32_t n);
    void writeResultLevel(SqlQueryLevel& level);
    core::wstring writeLevelCondition(const SqlExpr& condition, uint32_t levelNumber);
    void writePlainSelect(SqlQueryLevel& level, bool distinct, bool top, bool into);
    void writeSelectColumns(SqlQueryLevel& level, bool into, uint32_t mode, core::wstring& out, int32_t& written);
    void writeSelectColumn(const SqlExpr& expr, size_t column, uint32_t mode, bool locale, core::wstring& out,
                           int32_t& written);
    void writeWhere(uint32_t levelNumber, core::wstring& out);
    void writeHaving(uint32_t levelNumber, core::wstring& out);
    void writeGroupBy(SqlQueryLevel& level, uint32_t levelNumber);
    void writeOrderBy(SqlQueryLevel& level, uint32_t levelNumber, bool byAlias = false);
    void writeDistinctWrapped(SqlQueryLevel& level, bool top, bool into);
    void writeLevelFrom(uint32_t levelNumber, core::wstring& out);
    core::wstring writeFragment(const SqlFragmentRef& fragment, uint32_t mode, const core::wstring* aliasName,
                                bool withCorrelation);
    core::wstring lockHintOf(const IDBTable* table) const;

    // FromListHost: the FROM lists are written by the one FROM-list writer.
    void appendPhysicalTableName(const IDBTable* table, int32_t selector, int32_t mode, core::wstring& out) override;
    core::wstring tableLockHint(const IDBTable* table) override;
    core::wstring derivedTableText(const SqlSource& leaf) override;

    Environment env_;
    FromListWriter from_;
    SqlStatementContext* context_ = nullptr;
    SqlQueryBlock* block_ = nullptr;  // the part being written
    bool firstPart_ = false;
    bool fieldNames_ = false;  // columns named after the fields of the table they fill
};

}  // namespace korvane
