// The function readers of the statement parser: the aggregates, COUNT, FLOOR, MAKEDATE, DATEADD,
// SUBSTRING, DATEPART and CASE, with their argument checks and result types.
#include <algorithm>
#include <cassert>

#include "database/parser/keyword_codes.h"
#include "database/parser/statement_parser.h"
#include "interfaces/statement_limits.h"
#include "schema/db_error_raise.h"
#include "schema/name_fold.h"

namespace korvane {

namespace {

SqlTypeComponent numeric_type(int32_t precision, int32_t scale) {
    return SqlTypeComponent(sql_numeric, precision, scale, false, 0, u"", ref_kind_none);
}

// SUM widens by 7 digits up to 38; the scale gives way to keep the integer digits, never below 0.
SqlTypeComponent sum_type(const SqlTypeComponent& c) {
    // Components of other kinds pass through unchanged, so the caller can apply this to a whole
    // type.
    if (c.kind != sql_numeric) return c;
    const int32_t q = c.length + 7;
    if (q <= 38) return numeric_type(q, c.scale);
    const int32_t over = q - 38;
    // NUMERIC(35,6) gives q = 42 and over = 4, so the scale drops from 6 to 2 and the result is
    // NUMERIC(38,2). It keeps 36 integer digits, the 29 of the operand plus 7. NUMERIC(38,3) would
    // need scale -4, which the clamp raises to 0.
    const int32_t scale = c.scale + 8 > over ? c.scale - over : 8;
    return numeric_type(38, std::clamp(scale, 0, c.scale));
}

// One date part keyword: its token, the spelling written into the expression text, and the number
// of digits DATEPART needs for its result.
struct DatePart {
    int32_t token;
    const char16_t* text;
    int32_t precision;
};

// Each precision covers the largest value of its part: a day of the year reaches 366 and takes 3
// digits, a quarter takes 1.
constexpr DatePart date_parts[] = {
    {kw::year, u"YEAR", 4},           {kw::quarter, u"QUARTER", 1}, {kw::month, u"MONTH", 2},
    {kw::dayofyear, u"DAYOFYEAR", 3}, {kw::day, u"DAY", 2},         {kw::week, u"WEEK", 2},
    {kw::weekday, u"WEEKDAY", 1},     {kw::hour, u"HOUR", 2},       {kw::minute, u"MINUTE", 2},
    {kw::second, u"SECOND", 2},
};

}  // namespace

// Reads one argument into a copy of the term, so that its items do not mix with those of the
// surrounding expression. The token must already be the argument's first. The result is null when
// the parser is not emitting, so callers may use it only after testing for that.
SqlExpr* SqlStatementParser::argument(SqlTerm& term) {
    SqlPtr<SqlTerm> arg = term.copy();
    arg->functionArgument = true;
    parseCondition(*arg);
    if (!isEmitting()) return nullptr;
    SqlExpr* e = arg->firstExpr();
    assert(e != nullptr);
    // Every argument of every function and every value of a CASE is a value: a name path that
    // stopped short of a field (a source alias, a nested table) is refused here, in one place.
    checkValueOperand(e);
    // Keep the argument alive with the block: the term copy goes away here.
    currentBlock_->expressionList.emplace_back(e);
    return e;
}

// Every component of the argument's type has to be of an allowed kind, not just one of them: with
// {sql_numeric}, a field that holds numbers or strings raises 178. Components of sql_kind_none are
// passed over, and an empty type passes.
void SqlStatementParser::checkFits(SqlExpr* arg, std::initializer_list<int32_t> kinds) {
    for (const auto& c : arg->type) {
        if (c.kind == sql_kind_none) continue;
        if (std::find(kinds.begin(), kinds.end(), c.kind) == kinds.end()) raise(178);
    }
}

// Applies only in a block with joined sources. There the expression must belong to a source with a
// level above 0; one without any source is refused with 277 as well.
void SqlStatementParser::aggregateCheck(SqlExpr* expr) {
    if (!currentBlock_->joinedSources) return;
    if (expr == nullptr || expr->source == nullptr || expr->source->level() <= 0) raise(277);
}

// Operands are appended in call order, and the operand indexes in the result type rules count on
// that order. The node takes over the source of each operand and stops being constant as soon as
// one operand is not constant.
void SqlStatementParser::bindFunctionArgument(SqlExpr* node, SqlExpr* arg) {
    SqlExpr* value = materializeOperand(arg);
    node->operands().emplace_back(value);
    mergeSource(value, node);
    if (!value->constant) node->constant = false;
}

// The last step of every function reader. Text, operands, type and rule are filled in before this
// call, because the node goes into the term here.
void SqlStatementParser::finishFunction(SqlTerm& term, SqlExpr* node) { appendItem(term, internExpr(node, false)); }

// Reads SUM, AVG, MIN or MAX. Like the other readers here it stops on the closing parenthesis and
// leaves moving past it to the caller. Tokens are read the same way whether or not a node is being
// built.
void SqlStatementParser::parseAggregate(SqlTerm& term, int32_t kind) {
    static const char16_t* const openings[] = {u"SUM(", u"AVG(", u"MIN(", u"MAX("};
    const bool emit = isEmitting();
    SqlPtr<SqlExpr> node;
    if (emit) {
        node = newExprNode(kind);
        // The index works only while the codes from expr_sum onward follow each other in the order
        // of the openings table.
        node->setText(openings[kind - expr_sum]);
    }
    next();
    if (token() != tok_lparen) raise(131);
    next();
    SqlExpr* x = argument(term);
    if (emit && (kind == expr_sum || kind == expr_avg)) checkFits(x, {sql_numeric});
    if (token() != tok_rparen) raise(132);
    // Without emitting, the grammar has been checked by now, and both x and node are null.
    if (!emit) return;
    aggregateCheck(x);
    node->addTextPart(x);
    bindFunctionArgument(node.get(), x);
    node->appendText(u")");
    node->type = x->type;
    // Only a sum can outgrow its operand, so the other aggregates keep the operand's type as it
    // is.
    if (kind == expr_sum)
        for (auto& c : node->type) c = sum_type(c);
    node->nullable = x->nullable;
    // The type is recorded as following operand 0, the only argument bound above.
    node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::operand_type, 0, kind);
    finishFunction(term, node.get());
}

