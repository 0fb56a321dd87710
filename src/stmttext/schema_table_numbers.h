// The table-number literals of references, taken from one schema (the schema in force for SELECT,
// the statement's target schema for UPDATE and DELETE).
#pragma once

#include "interfaces/db_schema.h"
#include "interfaces/statement_position.h"
#include "stmttext/stored_value_comparison.h"

namespace korvane {

class SchemaTableNumbers : public TableNumberLiterals {
public:
    // position (may be null) ends the text of a refused table's message.
    SchemaTableNumbers(const IDBSchema* schema, IStatementPosition* position) : schema_(schema), position_(position) {}

    // "0x" and the 8 upper-case hex digits of the referenced table's number; "0x00000000" for an
    // empty table name; "CAST(NULL AS BINARY(4))" for a component of kind 0. A table the schema
    // does not have is message 207 with its name.
    core::wstring tableNumberLiteral(const SqlTypeComponent& component) override;

private:
    const IDBSchema* schema_;
    IStatementPosition* position_;
};

}  // namespace korvane
