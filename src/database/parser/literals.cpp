// The literals of engine SQL as constant expressions: numbers, strings, binaries, DATETIME,
// references, TRUE, FALSE, NULL, UNDEFINED, parameters, LIKE patterns and REFS table names.
#include <algorithm>
#include <cassert>
#include <string>

#include "database/parser/keyword_codes.h"
#include "database/parser/statement_parser.h"
#include "schema/name_fold.h"

namespace korvane {

namespace {

// Shortcut for the types that name no table: the reference fields stay empty.
// parseReferenceLiteral needs them and builds its type itself.
SqlTypeComponent component(int32_t kind, int32_t length = 0, int32_t scale = 0, bool varying = false) {
    return SqlTypeComponent(kind, length, scale, varying, 0, u"", ref_kind_none);
}

int32_t text_length(const core::wstring& text) { return static_cast<int32_t>(text.size()); }

}  // namespace

// The common end of the literal parsers here. valueText becomes the literal's value and engineText
// its spelling in the expression text; the two differ for strings, date-times, references,
// booleans and parameters. The finished node is interned and appended to the term's items.
void SqlStatementParser::addConstantItem(const SqlTypeComponent& type, const core::wstring& valueText,
                                         const core::wstring& engineText, SqlTerm& term) {
    SqlPtr<SqlExpr> expr;
    if (!term.pending) {
        expr = newExprNode(expr_term);
        // Without a current query block there is no FROM tree to take a source from, so the
        // constant has none.
        expr->source = currentBlock_ != nullptr ? defaultSource(currentBlock_->from.root.get()) : nullptr;
        expr->setText(engineText);
    } else {
        expr = term.pending;
        // A constant that follows a path keeps the path in its text: after T.F the literal 5 gives
        // "T.F.5". The path's column bindings are dropped, because the node now stands for a
        // constant.
        expr->appendText(u"." + engineText);
        expr->bindings.clear();
        expr->constant = true;
    }
    expr->literalText = valueText;
    expr->hasLiteral = true;
    expr->type = {type};
    // Only parseNullLiteral passes sql_kind_none, so NULL is the one nullable literal.
    expr->nullable = type.kind == sql_kind_none;
    appendItem(term, internExpr(expr.get(), false));
}

void SqlStatementParser::parseNumberLiteral(SqlTerm& term) {
    int32_t precision = 0;
    int32_t scale = 0;
    bool afterPoint = false;
    // Precision counts every digit and scale those after the point; other characters are skipped.
    // 12.50 gives precision 4 and scale 2, and 0.5 gives 2 and 1.
    for (char16_t c : tokenText()) {
        if (c == u'.') afterPoint = true;
        if (c < u'0' || c > u'9') continue;
        ++precision;
        if (afterPoint) ++scale;
    }
    addConstantItem(component(sql_numeric, precision, scale), tokenText(), tokenText(), term);
}

void SqlStatementParser::parseStringLiteral(SqlTerm& term) {
    const core::wstring& text = tokenText();
    // An empty string is typed with length 1, so the type never has length 0.
    const int32_t length = text.empty() ? 1 : text_length(text);
    addConstantItem(component(sql_string, length, 0, true), text, u"'" + text + u"'", term);
}

void SqlStatementParser::parseBinaryLiteral(SqlTerm& term) {
    // Two hex digits make a byte, after the two characters of the 0x prefix: 0xAB12 gives (6 - 2)
    // / 2 = 2. A bare 0x would give 0 and is raised to 1.
    const int32_t length = std::max<int32_t>((text_length(tokenText()) - 2) / 2, 1);
    addConstantItem(component(sql_binary, length, 0, true), tokenText(), tokenText(), term);
}

void SqlStatementParser::parseDateTimeLiteral(SqlTerm& term) {
    core::wstring engine = u"DATETIME(";
    // The call is rebuilt from the six parsed parts, without leading zeros: 5 January 2024 at
    // midnight becomes DATETIME(2024,1,5,0,0,0), while the value text is the token's own.
    for (int i = 0; i < 6; ++i) {
        if (i > 0) engine += u",";
        engine += core::ascii_to_wide(std::to_string(current_.date[i]));
    }
    engine += u")";
    addConstantItem(component(sql_datetime), tokenText(), engine, term);
}

void SqlStatementParser::parseReferenceLiteral(SqlTerm& term) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    core::wstring value = u"0x";
    // High half of each byte first, so byte 0x3F adds "3F"; the 16 bytes give 34 characters with
    // the prefix.
    for (uint8_t b : current_.referenceId) {
        value += digits[b >> 4];
        value += digits[b & 15];
    }
    IDBTable* table = currentSchema_ != nullptr
                          ? currentSchema_->tableByNumber(static_cast<int32_t>(current_.referenceTable))
                          : nullptr;
    // A number above INT32_MAX does not survive the cast in the lookup, so it is refused whatever
    // the lookup returned.
    if (table == nullptr || current_.referenceTable > INT32_MAX) raise(329, tokenText());
    SqlTypeComponent type(sql_ref, 0, 0, false, 0, table->name(), ref_table);
    addConstantItem(type, value, tokenText(), term);
}

