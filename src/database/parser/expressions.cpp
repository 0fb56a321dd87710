// The expression grammar of the statement parser: the condition levels (OR, AND, NOT, predicate),
// the arithmetic levels, primaries and list items, and the operator nodes with their result types.
#include <algorithm>
#include <cassert>
#include <optional>

#include "database/parser/keyword_codes.h"
#include "database/parser/statement_parser.h"
#include "schema/database_exception.h"

namespace korvane {

namespace {

// Parses expressions by recursive descent and builds typed, interned nodes. The levels run from OR
// down to a primary; operands travel in the items of a SqlTerm, and makeBinaryExpr checks a pair
// of them, derives the result type and joins their texts. A list item may have its first operand
// read before its operator is seen; that operator then goes down the levels as `pending` until its
// own level takes it. While isEmitting() is false the tokens are consumed without building
// operator nodes, so both ways of reading must stay in step.
bool is_comparison(int32_t op) { return op >= tok_less && op <= tok_greater_equal; }

// Operators that the predicate level combines, also when parseItem hands them down.
bool is_predicate_operator(int32_t op) {
    // NOT counts because `x NOT IN (...)` can arrive as two tokens; parseRightOperand then insists
    // on IN. continuesItem lists these operators again beside the arithmetic and logical ones, so
    // an addition here is needed there too.
    return is_comparison(op) || op == kw::in_ || op == kw::notin || op == kw::is_ || op == kw::isnot ||
           op == kw::not_ || op == kw::like || op == kw::refs;
}

// Length 0 marks a string or binary without a limit, and one such component is enough to make the
// whole type unlimited.
bool unlimited(const SqlType& type) {
    return std::any_of(type.begin(), type.end(), [](const SqlTypeComponent& c) {
        return (c.kind == sql_string || c.kind == sql_binary) && c.length == 0;
    });
}

struct OperatorInfo {
    int32_t kind;
    const char16_t* joiner;
    const char16_t* text;
};

// The joiner goes into the expression text, `text` into error messages. An operator without a case
// gets kind -1, which makeBinaryExpr asserts against.
OperatorInfo operator_info(int32_t op) {
    switch (op) {
        case tok_plus: return {expr_add, u"+", u"+"};
        case tok_minus: return {expr_subtract, u"-", u"-"};
        case tok_star: return {expr_multiply, u"*", u"*"};
        case tok_slash: return {expr_divide, u"/", u"/"};
        case kw::and_: return {expr_and, u" AND ", u"AND"};
        case kw::or_: return {expr_or, u" OR ", u"OR"};
        case tok_less: return {expr_less, u" < ", u"<"};
        case tok_less_equal: return {expr_less_equal, u" <= ", u"<="};
        case tok_not_equal: return {expr_not_equal, u" <> ", u"<>"};
        case tok_equal: return {expr_equal, u" = ", u"="};
        case tok_greater: return {expr_greater, u" > ", u">"};
        case tok_greater_equal: return {expr_greater_equal, u" >= ", u">="};
        case kw::in_: return {expr_in, u" IN ", u"IN"};
        case kw::notin: return {expr_not_in, u" NOT IN ", u"NOT IN"};
        case kw::is_: return {expr_is, u" IS ", u"IS"};
        case kw::isnot: return {expr_is_not, u" IS NOT ", u"IS NOT"};
        case kw::like: return {expr_like, u" LIKE ", u"LIKE"};
        case kw::refs: return {expr_refs, u" REFS ", u"REFS"};
        default: return {-1, u"", u""};
    }
}

// Keeps room for the longer integer part and the longer fraction: NUMERIC(10,2) with NUMERIC(5,4)
// has 8 integer digits and scale 4, so NUMERIC(12,4).
SqlTypeComponent numeric_combination(const SqlTypeComponent& l, const SqlTypeComponent& e) {
    const int32_t d = std::max(l.length - l.scale, e.length - e.scale);
    int32_t scale = std::max(l.scale, e.scale);
    int32_t precision = d + scale;
    // Past 38 digits the fraction gives way first, but not below the smaller scale. (35,2) with
    // (20,10) needs 43: the excess 5 is less than the spread 8, so scale 38 - 33 = 5 remains.
    // (38,2) with (20,10) needs 46: the excess 8 reaches the spread, so the result is (38,2).
    if (precision > 38) {
        const int32_t spread = std::max(l.scale, e.scale) - std::min(l.scale, e.scale);
        scale = precision - 38 < spread ? 38 - d : std::min(l.scale, e.scale);
        precision = 38;
    }
    SqlTypeComponent out;
    // A left side of sql_kind_none keeps the result at that kind, even when the right side is
    // numeric.
    out.kind = l.kind == sql_kind_none ? sql_kind_none : sql_numeric;
    out.length = precision;
    out.scale = scale;
    return out;
}

}  // namespace

// Condition levels ------------------------------------------------------------------------------

void SqlStatementParser::parseCondition(SqlTerm& term, int32_t pending) {
    // Every parenthesis, argument, CASE part and list item is read from here.
    NestingLevel level(*this);
    // `pending` is an operator whose token is already consumed and whose left operand is in
    // `term`; tok_end means that nothing has been read yet.
    parseOrChain(term, pending);
}

// Turns `a = b OR (a IS NULL AND b IS NULL)` into one expr_null_safe_equal node over a and b. Any
// other shape comes back unchanged, so callers can pass every finished OR.
SqlExpr* SqlStatementParser::foldNullSafeEquality(SqlExpr* expr) {
    if (expr->kind != expr_or || expr->operands().size() != 2) return expr;
    SqlExpr* eq = look_through(expr->operands()[0].get());
    SqlExpr* both = look_through(expr->operands()[1].get());
    if (eq->kind != expr_equal || both->kind != expr_and || eq->operands().size() != 2 || both->operands().size() != 2)
        return expr;
    SqlExpr* a = eq->operands()[0].get();
    SqlExpr* b = eq->operands()[1].get();
    if (a->constant || b->constant) return expr;
    // The operand of an IS test, or null for another kind. The right side of IS needs no check,
    // since parseRightOperand accepts nothing but NULL there.
    auto tested = [&](SqlExpr* test) -> SqlExpr* {
        test = look_through(test);
        if (test->kind != expr_is || test->operands().empty()) return nullptr;
        return test->operands()[0].get();
    };
    SqlExpr* x = tested(both->operands()[0].get());
    SqlExpr* y = tested(both->operands()[1].get());
    // The operands are compared by pointer, so the form is recognized when both mentions of a
    // column are the same node. The two tests may come in either order, but each must cover a
    // different side.
    const bool covers = (x == a && y == b) || (x == b && y == a);
    if (!covers) return expr;
    SqlPtr<SqlExpr> node = newExprNode(expr_null_safe_equal);
    // The new node takes over the text, type and source of the OR, so error messages and the
    // select list still see what was written.
    node->setText(expr->text());
    node->position = expr->position;
    node->columnIndex = expr->columnIndex;
    node->source = expr->source;
    node->type = expr->type;
    node->nullable = expr->nullable;
    node->constant = expr->constant;
    node->operands().emplace_back(a);
    node->operands().emplace_back(b);
    node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::fixed_kind, sql_boolean, 0);
    return internExpr(node.get(), false);
}

