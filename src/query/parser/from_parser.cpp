// The FROM clause: table sources with their raw parameter texts, subqueries compiled by nested
// translators, aliases, joins recorded on the source they join, and the section ids of sources
// written inside a brace section in brace mode.
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/parser/parse_tokens.h"

namespace korvane::query {

namespace {

// Reads the FROM clause by recursive descent over `currentToken_`, building sources and recording
// joins as it goes. Table and subquery sources come back unappended, and the caller appends them
// before reading what is joined to them, so `sources_` ends up as the join tree in pre-order. The
// walks that write, print and check the FROM list follow that order, so moving an append would
// make them skip joins. `currentToken_` is the hand-over between the steps: each leaves there the
// first token it did not use, and the next decides by it.
bool is_join_keyword(const QueryToken& token) {
    return is_keyword(token, kwLeft) || is_keyword(token, kwRight) || is_keyword(token, kwInner) ||
           is_keyword(token, kwFull) || is_keyword(token, kwJoin);
}

}  // namespace

void QueryTranslator::appendSource(std::shared_ptr<QuerySource> source) { sources_.push_back(std::move(source)); }

void QueryTranslator::parseFromList() {
    const bool braces = rootBraceMode();
    if (braces) lexer_.setBraceMode(true);
    std::shared_ptr<QuerySource> root;  // the last source this list appended (not a joined one)
    do {
        // A join keyword left by the previous turn must stay current for `parseJoin`; any other
        // token is stepped over. In `A, B LEFT JOIN C ON x` the second turn skips the comma and
        // reads B, while the third keeps LEFT and joins C to B, the latest root.
        if (!is_join_keyword(currentToken_)) readToken(keywordDictionary);
        if (currentToken_.kind == QueryTokenKind::Name) {
            root = parseTableSource();
            appendSource(root);
        } else if (is_keyword(currentToken_, charOpen)) {
            root = parseSubquerySource(true);
            appendSource(root);
        } else {
            // Without a root there is nothing to join to, so a list that starts with something
            // other than a name or a parenthesis fails with 12. With a root, an unfit token fails
            // inside `parseJoin`.
            if (!root) throw_select_exception(12, {});
            parseJoin(*root);
        }
    } while (is_keyword(currentToken_, charComma) || is_join_keyword(currentToken_));
    if (braces && lexer_.setBraceMode(false)) readToken(keywordDictionary);
}

std::shared_ptr<QuerySource> QueryTranslator::parseTableSource() {
    // The section state and the name's offset are taken before the next `readToken`, since reading
    // on moves the lexer and may leave the section the name stands in.
    const bool inSection = lexer_.inSection();
    const int32_t section = lexer_.sectionCount();
    core::wstring name = currentToken_.text;
    const int32_t nameOffset = textOffset(lexer_.tokenStart);
    readToken(keywordDictionary);
    std::vector<core::wstring> texts;
    if (is_keyword(currentToken_, charOpen)) {
        // The previous setting is put back on success and on an exception alike, so an enclosing
        // suppression survives this parameter list.
        const bool suppressed = lexer_.sectionsSuppressed();
        lexer_.setSectionsSuppressed(true);
        try {
            readParenthesizedTexts(texts);
        } catch (...) {
            lexer_.setSectionsSuppressed(suppressed);
            throw;
        }
        lexer_.setSectionsSuppressed(suppressed);
    }
    core::wstring alias = parseAlias();
    // Must be decided before the name fills in for a missing alias: `assignDefaultAliases`
    // replaces only aliases marked as not given, and `printFromItem` leaves them out.
    const bool aliasGiven = !alias.empty();
    if (!aliasGiven) alias = name;
    checkSourceAliasUnique(alias);
    auto source = std::make_shared<QuerySource>(std::move(name), std::move(alias), aliasGiven);
    source->setText(std::move(texts));
    source->nameOffset = nameOffset;
    if (inSection) source->sectionId = braceSectionNumber(section);
    return source;
}

std::shared_ptr<QuerySource> QueryTranslator::parseSubquerySource(bool outerNames) {
    const bool inSection = lexer_.inSection();
    const int32_t section = lexer_.sectionCount();
    core::InterfacePtr<QueryTranslator> nested = newNestedTranslator();
    CompileArgs args;
    // The nested translator starts right after the opening parenthesis. With `noEndCheck` it may
    // stop before the end of the text, and the position it returns is where this lexer resumes,
    // expecting the closing parenthesis.
    args.text = lexer_.position;
    args.parent = this;
    args.outerNames = outerNames;
    args.noEndCheck = true;
    const char16_t* end = nested->compileText(args);
    lexer_.position = lexer_.tokenStart = end;
    readToken(keywordDictionary);
    if (!is_keyword(currentToken_, charClose)) throw_select_exception(2, u")");
    readToken(keywordDictionary);
    core::wstring alias = parseAlias();
    if (alias.empty()) throw_select_exception(10, {});
    checkSourceAliasUnique(alias);
    auto source =
        std::make_shared<QuerySource>(core::InterfacePtr<IQuery>(static_cast<IQuery*>(nested.get())), std::move(alias));
    if (inSection) source->sectionId = braceSectionNumber(section);
    return source;
}

// Recursion pairs each ON with the nearest join still open. For `A JOIN B JOIN C ON x ON y`, the
// inner call records C on B with x, then the outer one records B on A with y. For `A JOIN B ON x
// JOIN C ON y`, both joins are recorded on A by separate calls from the list loop.
void QueryTranslator::parseJoin(QuerySource& left) {
    // Joins written before their ON nest one in another (and the FROM tree with them).
    const ParseDepth depth(currentToken_);
    // Also ends the loop below when the text runs out or goes wrong before an ON: a token that is
    // no join keyword throws instead of recursing again.
    if (currentToken_.kind != QueryTokenKind::Keyword) throw_select_exception(13, {});
    int32_t kind = joinInner;
    switch (currentToken_.id) {
        case kwJoin: break;
        case kwInner: readToken(keywordDictionary); break;
        case kwLeft:
        case kwRight:
        case kwFull:
            kind = currentToken_.id == kwLeft ? joinLeft : currentToken_.id == kwRight ? joinRight : joinFull;
            readToken(keywordDictionary);
            if (is_keyword(currentToken_, kwOuter)) readToken(keywordDictionary);
            break;
        default: throw_select_exception(13, {});
    }
    if (!is_keyword(currentToken_, kwJoin)) throw_select_exception(2, u"JOIN");
    std::shared_ptr<QuerySource> right = parseJoinedSource();
    appendSource(right);
    while (!is_on(currentToken_)) parseJoin(*right);
    ExprNodeRef condition = parseOr(true, keywordDictionary);
    left.addJoin(std::move(right), kind, condition.get());
}

std::shared_ptr<QuerySource> QueryTranslator::parseJoinedSource() {
    readToken(keywordDictionary);
    // A joined subquery is compiled with `outerNames` false, unlike one that stands directly in
    // the list.
    if (is_keyword(currentToken_, charOpen)) return parseSubquerySource(false);
    if (currentToken_.kind == QueryTokenKind::Name) return parseTableSource();
    throw_select_exception(13, {});
}

}  // namespace korvane::query
