// Token tests shared by the parsers of statements, sources, expressions and conditions.
#pragma once

#include "query/compiler/query_lexer.h"
#include "query/compiler/query_terms.h"

namespace korvane::query {

inline constexpr int32_t charOpen = u'(';
inline constexpr int32_t charClose = u')';
inline constexpr int32_t charComma = u',';

inline bool is_keyword(const QueryToken& token, int32_t id) {
    return token.kind == QueryTokenKind::Keyword && token.id == id;
}

// BY, or the Russian word that serves for BY and ON.
inline bool is_by(const QueryToken& token) { return is_keyword(token, kwBy) || is_keyword(token, kwByOrOnRu); }
inline bool is_on(const QueryToken& token) { return is_keyword(token, kwOn) || is_keyword(token, kwByOrOnRu); }
// HIERARCHY as ORDER BY and TOTALS write it.
inline bool is_hierarchy(const QueryToken& token) {
    return is_keyword(token, kwHierarchy) || is_keyword(token, kwHierarchyRu);
}

// Levels of nesting of the parse on this thread, nested statements included: a primary (a
// parenthesis, a unary minus, a CASE, a call), a NOT, a statement, a joined source, and each
// operator chained at one level (the tree built so far gets one level deeper, and every later
// walk of it recurses once per level). Past the statements' nesting limit the parse ends with
// error 65 (message 358) at the token where the limit was passed, before a text nested or
// chained without end can exhaust the stack of the parse or of a later walk.
class ParseDepth {
public:
    explicit ParseDepth(const QueryToken& token);
    ParseDepth();  // a holder of no level yet, for a chain
    ~ParseDepth();
    ParseDepth(const ParseDepth&) = delete;
    ParseDepth& operator=(const ParseDepth&) = delete;
    // One more level, held until this holder ends.
    void add();

private:
    int32_t levels_ = 0;
};

// The keyword's word in the process language, as errors quote it.
core::wstring keyword_term(QueryTerm term);

// The period unit of a period word (1 SECOND ... 10 HALFYEAR), 0 for any other token.
int32_t period_unit(const QueryToken& token);

}  // namespace korvane::query