bool SqlStatementParser::parseOperatorLevel(SqlTerm& term, int32_t pending, int32_t firstOperator,
                                            int32_t secondOperator, LevelReader operand, bool keepPath) {
    // One routine serves each left-associative level. A level with a single operator, such as OR,
    // passes it twice.
    auto isOperator = [&](int32_t token) { return token == firstOperator || token == secondOperator; };
    // If the pending operator belongs to this level, its left operand is already in `term` and the
    // first operand must not be read again. For an item `a * b + c` the `*` passes through the
    // additive level and is owned by the multiplicative one; `+` is then found as the current
    // token.
    bool owned = isOperator(pending);
    int32_t op = pending;
    if (!owned) {
        // The operand is read into a term of its own that starts with the items handed down;
        // moving them out of `term` first keeps them from appearing twice when the result is moved
        // back.
        SqlPtr<SqlTerm> first = term.copy();
        first->items = term.items;
        term.items.clear();
        (this->*operand)(*first, pending);
        moveItems(*first, term);
    }
    bool combined = false;
    // Each operator chained here nests the tree built so far one level deeper.
    std::optional<NestingLevel> chained;
    // Each round folds the tree so far into the left operand: `a - b - c` becomes (a - b) - c. A
    // pending operator skips next() in the first round, because its token was consumed by
    // parseItem.
    while (owned || isOperator(token())) {
        if (chained) chained->add();
        else chained.emplace(*this);
        if (!owned) {
            op = token();
            next();
        }
        owned = false;
        // The right operand is read with tok_end, since a pending operator can apply to the first
        // left operand alone. The arithmetic levels also drop the name path, so that the right
        // side begins a path of its own.
        SqlPtr<SqlTerm> right = term.copy();
        if (!keepPath) right->pending = nullptr;
        (this->*operand)(*right, tok_end);
        if (!isEmitting()) continue;
        replaceFirstItem(term, makeBinaryExpr(op, term.firstExpr(), *right));
        combined = true;
    }
    return combined;
}

