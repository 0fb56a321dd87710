// The analysis of a keyset cursor's statement. Words inside string literals, comments and
// parentheses (subqueries, IN lists) never count, so only the statement's own WHERE is found.
#include "dataaccess/select_statement_shape.h"

#include <algorithm>

#include "dataaccess/cursor_error.h"
#include "dataaccess/statement_scanner.h"
#include "schema/database_exception.h"

namespace korvane {

namespace {

constexpr int32_t msg_select_expected = 349;

// ORDER and GROUP end the scan: the text is kept up to and with that word.
bool ends_scan(StatementToken token) {
    switch (token) {
        case statement_order:
        case statement_group:
        case statement_order_by:
        case statement_group_by: return true;
        default: return false;
    }
}

// UNION joins a second SELECT that the cursor would page as part of the first.
[[noreturn]] void refuse_clause(core::wstring_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && text[end] != u' ' && text[end] != u'\t' && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    throw DataBaseException(db_error_statement,
                            u"The statement of a keyset cursor cannot have " +
                                core::wstring(text.substr(at, end - at)) +
                                u" outside parentheses: the cursor orders and limits one SELECT itself");
}

}  // namespace

SelectStatementShape analyzeStatement(core::wstring_view text) {
    SelectStatementShape shape;
    StatementScanner scanner(text);
    StatementToken token = scanner.next();
    while (token != statement_select && token != statement_end) token = scanner.next();
    // A text that holds no SELECT is no statement the cursor may run (it could change data).
    if (token == statement_end) raise_cursor_error(msg_select_expected, u"", u"");
    size_t lastEnd = scanner.tokenEnd();

    token = scanner.next();
    if (token == statement_distinct) {
        lastEnd = scanner.tokenEnd();
        token = scanner.next();
    }
    shape.selectListStart = scanner.tokenStart();
    if (token == statement_top) {
        if (scanner.next() != statement_zero) raise_cursor_error(382, u"", u"");
        shape.hasTopZero = true;
    }
    if (token != statement_end) lastEnd = scanner.tokenEnd();

    for (;;) {
        token = scanner.next();
        if (token == statement_end) break;
        if (token == statement_union) refuse_clause(text, scanner.tokenStart());
        if (ends_scan(token)) {
            lastEnd = scanner.tokenEnd();
            break;
        }
        if (token == statement_where && !shape.hasWhere) {
            shape.hasWhere = true;
            lastEnd = scanner.tokenEnd();
            token = scanner.next();
            shape.conditionStart = scanner.tokenStart();
            if (token == statement_end) break;
            if (token == statement_union) refuse_clause(text, scanner.tokenStart());
            if (ends_scan(token)) {
                lastEnd = scanner.tokenEnd();
                break;
            }
        }
        lastEnd = scanner.tokenEnd();
    }
    // Positions past the last token (a statement that ends right after SELECT or WHERE) are
    // clamped to the kept text, so every cut of it stays inside.
    shape.text = core::wstring(text.substr(0, lastEnd));
    shape.selectListStart = std::min(shape.selectListStart, lastEnd);
    if (shape.hasWhere) {
        shape.conditionStart = std::min(shape.conditionStart, lastEnd);
        shape.conditionEnd = lastEnd;
    }
    return shape;
}

}  // namespace korvane
