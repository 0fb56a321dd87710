// The literal values of an INSERT row checked against the field they fill and stored into the row
// being built: the literal the lexer has just read, or a request parameter.
#pragma once

#include "database/parser/lexer.h"
#include "interfaces/db_schema.h"
#include "interfaces/record_set.h"
#include "interfaces/statement_position.h"
#include "interfaces/value_literal_codec.h"

namespace korvane {

// Stores the current literal token of `lexer` into the writer's next column: NULL (message 307 for
// a field that may not be null), TRUE/FALSE, UNDEFINED, a string, a number (negated when `negate`),
// a hexadecimal literal, a date-time or a reference literal (message 329 for a table number that
// `schema` does not have). A kind the field's type has no component for: message 252 with the
// field's name and the token's text. Lengths are not checked here. Any other token stores
// nothing.
void storeLiteralValue(const SqlLexer& lexer, const IDBField& field, IRecordWriter& out, bool negate,
                       const IDBSchema* schema, IStatementPosition* position);

// Stores a request parameter into the writer's next column (only checks it when `out` is null):
// a string once the field has a STRING component of its length, bytes or a stream once it has a
// BINARY component (message 252 with the field's name and `tokenText` otherwise).
void storeParameterValue(const IDBField& field, IRecordWriter* out, const StatementParameter& parameter,
                         const core::wstring& tokenText, IStatementPosition* position);

}  // namespace korvane