void SqlStatementParser::parseOrChain(SqlTerm& term, int32_t pending) {
    // The fold looks at the finished chain only. `a = b OR (a IS NULL AND b IS NULL) OR c` has an
    // OR as its left operand at the top and stays as it is, while the same pair in brackets is
    // folded by the parseCondition call that reads the brackets.
    const bool combined = parseOperatorLevel(term, pending, kw::or_, kw::or_, &SqlStatementParser::parseAndChain, true);
    if (!combined || !isEmitting() || term.items.empty()) return;
    SqlExpr* result = internExpr(foldNullSafeEquality(term.firstExpr()), true);
    term.items.clear();
    appendItem(term, result);
}

void SqlStatementParser::parseAndChain(SqlTerm& term, int32_t pending) {
    parseOperatorLevel(term, pending, kw::and_, kw::and_, &SqlStatementParser::parseNotLevel, true);
}

void SqlStatementParser::parseNotLevel(SqlTerm& term, int32_t pending) {
    // With a pending operator the left operand is already read, so a NOT found now belongs to the
    // right side and must not negate the whole. Without one, NOT takes a complete predicate: `NOT
    // a = b` is NOT (a = b).
    if (pending != tok_end || token() != kw::not_) {
        parsePredicate(term, pending);
        return;
    }
    next();
    // NOT NOT x recurses here without passing parseCondition, so the depth has to be counted here
    // as well.
    NestingLevel level(*this);
    SqlPtr<SqlTerm> operand = term.copy();
    parseNotLevel(*operand, tok_end);
    if (isEmitting()) appendItem(term, makeNot(operand->firstExpr()));
}

void SqlStatementParser::parsePredicate(SqlTerm& term, int32_t pending) {
    int32_t op = pending;
    const bool consumed = is_predicate_operator(pending);
    // Without a consumed operator the left side is read first, and an expression with no predicate
    // operator after it ends here. One call combines a single operator, so in `a = b = c` the
    // second `=` is left to the caller.
    if (!consumed) {
        parseAdditive(term, pending);
        op = token();
        if (!is_predicate_operator(op)) return;
    }
    parseRightOperand(term, op, consumed);
}

// The right side of a predicate operator; consumed tells that the operator token was read already
// (an operator handed down by parseItem), so the current token is the first of the right side.
void SqlStatementParser::parseRightOperand(SqlTerm& term, int32_t op, bool consumed) {
    SqlPtr<SqlTerm> right = term.copy();
    // The right side starts a name path of its own instead of continuing the left one.
    right->pending = nullptr;
    if (is_comparison(op)) {
        if (!consumed) next();
        parseAdditive(*right, tok_end);
    } else if (op == kw::in_ || op == kw::notin) {
        if (!consumed) next();
        parseInList(*right);
    } else if (op == kw::not_) {
        // After an operand NOT can only introduce IN: `x NOT LIKE y` raises 200. The operator
        // becomes kw::notin, so both spellings give the same node.
        if (!consumed) next();
        if (token() != kw::in_) raise(200);
        next();
        op = kw::notin;
        parseInList(*right);
    } else if (op == kw::is_ || op == kw::isnot) {
        // IS NOT comes either as one token or as IS followed by NOT, and both end as kw::isnot. A
        // missing NULL raises 201 after IS and 202 after IS NOT.
        if (!consumed) next();
        if (op == kw::is_ && token() == kw::not_) {
            next();
            if (token() != kw::null_) raise(202);
            op = kw::isnot;
        } else if (token() != kw::null_) {
            raise(op == kw::is_ ? 201 : 202);
        }
        if (isEmitting()) parseNullLiteral(*right);
        next();
    } else if (op == kw::like) {
        // likePatternAt starts on the token after LIKE, parseLikePattern on LIKE itself; that is
        // why next() is not called in this branch.
        if (consumed) likePatternAt(*right);
        else parseLikePattern(*right);
    } else if (op == kw::refs) {
        if (!consumed) next();
        if (token() != tok_identifier) raise(122);
        if (isEmitting()) parseTableNameOperand(*right);
        next();
    }
    if (!isEmitting() || term.items.empty()) return;
    replaceFirstItem(term, makeBinaryExpr(op, term.firstExpr(), *right));
}

