// The engine SQL translator: chains of + - * / with the casts between their steps, written flat
// as one call of the exact functions, one "||" run or one lx_concat (see sql_translator_writer.h).
#include <cassert>

#include "platform/engine/sql_translator_writer.h"
#include "platform/engine/sql_value_codec.h"

namespace lodrix::sql_translation {

// A chain computed from the left as calls of `function`: f(t0, ..., t99), then f(that, t100, ...),
// so that the order of the steps stays that of the chain. `steps` (when not empty) holds for each
// term after the first its operator and the casts after it ("*(19,10)"); each call is given the
// steps of its own terms as its first argument.
std::string chained_call(std::string_view function, const std::vector<std::string>& steps,
                         const std::vector<std::string>& terms) {
    assert(terms.size() >= 2 && (steps.empty() || steps.size() + 1 == terms.size()));
    std::string out;
    for (size_t from = 0; from < terms.size();) {
        const size_t to = std::min(terms.size(), from + (from == 0 ? chain_group : chain_group - 1));
        std::string call = std::string(function) + "(";
        if (!steps.empty()) {
            call += "'";
            for (size_t i = std::max<size_t>(from, 1); i < to; ++i) call += steps[i - 1];
            call += "', ";
        }
        if (from != 0) call += out + ", ";
        out = call + joined_terms(terms, from, to, ", ") + ")";
        from = to;
    }
    return out;
}

// The exact function of a chain of numbers: one operator's own, lx_arith for mixed operators or
// casts between the steps.
std::string numbers_call(const std::vector<std::string>& steps, const std::vector<std::string>& terms) {
    const std::string& first = steps.front();
    bool oneOperator = first.size() == 1;
    for (const std::string& step : steps) oneOperator = oneOperator && step == first;
    if (!oneOperator) return chained_call("lx_arith", steps, terms);
    const char* function = first[0] == '+'   ? "lx_add"
                           : first[0] == '-' ? "lx_sub"
                           : first[0] == '*' ? "lx_mul"
                                             : "lx_div";
    return chained_call(function, {}, terms);
}

SqlType Writer::numericResult(const SqlType& a, const SqlType& b, char op) {
    int sa = a.kind == SqlTypeKind::Numeric ? a.scale : 0;
    int sb = b.kind == SqlTypeKind::Numeric ? b.scale : 0;
    int s = 0;
    switch (op) {
        case '+':
        case '-': s = std::max(sa, sb); break;
        case '*': s = std::min(sa + sb, SqlDecimal::max_digits); break;
        default: s = std::max({sa, sb, SqlDecimal::min_quotient_scale});
    }
    return SqlType::numeric(SqlDecimal::max_digits, s);
}

bool Writer::isArithmetic(const SqlExpr& e) {
    return e.kind == SqlExprKind::Binary2 && e.text.size() == 1 &&
           (e.text[0] == u'+' || e.text[0] == u'-' || e.text[0] == u'*' || e.text[0] == u'/');
}

bool Writer::isNumericCast(const SqlExpr& e) {
    return e.kind == SqlExprKind::Cast && e.castType.kind == SqlTypeKind::Numeric &&
           e.args[0]->kind != SqlExprKind::Null;
}

// The steps of a chain of arithmetic ending in `top`, the innermost first: the operators
// along the left side and the casts to NUMERIC between them, as a product is written
// (CAST(CAST(a * b AS NUMERIC(p, s)) * c AS …)). Casts below the first operator belong to the
// first term. Empty when `top` is a cast of no arithmetic.
std::vector<const SqlExpr*> Writer::chainSteps(const SqlExpr& top) {
    auto nodes = leftChain(top, [](const SqlExpr& x) { return isArithmetic(x) || isNumericCast(x); });
    size_t firstOperator = 0;
    while (firstOperator < nodes.size() && !isArithmetic(*nodes[firstOperator])) ++firstOperator;
    nodes.erase(nodes.begin(), nodes.begin() + long(firstOperator));
    return nodes;
}

// A chain of + - * / (with the casts between its steps) along the left side: each step typed
// and checked as a pair of operands or a cast is, the steps written flat (one call of the
// exact functions for the numbers, which rounds at each cast as the cast does).
Tx Writer::arithmetic(const SqlExpr& e, const Scope& scope, const SqlType* hint) {
    return arithmeticChain(chainSteps(e), scope, hint);
}

Tx Writer::arithmeticChain(const std::vector<const SqlExpr*>& nodes, const Scope& scope, const SqlType* hint) {
    // The type each node was asked for: a cast's own for its operand, else the node's above.
    std::vector<const SqlType*> asked(nodes.size(), hint);
    for (size_t i = nodes.size() - 1; i-- > 0;) {
        asked[i] = nodes[i + 1]->kind == SqlExprKind::Cast ? &nodes[i + 1]->castType : asked[i + 1];
    }
    auto [acc, next] = operands(*nodes.front()->args[0], *nodes.front()->args[1], scope, asked.front());
    OpenChain chain;
    acc = arithmeticStep(*nodes.front(), std::move(acc), next, chain);
    for (size_t i = 1; i < nodes.size(); ++i) {
        const SqlExpr& node = *nodes[i];
        if (node.kind == SqlExprKind::Cast) {
            acc = castStep(node, std::move(acc), chain);
            continue;
        }
        next = expr(*node.args[1], scope, acc.type.kind == SqlTypeKind::Unknown ? asked[i] : &acc.type);
        acc = arithmeticStep(node, std::move(acc), next, chain);
    }
    closeChain(acc, chain);
    return acc;
}

// A cast to NUMERIC(p, s) of the value so far: folded for a constant, one more step of an open
// chain of numbers, or lx_cast_numeric around what came before.
Tx Writer::castStep(const SqlExpr& node, Tx a, OpenChain& chain) {
    const SqlType& to = node.castType;
    Tx t;
    t.type = to;
    if (a.constant) {
        try {
            t.constant = a.constant->fitted(to.length, to.scale);
        } catch (const SqlDecimalError& err) {
            semantic(utf8(err.text()), node.offset);
        }
        t.intCells = plainInteger(t);
        t.sql = t.intCells ? asInteger(t) : numeric_sql_literal(*t.constant);
        t.atomic = !(t.intCells && t.constant->isNegative());
        return t;
    }
    const std::string precision = std::to_string(to.length), scale = std::to_string(to.scale);
    if (chain.kind == OpenChain::Kind::Numbers) {
        chain.steps.back() += "(" + precision + "," + scale + ")";
        return t;
    }
    closeChain(a, chain);
    t.sql = "lx_cast_numeric(" + a.sql + ", " + precision + ", " + scale + ")";
    return t;
}

// Writes the open chain into t.sql.
void Writer::closeChain(Tx& t, OpenChain& chain) {
    switch (chain.kind) {
        case OpenChain::Kind::None: return;
        case OpenChain::Kind::Text: t.sql = joined_chain(chain.terms, " || "); break;
        case OpenChain::Kind::Bytes: t.sql = chained_call("lx_concat", {}, chain.terms); break;
        case OpenChain::Kind::Numbers: t.sql = numbers_call(chain.steps, chain.terms); break;
    }
    chain = OpenChain();
}

// The step `node` with the value so far (a) and the next term (b), which the open chain takes
// when it is of its kind.
Tx Writer::arithmeticStep(const SqlExpr& node, Tx a, const Tx& b, OpenChain& chain) {
    using Kind = OpenChain::Kind;
    const char op = char(node.text[0]);
    SqlTypeKind ka = a.type.kind, kb = b.type.kind;
    auto both = [&](SqlTypeKind k) {
        return (ka == k || ka == SqlTypeKind::Unknown) && (kb == k || kb == SqlTypeKind::Unknown) &&
               (ka == k || kb == k);
    };
    // Continues the open chain of `kind` with b, or closes it and opens one with a and b.
    auto extend = [&](Kind kind, std::string term) {
        if (chain.kind != kind) {
            closeChain(a, chain);
            chain.kind = kind;
            chain.terms.push_back(kind == Kind::Text ? paren(a) : a.sql);
        }
        chain.terms.push_back(std::move(term));
        if (kind == Kind::Numbers) chain.steps.push_back(std::string(1, op));
    };
    Tx t;
    if (op == '+' && both(SqlTypeKind::String)) {
        extend(Kind::Text, paren(b));
        t.type = SqlType::string(0, true);
        t.type.nocase = a.type.nocase || b.type.nocase;
        t.atomic = false;
        return t;
    }
    if (op == '+' && (both(SqlTypeKind::Binary) || (ka == SqlTypeKind::Binary && kb == SqlTypeKind::RowVersion))) {
        // Bytes joined as bytes: SQLite's || would turn them into text.
        extend(Kind::Bytes, b.sql);
        t.type = SqlType::binary(a.type.length && b.type.length ? a.type.length + b.type.length : 0, true);
        return t;
    }
    bool numericOk = (ka == SqlTypeKind::Numeric || ka == SqlTypeKind::Unknown) &&
                     (kb == SqlTypeKind::Numeric || kb == SqlTypeKind::Unknown);
    if (!numericOk) {
        semantic(std::string("operator ") + op + " of " + kindName(ka) + " and " + kindName(kb), node.offset);
    }
    t.type = numericResult(a.type, b.type, op);
    if (a.constant && b.constant) {
        // Constant arithmetic is folded exactly here.
        assert(chain.kind == Kind::None);
        try {
            SqlDecimal r = op == '+'   ? *a.constant + *b.constant
                           : op == '-' ? *a.constant - *b.constant
                           : op == '*' ? *a.constant * *b.constant
                                       : *a.constant / *b.constant;
            t.constant = r;
            t.intCells = plainInteger(t);
            t.sql = t.intCells ? std::to_string(r.toInt64()) : numeric_sql_literal(r);
            t.atomic = !(t.intCells && r.isNegative());
            return t;
        } catch (const SqlDecimalError& err) {
            semantic(utf8(err.text()), node.offset);
        }
    }
    extend(Kind::Numbers, b.sql);
    return t;
}

}  // namespace lodrix::sql_translation