void SqlStatementParser::parseBooleanLiteral(bool value, SqlTerm& term) {
    addConstantItem(component(sql_boolean), value ? u"1" : u"0", value ? u"TRUE" : u"FALSE", term);
}

void SqlStatementParser::parseNullLiteral(SqlTerm& term) {
    addConstantItem(component(sql_kind_none), tokenText(), tokenText(), term);
}

void SqlStatementParser::parseUndefinedLiteral(SqlTerm& term) {
    addConstantItem(component(sql_undefined), u"UNDEFINED", u"UNDEFINED", term);
}

void SqlStatementParser::setStatementParameters(const std::map<core::wstring, StatementParameter>* parameters) {
    // Set before a statement is read: no parsed expression points at the records replaced here.
    statementParameters_ = parameters;
    parameterValues_.clear();
    if (parameters == nullptr) {
        parameters_ = nullptr;
        return;
    }
    for (const auto& [name, p] : *parameters) {
        SqlParameterValue value;
        value.kind = p.kind;
        value.length = statement_parameter_length(p);
        value.name = name;
        // Keys are folded as in parseParameterRef, so parameter names match by their folded form.
        // Of two names that fold alike, the later one in map order stays.
        parameterValues_[fold_name(name)] = value;
    }
    parameters_ = &parameterValues_;
}

void SqlStatementParser::parseParameterRef(SqlTerm& term) {
    const core::wstring name = tokenText();
    const SqlParameterValue* value = nullptr;
    if (parameters_ != nullptr) {
        auto it = parameters_->find(fold_name(name));
        if (it != parameters_->end()) value = &it->second;
    }
    if (value == nullptr) raise(402, name);
    int64_t length = value->length;
    // A length that does not fit the int32_t of the type is given as 0.
    if (length < 0 || length > INT32_MAX) length = 0;
    addConstantItem(component(sql_binary, static_cast<int32_t>(length), 0, false), u"?", name, term);
    // Takes the item just added to be the first, so the term must come in without items. The
    // expression points into the parameter map and must not be used after setStatementParameters
    // clears it.
    term.items.front()->expr->parameter = value;
}

void SqlStatementParser::parseLikePattern(SqlTerm& term) {
    next();
    likePatternAt(term);
}

// Starts on the pattern itself, where parseLikePattern first steps over the token before it.
// Leaves one item, or two with ESCAPE: the pattern, then the escape character.
void SqlStatementParser::likePatternAt(SqlTerm& term) {
    if (token() != tok_string) raise(344);
    // Copied, because next() replaces the token text.
    const core::wstring pattern = tokenText();
    next();
    core::wstring escape;
    bool hasEscape = false;
    if (token() == kw::escape) {
        next();
        if (token() != tok_string) raise(345);
        // Counts UTF-16 units: an empty string is refused, and so is a character that needs a
        // surrogate pair.
        if (tokenText().size() != 1) raise(346);
        escape = tokenText();
        hasEscape = true;
        next();
    }
    // Checked only after all tokens are read, so syntax errors are raised and the position moves
    // on even when nothing is emitted.
    if (!isEmitting()) return;
    const auto type = component(sql_string, text_length(pattern), 0, false);
    addConstantItem(type, pattern, u"'" + pattern + u"'", term);
    if (hasEscape) addConstantItem(type, escape, u"'" + escape + u"'", term);
}

void SqlStatementParser::parseTableNameOperand(SqlTerm& term) {
    addConstantItem(component(sql_any_kind), tokenText(), tokenText(), term);
}

}  // namespace korvane