void SqlStatementParser::parseInList(SqlTerm& term) {
    if (token() != tok_lparen) raise(131);
    next();
    if (token() == kw::select_) {
        // Three ways to read a subquery: without a current block it is read and dropped, in modes
        // 1 and 3 it is read once within the enclosing passes, and otherwise it gets two passes of
        // its own. Each has to stop on the closing parenthesis.
        const int32_t mode = currentBlock_ != nullptr ? currentBlock_->operandMode : 0;
        if (currentBlock_ == nullptr) {
            readSubqueryUnbuilt();
        } else if (mode == 1 || mode == 3) {
            // Read in place: the statement itself is read twice.
            if (SqlExpr* subquery = readSubqueryInPlace()) appendItem(term, subquery);
        } else {
            parseValueSubquery(term);
        }
        if (token() != tok_rparen) raise(123);
        next();
        return;
    }
    // Each value is a full condition in a fresh term, and its items are gathered in `term`, so
    // makeBinaryExpr sees `(1, 2, 3)` as three right items. An empty list fails with 198, because
    // `)` starts no primary.
    for (;;) {
        SqlPtr<SqlTerm> item(new SqlTerm);
        item->schemaMode = term.schemaMode;
        parseCondition(*item);
        if (isEmitting()) moveItems(*item, term);
        if (token() == tok_rparen) break;
        if (token() != tok_comma) raise(123);
        next();
    }
    next();
}

SqlExpr* SqlStatementParser::readSubqueryInPlace() {
    SqlStatementContext* context = enterSubqueryContext();
    // The result comes back through lastSubquery_. Clearing it first keeps an earlier subquery
    // from being returned; a null result means that none was built.
    lastSubquery_ = nullptr;
    parseQueryExpression(0);
    finishScalarSubquery(context);
    SqlExpr* subquery = lastSubquery_;
    lastSubquery_ = nullptr;
    return subquery;
}

void SqlStatementParser::readSubqueryUnbuilt() {
    // Nothing is built where no block is current (a dependent statement checked in the first pass
    // of its UPDATE): the subquery is read once, its sources looked up, into a context of its own
    // that is dropped afterwards; the building pass reads it again in place.
    SqlPtr<SqlStatementContext> scratch(new SqlStatementContext(currentContext_));
    // Runs on an exception too. Being declared after `scratch`, it is destroyed first, so
    // currentContext_ no longer points to the scratch context when that is released.
    struct Restore {
        SqlStatementParser& parser;
        SqlStatementContext* context;
        bool pass;
        ~Restore() {
            parser.currentContext_ = context;
            parser.currentBlock_ = nullptr;
            parser.secondPass_ = pass;
        }
    } restore{*this, currentContext_, secondPass_};
    currentContext_ = scratch.get();
    secondPass_ = false;
    parseQueryExpression(0);
}

void SqlStatementParser::parseValueSubquery(SqlTerm& term) {
    // The enclosing statement is read once; a recording of it (a dependent statement of a
    // statement read twice) cannot hold a second one.
    if (recording_ || replaying_)
        throw DataBaseException(db_error_internal, u"A subquery after IN cannot be read in this statement");
    SqlQueryBlock* outer = currentBlock_;
    const bool pass = secondPass_;
    // An error inside the subquery would otherwise leave the parser recording or replaying, and in
    // the wrong pass for the enclosing statement.
    struct Restore {
        SqlStatementParser& parser;
        bool pass;
        ~Restore() {
            parser.stopRecording();
            parser.secondPass_ = pass;
        }
    } restore{*this, pass};
    SqlStatementContext* context = enterSubqueryContext();
    // The first pass reads the tokens from the lexer and records them; the second reads the same
    // tokens from the recording. Recording must begin before the first parse, while SELECT is the
    // current token.
    startRecording();
    secondPass_ = false;
    parseQueryExpression(0);
    secondPass_ = true;
    // The second pass begins again at the first block of the context and the first recorded token.
    // next() comes after `replaying_` is set, so that it takes its token from the recording.
    context->nextBlock = 0;
    replayAt_ = 0;
    replaying_ = true;
    next();
    parseQueryExpression(0);
    stopRecording();
    // The outer block has to be current again before the finished subquery is attached to the
    // enclosing expression.
    currentBlock_ = outer;
    lastSubquery_ = nullptr;
    finishScalarSubquery(context);
    if (lastSubquery_ != nullptr) appendItem(term, lastSubquery_);
    lastSubquery_ = nullptr;
}

