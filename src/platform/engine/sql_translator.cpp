// Translation of the engine's physical SQL into SQLite statements (see sql_translator.h).
//
// Every expression is translated together with its engine type, so that each operator can pick the
// SQLite form that keeps the engine's meaning: NUMERIC values travel in their encoded form
// (sql_value_codec.h) and meet only the executor's exact functions (lx_add, lx_sum, …); strings of
// NOCASE columns compare under the engine's collation; LOGICAL literals become 0/1. SQLite's own
// arithmetic is never given a NUMERIC value.
#include "platform/engine/sql_translator.h"

#include "platform/engine/sql_translator_writer.h"

namespace lodrix {

namespace sql_translation {

[[noreturn]] void semantic(const std::string& what, size_t offset) {
    throw SqlError(SqlError::Kind::Semantic, what + " at offset " + std::to_string(offset));
}
[[noreturn]] void unsupported(const std::string& what, size_t offset) {
    throw SqlError(SqlError::Kind::Unsupported,
                   "unsupported construct: " + what + " at offset " + std::to_string(offset));
}

SqlTranslation Writer::statement(const SqlStatement& st) {
    SqlTranslation out;
    out.parameterCount = st.parameterCount;
    parameterCount_ = st.parameterCount;
    translateStatement(st, out);
    out.boundLiterals = std::move(boundLiterals_);
    out.literalDigitsUsed = literalDigitsUsed_;
    return out;
}

void Writer::translateStatement(const SqlStatement& st, SqlTranslation& out) {
    switch (st.kind) {
        case SqlStatementKind::Select: selectStatement(*st.select, out); break;
        case SqlStatementKind::Insert: insert(st, out); break;
        case SqlStatementKind::Update: update(st, out); break;
        case SqlStatementKind::Delete: remove(st, out); break;
        case SqlStatementKind::DropTable:
            if (!is_temp_table_name(st.table)) {
                unsupported("DROP TABLE of a permanent table (the engine drops tables itself)", 0);
            }
            out.kind = SqlTranslation::Kind::DropTable;
            out.intoTable = st.table;
            break;
    }
}

}  // namespace sql_translation

SqlTranslation SqlTranslator::translate(const SqlStatement& statement, bool bindBinaryLiterals) const {
    return sql_translation::Writer(catalog_, bindBinaryLiterals).statement(statement);
}

}  // namespace lodrix