void SqlStatementParser::parseCount(SqlTerm& term) {
    const bool emit = isEmitting();
    next();
    if (token() != tok_lparen) raise(131);
    next();
    SqlPtr<SqlExpr> node;
    if (token() == tok_star) {
        if (emit) {
            // COUNT(*) has no argument to examine, so the expression pending in the term stands in
            // for it. Over joined sources a COUNT(*) with nothing pending therefore raises 277.
            aggregateCheck(term.pending.get());
            node = newExprNode(expr_count_star);
            node->setText(u"COUNT(*)");
            // The source comes from the pending expression if there is one, otherwise from the
            // default source of the FROM clause.
            node->source = term.pending ? term.pending->source : defaultSource(currentBlock_->from.root.get());
            node->type = {numeric_type(10, 0)};
            // No operand is bound here, so the flag that bindFunctionArgument would clear has to
            // be cleared by hand.
            node->constant = false;
            node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::fixed_kind, sql_numeric, 0);
        }
        next();
    } else {
        int32_t kind = expr_count;
        // ALL is what COUNT does anyway: the word is skipped and the kind stays, so COUNT(ALL x)
        // gets the text COUNT(x).
        if (token() == kw::all_) {
            next();
        } else if (token() == kw::distinct) {
            kind = expr_count_distinct;
            next();
        }
        SqlExpr* x = argument(term);
        if (emit) {
            aggregateCheck(x);
            node = newExprNode(kind);
            node->setText(kind == expr_count ? u"COUNT(" : u"COUNT(DISTINCT ");
            node->addTextPart(x);
            node->appendText(u")");
            bindFunctionArgument(node.get(), x);
            // The result has a fixed type of ten integer digits, whatever the argument's type is.
            node->type = {numeric_type(10, 0)};
            node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::fixed_kind, sql_numeric, 10);
        }
    }
    if (token() != tok_rparen) raise(132);
    if (emit) finishFunction(term, node.get());
}

void SqlStatementParser::parseFloor(SqlTerm& term) {
    const bool emit = isEmitting();
    next();
    if (token() != tok_lparen) raise(125);
    next();
    SqlExpr* x = argument(term);
    if (token() != tok_rparen) raise(132);
    if (!emit) return;
    checkFits(x, {sql_numeric});
    SqlPtr<SqlExpr> node = newExprNode(expr_floor);
    node->setText(u"FLOOR(");
    node->addTextPart(x);
    node->appendText(u")");
    bindFunctionArgument(node.get(), x);
    // The operand's type is taken over whole, scale included: FLOOR of a NUMERIC(9,2) is still
    // typed NUMERIC(9,2).
    node->type = x->type;
    node->nullable = x->nullable;
    node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::operand_type, 0, expr_floor);
    finishFunction(term, node.get());
}