// Arithmetic levels -----------------------------------------------------------------------------

void SqlStatementParser::parseAdditive(SqlTerm& term, int32_t pending) {
    // Operands come from the multiplicative level, so `a + b * c` multiplies first.
    parseOperatorLevel(term, pending, tok_plus, tok_minus, &SqlStatementParser::parseMultiplicative, false);
}

void SqlStatementParser::parseMultiplicative(SqlTerm& term, int32_t pending) {
    parseOperatorLevel(term, pending, tok_star, tok_slash, &SqlStatementParser::parseUnaryOperand, false);
}

void SqlStatementParser::parseUnaryOperand(SqlTerm& term, int32_t) {
    // An operand handed down by parseItem is already the left side; reading another would take the
    // tokens after it.
    if (term.items.empty()) parseUnary(term);
}

void SqlStatementParser::parseUnary(SqlTerm& term) {
    if (token() == tok_lparen) {
        next();
        // Brackets go back to the top level, so a whole condition may stand where an operand is
        // expected. The nesting is counted in parseCondition.
        SqlPtr<SqlTerm> inner = term.copy();
        parseCondition(*inner);
        if (isEmitting()) replaceFirstItem(term, internExpr(makeParenthesized(inner->firstExpr()), false));
        if (token() != tok_rparen) raise(123);
        next();
        return;
    }
    if (token() == tok_minus) {
        next();
        // The sign applies to one unary operand, so `-a * b` is (-a) * b. A run of signs recurses
        // without parseCondition and is therefore counted here.
        NestingLevel level(*this);
        parseUnary(term);
        if (isEmitting()) replaceFirstItem(term, makeNegative(term.firstExpr()));
        return;
    }
    parsePrimary(term);
    if (isEmitting() && !term.items.empty()) replaceFirstItem(term, internExpr(term.firstExpr(), false));
}

void SqlStatementParser::continueCastPath(SqlTerm& term) {
    // CAST(...) "." name: the path goes on from the CAST result as from a followed reference.
    if (token() != tok_dot) return;
    next();
    if (token() != tok_identifier) raise(196);
    if (isEmitting()) {
        // The CAST result becomes the start of the path and leaves the items; otherwise the
        // finished path would be appended beside it as a second item.
        term.pending = term.firstExpr();
        term.pendingReference = true;
        term.items.clear();
    }
    parseNamePath(term);
    if (isEmitting()) appendItem(term, internExpr(term.pending.get(), false));
}

void SqlStatementParser::parsePrimary(SqlTerm& term) {
    const int32_t t = token();
    if (t == kw::avg || t == kw::count || t == kw::max || t == kw::min || t == kw::sum) {
        // Aggregates are refused in these clauses before their argument is read. With no current
        // block the clause is taken as 0, which passes.
        const int32_t clause = currentBlock_ != nullptr ? currentBlock_->clauseKind : 0;
        if (clause == 2 || clause == 3 || clause == 4 || clause == 7 || clause == 10) raise(226);
    }
    // Literals are one token, so without emitting they need no call. Aggregates, CASE and the
    // functions are called in both cases, because they have further tokens to consume.
    const bool emit = isEmitting();
    switch (t) {
        case tok_at:
            next();
            if (token() != tok_identifier) raise(401);
            if (emit) parseParameterRef(term);
            break;
        case tok_number:
            if (emit) parseNumberLiteral(term);
            break;
        case tok_string:
            if (emit) parseStringLiteral(term);
            break;
        case tok_binary:
            if (emit) parseBinaryLiteral(term);
            break;
        case tok_datetime:
            if (emit) parseDateTimeLiteral(term);
            break;
        case tok_reference:
            if (emit) parseReferenceLiteral(term);
            break;
        case kw::true_:
        case kw::false_:
            if (emit) parseBooleanLiteral(t == kw::true_, term);
            break;
        case kw::null_:
            if (emit) parseNullLiteral(term);
            break;
        case kw::undefined:
            if (emit) parseUndefinedLiteral(term);
            break;
        case kw::avg: parseAggregate(term, expr_avg); break;
        case kw::sum: parseAggregate(term, expr_sum); break;
        case kw::min: parseAggregate(term, expr_min); break;
        case kw::max: parseAggregate(term, expr_max); break;
        case kw::count: parseCount(term); break;
        case kw::case_: parseCase(term); break;
        case kw::floor: parseFloor(term); break;
        case kw::makedate: parseMakeDate(term); break;
        case kw::dateadd: parseDateAdd(term); break;
        case kw::substring: parseSubstring(term); break;
        case kw::datepart: parseDatePart(term); break;
        case kw::cast:
            parseCast(term);
            next();
            continueCastPath(term);
            return;
        case tok_identifier:
            parseNamePath(term);
            if (emit && term.pending) appendItem(term, internExpr(term.pending.get(), false));
            return;
        default: raise(198);
    }
    // The readers above stop on their last token, and this step passes it. CAST and name paths
    // return earlier, since they have already moved past their end.
    next();
}

