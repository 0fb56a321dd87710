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

// One level of nesting of the parse on this thread (a primary, a NOT, a nested statement). Past
// 256 levels the parse ends with error 1 quoting the token where the limit was reached, before a
// text nested without end can exhaust the stack.
class ParseDepth {
  public:
    explicit ParseDepth(const QueryToken& token);
    ~ParseDepth();
    ParseDepth(const ParseDepth&) = delete;
    ParseDepth& operator=(const ParseDepth&) = delete;
};

// The keyword's word in the process language, as errors quote it.
core::wstring keyword_term(QueryTerm term);

// The period unit of a period word (1 SECOND ... 10 HALFYEAR), 0 for any other token.
int32_t period_unit(const QueryToken& token);

}  // namespace korvane::query