// Accepts exactly three or six arguments. The arguments are gathered first and their types checked
// only after the closing parenthesis has been read.
void SqlStatementParser::parseMakeDate(SqlTerm& term) {
    const bool emit = isEmitting();
    next();
    if (token() != tok_lparen) raise(125);
    std::vector<SqlExpr*> args;
    for (int i = 0; i < 6; ++i) {
        // Steps over the opening parenthesis in the first round and over a comma in the later
        // ones.
        next();
        args.push_back(argument(term));
        // A parenthesis after the third argument ends the short form. After a comma here all six
        // are needed, since a parenthesis after the fourth or fifth is not the comma expected
        // below and raises 291.
        if (i == 2 && token() == tok_rparen) break;
        if (i == 5) {
            if (token() != tok_rparen) raise(132);
            break;
        }
        if (token() != tok_comma) raise(i < 2 || i > 2 ? 291 : 132);
    }
    if (!emit) return;
    SqlPtr<SqlExpr> node = newExprNode(expr_makedate);
    node->setText(u"MAKEDATE(");
    for (size_t i = 0; i < args.size(); ++i) {
        checkFits(args[i], {sql_numeric});
        if (i > 0) node->appendText(u",");
        node->addTextPart(args[i]);
        bindFunctionArgument(node.get(), args[i]);
        // One argument that may be null is enough to make the date nullable.
        if (args[i]->nullable) node->nullable = true;
    }
    node->appendText(u")");
    node->type = {SqlTypeComponent(sql_datetime, 0, 0, false, 0, u"", 0)};
    node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::fixed_kind, sql_datetime, 0);
    finishFunction(term, node.get());
}

// Precision is set even without a node. With one, the keyword is stored as its first operand,
// which shifts the arguments bound later by one.
void SqlStatementParser::readDatePartKeyword(SqlTerm& argTerm, SqlExpr* node, int32_t& precision) {
    const DatePart* part = nullptr;
    for (const auto& p : date_parts)
        if (p.token == token()) part = &p;
    if (part == nullptr) raise(373);
    precision = part->precision;
    if (node == nullptr) return;
    makeKeywordConstant(part->text, argTerm);
    // makeKeywordConstant leaves the constant as the last item of argTerm, and the node's operand
    // list then takes it as well.
    SqlExpr* keyword = argTerm.items.back()->expr.get();
    node->operands().emplace_back(keyword);
    node->appendText(part->text);
}

// Reads the shared start of DATEADD and DATEPART, from the name through the comma after the
// keyword. The token is then the first of the next argument, as argument() needs it. The node
// returned is null when not emitting.
SqlPtr<SqlExpr> SqlStatementParser::openDatePartCall(int32_t kind, const char16_t* name, SqlTerm& keywordTerm,
                                                     int32_t& precision) {
    next();
    if (token() != tok_lparen) raise(125);
    next();
    SqlPtr<SqlExpr> node = isEmitting() ? newExprNode(kind) : SqlPtr<SqlExpr>();
    if (node) node->setText(name);
    readDatePartKeyword(keywordTerm, node.get(), precision);
    next();
    if (token() != tok_comma) raise(291);
    next();
    return node;
}

void SqlStatementParser::parseDateAdd(SqlTerm& term) {
    const bool emit = isEmitting();
    // The keyword gets a term of its own, so its constant does not end up among the items of the
    // term being parsed.
    SqlTerm keywordTerm;
    int32_t precision = 0;
    SqlPtr<SqlExpr> node = openDatePartCall(expr_dateadd, u"DATEADD(", keywordTerm, precision);
    SqlExpr* n = argument(term);
    if (token() != tok_comma) raise(291);
    next();
    SqlExpr* date = argument(term);
    if (token() != tok_rparen) raise(132);
    if (!emit) return;
    checkFits(n, {sql_numeric});
    checkFits(date, {sql_datetime});
    node->appendText(u",");
    node->addTextPart(n);
    node->appendText(u",");
    node->addTextPart(date);
    node->appendText(u")");
    // The keyword is already operand 0, so the number becomes operand 1 and the date operand 2,
    // the index that the rule below names.
    bindFunctionArgument(node.get(), n);
    bindFunctionArgument(node.get(), date);
    node->type = date->type;
    node->nullable = date->nullable;
    node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::operand_type, 2, expr_dateadd);
    finishFunction(term, node.get());
}