void SqlStatementParser::parseItem(SqlTerm& term) {
    const int32_t t = token();
    switch (t) {
        case tok_lparen:
        case tok_minus:
        case tok_at:
        case kw::avg:
        case kw::case_:
        case kw::count:
        case kw::dateadd:
        case kw::datepart:
        case kw::false_:
        case kw::floor:
        case kw::makedate:
        case kw::max:
        case kw::min:
        case kw::not_:
        case kw::null_:
        case kw::substring:
        case kw::sum:
        case kw::true_:
        case kw::undefined:
        case tok_number:
        case tok_string:
        case tok_binary:
        case tok_datetime:
        case tok_reference: parseCondition(term); break;
        // CAST and names are read on their own instead of through parseCondition, so an operator
        // after them is still unread and is picked up below.
        case kw::cast:
            parseCast(term);
            next();
            continueCastPath(term);
            break;
        case tok_identifier: parseItemPath(term); break;
        case kw::consttable: parseConstTable(term); break;
        case kw::identity:
            if (isEmitting()) addIdentityItem(term);
            next();
            break;
        default: raise(198);
    }
    // For `a + 1` the path reader has taken `a`; `+` is consumed here and handed down as pending
    // with `a` as the first item. The items of `rest` then replace those of `term`, because they
    // already contain `a`.
    const int32_t op = token();
    if (!continuesItem(op)) return;
    next();
    SqlPtr<SqlTerm> rest = term.copy();
    if (isEmitting() && !term.items.empty()) rest->items.push_back(term.items.front());
    parseCondition(*rest, op);
    term.items = rest->items;
}

bool SqlStatementParser::continuesItem(int32_t op) {
    return op == tok_star || op == tok_plus || op == tok_minus || op == tok_slash || is_comparison(op) ||
           op == kw::and_ || op == kw::in_ || op == kw::is_ || op == kw::isnot || op == kw::like || op == kw::not_ ||
           op == kw::notin || op == kw::or_ || op == kw::refs;
}

// Operator nodes --------------------------------------------------------------------------------

SqlExpr* SqlStatementParser::makeBinaryExpr(int32_t op, SqlExpr* left, SqlTerm& right) {
    // IN and LIKE may have several right items; the checks and the text below use the first, while
    // the operands take them all.
    SqlExpr* e = right.firstExpr();
    assert(left != nullptr && e != nullptr);
    const OperatorInfo info = operator_info(op);
    assert(info.kind >= 0);
    const core::wstring opText = info.text;
    // Both sides must be single values of the same kind; sql_kind_none fits any other kind.
    auto single_kinds = [&](const char16_t* text) {
        if (left->type.size() != 1 || e->type.size() != 1) raise(272, text);
        const int32_t kl = left->type.front().kind;
        const int32_t ke = e->type.front().kind;
        if (kl != ke && kl != sql_kind_none && ke != sql_kind_none) raise(156, text);
    };
    // Addition is left out because it also joins strings and binaries, and so has its own type
    // check.
    const bool arithmetic = info.kind == expr_subtract || info.kind == expr_multiply || info.kind == expr_divide;
    // Operands of every operator are values, as function arguments are: a name path that stopped
    // short of a field would compare nothing and answer no rows (REFS included), or have no type
    // for an arithmetic or logical operator to name.
    checkValueOperand(left);
    for (auto& item : right.items) checkValueOperand(item->expr.get());
    if (info.kind == expr_add) {
        single_kinds(u"+");
        const SqlTypeComponent& l = left->type.front();
        const SqlTypeComponent& r = e->type.front();
        // Checking the kind of the left side is enough, as single_kinds has compared it with the
        // right. Joining needs a limit on both sides, because the result length is their sum.
        const bool ok = l.kind == sql_kind_none || l.kind == sql_numeric ||
                        ((l.kind == sql_string || l.kind == sql_binary) && l.length != 0 && r.length != 0);
        if (!ok) raise(157, u"+", u"NUMERIC, STRING, BINARY");
    } else if (arithmetic) {
        single_kinds(info.text);
        const int32_t kl = left->type.front().kind;
        const int32_t ke = e->type.front().kind;
        if ((kl != sql_kind_none && kl != sql_numeric) || (ke != sql_kind_none && ke != sql_numeric))
            raise(157, opText, u"NUMERIC");
    } else if (info.kind == expr_and || info.kind == expr_or) {
        single_kinds(info.text);
        const int32_t kl = left->type.front().kind;
        const int32_t ke = e->type.front().kind;
        if ((kl != sql_kind_none && kl != sql_boolean) || (ke != sql_kind_none && ke != sql_boolean))
            raise(157, opText, u"BOOLEAN");
    } else if ((info.kind >= expr_greater && info.kind <= expr_not_in) && info.kind != expr_null_safe_equal) {
        // Values without a length limit cannot be compared or searched in a list. The range test
        // relies on the order of the expression kinds, with the comparisons, IN and NOT IN next to
        // each other.
        if (unlimited(left->type)) raise(384, left->text());
        if (unlimited(e->type)) raise(384, e->text());
    }

    SqlPtr<SqlExpr> node = newExprNode(info.kind);
    node->addTextPart(left);
    node->appendText(info.joiner);
    const SqlTypeComponent boolean(sql_boolean, 0, 0, false, 0, u"", 0);
    if (info.kind == expr_add) {
        const SqlTypeComponent& l = left->type.front();
        const SqlTypeComponent& r = e->type.front();
        if (l.kind == sql_numeric || (l.kind == sql_kind_none && r.kind == sql_numeric)) {
            node->type = {numeric_combination(l, r)};
        } else if (l.kind == sql_string || l.kind == sql_binary) {
            // STRING(10) + STRING(5) gives STRING(15); whether the result is varying follows the
            // right operand.
            SqlTypeComponent c = l;
            c.length = l.length + r.length;
            c.varying = r.varying;
            node->type = {c};
        } else {
            node->type = {SqlTypeComponent()};
        }
    } else if (arithmetic) {
        node->type = {numeric_combination(left->type.front(), e->type.front())};
    } else if (info.kind == expr_and || info.kind == expr_or) {
        node->type = left->type;
    } else {
        node->type = {boolean};
    }

    mergeSource(left, node.get());
    mergeSource(e, node.get());

    // A row version is compared as BINARY(8). The type is changed on a clone, since an interned
    // node may be shared by other expressions that still need the original type.
    auto as_binary8 = [&](SqlExpr* x) -> SqlExpr* {
        if (x->type.size() != 1 || x->type.front().kind != sql_rowversion) return x;
        SqlPtr<SqlExpr> copy = x->clone();
        copy->type = {SqlTypeComponent(sql_binary, 8, 0, false, 0, u"", 0)};
        return internExpr(copy.get(), false);
    };
    const bool compares = (info.kind >= expr_greater && info.kind <= expr_not_equal) || info.kind == expr_is ||
                          info.kind == expr_is_not || info.kind == expr_like || info.kind == expr_refs;
    if (compares || info.kind == expr_in || info.kind == expr_not_in) {
        left = as_binary8(left);
        if (compares) {
            e = as_binary8(e);
        } else {
            // Every list item is converted, and `e` is fetched again because the first item may
            // have been replaced by its clone.
            for (auto& item : right.items) item->expr = as_binary8(item->expr.get());
            e = right.firstExpr();
        }
    }

    const bool logical = info.kind == expr_and || info.kind == expr_or;
    auto add = [&](SqlExpr* operand) {
        // Operands of AND and OR stay conditions; every other operand is a value.
        if (!logical) operand = materializeOperand(operand);
        node->operands().emplace_back(operand);
        // One nullable operand makes the result nullable, and one that is not constant makes it
        // not constant.
        if (operand->nullable) node->nullable = true;
        if (!operand->constant) node->constant = false;
    };
    if (info.kind == expr_and || info.kind == expr_or) {
        add(asCondition(left));
        add(asCondition(e));
    } else if (info.kind == expr_in || info.kind == expr_not_in || info.kind == expr_like) {
        add(left);
        for (auto& item : right.items) add(item->expr.get());
    } else if (info.kind == expr_multiply || info.kind == expr_divide) {
        const SqlTypeComponent& l = left->type.front();
        // Raises the left scale until both scales add up to at least 8. For NUMERIC(10,2) *
        // NUMERIC(5,1), k is 5 and the left side is cast to NUMERIC(15,7). The length is capped at
        // 38.
        const int32_t k = 8 - l.scale - e->type.front().scale;
        SqlExpr* raised = left;
        if (k > 0) {
            SqlTypeComponent target = l;
            target.length = std::min(l.length + k, 38);
            target.scale = l.scale + k;
            raised = makeCast(left, {target}, false, false);
        }
        add(raised);
        add(e);
    } else {
        add(left);
        add(e);
    }
    node->addTextPart(e);
    if (info.kind <= expr_divide || info.kind == expr_and || info.kind == expr_or)
        node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::operand_type, 0, info.kind);
    else node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::fixed_kind, sql_boolean, 0);

    if (info.kind == expr_multiply || info.kind == expr_divide) {
        const SqlTypeComponent& l = left->type.front();
        const SqlTypeComponent& r = e->type.front();
        // The result is cast to a fixed type with at least 10 decimals where they fit.
        // NUMERIC(10,2) * NUMERIC(5,1) needs 8 + 4 = 12 integer digits, so NUMERIC(22,10).
        // Division adds the divisor's scale instead, since dividing by 0.1 gains a digit: 8 + 1 =
        // 9, so NUMERIC(19,10).
        int32_t scale = std::max(node->type.front().scale, 10);
        int32_t digits = (l.length - l.scale) + (info.kind == expr_multiply ? r.length - r.scale : r.scale);
        // Above 28 integer digits the result settles at NUMERIC(38,10), which keeps ten decimals
        // at the cost of integer digits.
        if (digits > 28) {
            digits = 28;
            scale = 10;
        }
        // The widest number the engine holds has 38 digits: a scale that would pass them gives way
        // to the integer digits (a literal of 19 decimals over one of 37 keeps 18).
        scale = std::min(scale, 38 - digits);
        SqlTypeComponent target = l;
        target.length = digits + scale;
        target.scale = scale;
        // Callers receive the cast, not the multiplication or division node inside it.
        SqlExpr* product = internExpr(node.get(), false);
        return makeCast(product, {target}, false, false);
    }
    return internExpr(node.get(), false);
}