// All three arguments are required: a comma must follow the first two and the closing parenthesis
// the third.
void SqlStatementParser::parseSubstring(SqlTerm& term) {
    const bool emit = isEmitting();
    next();
    if (token() != tok_lparen) raise(125);
    SqlExpr* args[3] = {};
    for (int i = 0; i < 3; ++i) {
        next();
        args[i] = argument(term);
        if (i < 2 && token() != tok_comma) raise(291);
    }
    if (token() != tok_rparen) raise(132);
    if (!emit) return;
    // Only the first argument may be a string or binary value; the start and length arguments must
    // be numeric.
    checkFits(args[0], {sql_string, sql_binary});
    checkFits(args[1], {sql_numeric});
    checkFits(args[2], {sql_numeric});
    SqlPtr<SqlExpr> node = newExprNode(expr_substring);
    node->setText(u"SUBSTRING(");
    for (size_t i = 0; i < 3; ++i) {
        if (i > 0) node->appendText(u",");
        node->addTextPart(args[i]);
    }
    node->appendText(u")");
    for (SqlExpr* a : args) bindFunctionArgument(node.get(), a);
    // The result keeps the full type of the first argument, its declared length included, whatever
    // length is asked for.
    node->type = args[0]->type;
    node->nullable = args[0]->nullable;
    node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::operand_type, 0, expr_substring);
    finishFunction(term, node.get());
}

void SqlStatementParser::parseDatePart(SqlTerm& term) {
    const bool emit = isEmitting();
    SqlTerm keywordTerm;
    int32_t precision = 0;
    SqlPtr<SqlExpr> node = openDatePartCall(expr_datepart, u"DATEPART(", keywordTerm, precision);
    SqlExpr* date = argument(term);
    if (token() != tok_rparen) raise(132);
    if (!emit) return;
    checkFits(date, {sql_datetime});
    node->appendText(u",");
    node->addTextPart(date);
    node->appendText(u")");
    bindFunctionArgument(node.get(), date);
    // The keyword decides the type: DATEPART(YEAR, d) is NUMERIC(4,0) and DATEPART(QUARTER, d) is
    // NUMERIC(1,0).
    node->type = {numeric_type(precision, 0)};
    node->nullable = date->nullable;
    node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::fixed_kind, sql_numeric, precision);
    finishFunction(term, node.get());
}

// Reads both forms of CASE. Branches are added to the node as they are read; the type is not set
// here, and finishCase runs once all of them are known. The token stays on END at return.
void SqlStatementParser::parseCase(SqlTerm& term) {
    const bool emit = isEmitting();
    SqlExpr* node = emit ? makeCase() : nullptr;
    next();
    // The simple form names its operand before the first WHEN; each WHEN then gives a value that
    // the operand is compared with (x = v), so a NULL operand matches no branch.
    const bool simple = token() != kw::when && token() != kw::else_ && token() != kw::end_;
    SqlExpr* operand = nullptr;
    if (simple) {
        SqlExpr* read = argument(term);
        if (emit) {
            checkValueOperand(read);
            // Materialized once, before the branches, because each WHEN compares against this same
            // operand.
            operand = materializeOperand(read);
            // Kept as the CASE's operand, so that the writers can write the form as it was read.
            node->operands().emplace_back(operand);
            node->appendText(u" ");
            node->addTextPart(operand);
        }
    }
    // Branches are read one after another, not nested: their number has no limit of its own.
    while (token() == kw::when) {
        next();
        // The condition gets a fresh term that takes over only the context word and schema mode,
        // not the other state of the outer term.
        SqlPtr<SqlTerm> condition(new SqlTerm);
        condition->contextWord = term.contextWord;
        condition->schemaMode = term.schemaMode;
        parseCondition(*condition);
        if (token() != kw::then) raise(363);
        next();
        SqlExpr* value = argument(term);
        if (!emit) continue;
        // A searched WHEN is a condition already, while a simple one gives only a value and first
        // has to be turned into a comparison with the operand.
        if (simple)
            addWhenBranch(node, simpleCaseWhen(operand, *condition), materializeOperand(value), condition->firstExpr());
        else addWhenBranch(node, asCondition(condition->firstExpr()), materializeOperand(value));
    }
    if (token() == kw::else_) {
        next();
        SqlExpr* value = argument(term);
        if (emit) addElseBranch(node, materializeOperand(value));
    }
    if (token() != kw::end_) raise(364);
    if (!emit) return;
    finishCase(node);
    finishFunction(term, node);
}

// The condition of one WHEN of a simple CASE: the operand equals the WHEN value.
SqlExpr* SqlStatementParser::simpleCaseWhen(SqlExpr* operand, SqlTerm& value) {
    SqlExpr* v = value.firstExpr();
    assert(operand != nullptr && v != nullptr);
    checkValueOperand(v);
    // CASE a WHEN 1 is built as a = 1, by the same routine that serves written comparisons.
    return makeBinaryExpr(tok_equal, operand, value);
}

}  // namespace korvane