// The type stays that of the operand. Unlike the binary operators, the sign refuses an operand of
// sql_kind_none with 157.
SqlExpr* SqlStatementParser::makeNegative(SqlExpr* operand) {
    checkValueOperand(operand);
    if (operand->type.size() != 1) raise(272, u"-");
    if (operand->type.front().kind != sql_numeric) raise(157, u"-", u"NUMERIC");
    SqlPtr<SqlExpr> node = newExprNode(expr_negate);
    node->source = operand->source;
    node->operands().emplace_back(materializeOperand(operand));
    node->setText(u"-");
    node->addTextPart(operand);
    node->type = operand->type;
    node->operandList->rule = new SqlResultTypeRule(SqlResultTypeRule::operand_type, 0, expr_negate);
    node->nullable = operand->nullable;
    node->constant = operand->constant;
    return internExpr(node.get(), false);
}

// Gives AND and OR conditions on both sides: a plain boolean value `flag` becomes `flag = TRUE`,
// while comparisons and other conditions are returned unchanged. The kind is tested on what
// look_through finds, but `expr` itself is wrapped, so its written form is kept. The equality made
// here is not logical, so makeBinaryExpr does not call back into this method.
SqlExpr* SqlStatementParser::asCondition(SqlExpr* expr) {
    SqlExpr* inner = look_through(expr);
    if (inner == nullptr || is_condition_kind(inner->kind) || inner->kind > expr_like) return expr;
    SqlTerm trueTerm;
    parseBooleanLiteral(true, trueTerm);
    return makeBinaryExpr(tok_equal, expr, trueTerm);
}

}  // namespace korvane
