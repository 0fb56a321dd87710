// Translation of the engine's physical SQL into SQLite statements (see sql_translator.h).
//
// Every expression is translated together with its engine type, so that each operator can pick the
// SQLite form that keeps the engine's meaning: NUMERIC values travel in their encoded form
// (sql_value_codec.h) and meet only the executor's exact functions (lx_add, lx_sum, …); strings of
// NOCASE columns compare under the engine's collation; LOGICAL literals become 0/1. SQLite's own
// arithmetic is never given a NUMERIC value.
#include "platform/engine/sql_translator.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <optional>

#include "platform/core/stack_room.h"
#include "platform/engine/sql_decimal.h"
#include "platform/engine/sql_error.h"
#include "platform/engine/sql_value_codec.h"

namespace lodrix {

namespace {

using core::wstring;
using core::wstring_view;

std::string utf8(wstring_view s) {
    return core::to_utf8(s);
}

std::string quote(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out.push_back(c);
        if (c == '"') out.push_back('"');
    }
    out.push_back('"');
    return out;
}
std::string quote(wstring_view name) {
    return quote(utf8(name));
}

std::string stringLiteral(wstring_view text) {
    std::string s = utf8(text);
    std::string out = "'";
    for (char c : s) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    out.push_back('\'');
    return out;
}

[[noreturn]] void semantic(const std::string& what, size_t offset) {
    throw SqlError(SqlError::Kind::Semantic, what + " at offset " + std::to_string(offset));
}
[[noreturn]] void unsupported(const std::string& what, size_t offset) {
    throw SqlError(SqlError::Kind::Unsupported,
                   "unsupported construct: " + what + " at offset " + std::to_string(offset));
}

const char* kindName(SqlTypeKind k) {
    switch (k) {
        case SqlTypeKind::Unknown:
            return "an untyped value";
        case SqlTypeKind::Logical:
            return "LOGICAL";
        case SqlTypeKind::Numeric:
            return "NUMERIC";
        case SqlTypeKind::DateTime:
            return "DATETIME";
        case SqlTypeKind::String:
            return "a string";
        case SqlTypeKind::Binary:
            return "a binary value";
        case SqlTypeKind::RowVersion:
            return "ROWVERSION";
    }
    return "?";
}

// One translated expression.
struct Tx {
    std::string sql;
    SqlType type;
    bool intCells = false;  // NUMERIC held as a plain SQLite integer (COUNT, DATEPART, IDENTITY)
    bool atomic = true;     // needs no parentheses as an operand
    std::optional<SqlDecimal> constant;  // a NUMERIC literal's value
    bool nullLiteral = false;
    bool aggregate = false;
    std::optional<wstring> text;  // a string literal's characters
    bool indexed = false;         // a column that an index holds
};

struct Source {
    wstring alias;
    std::vector<SqlResultColumn> columns;
    std::string rowId;  // empty for derived tables
};

struct Scope {
    std::vector<Source> sources;
    const Scope* parent = nullptr;
};

struct SelectOut {
    std::string sql;
    std::vector<SqlResultColumn> columns;
};

bool isLiteral(const SqlExpr& e) {
    switch (e.kind) {
        case SqlExprKind::Number:
        case SqlExprKind::String:
        case SqlExprKind::Binary:
        case SqlExprKind::Timestamp:
        case SqlExprKind::Null:
        case SqlExprKind::True:
        case SqlExprKind::False:
        case SqlExprKind::Parameter:
            return true;
        case SqlExprKind::Cast:
            return e.args[0]->kind == SqlExprKind::Null;
        default:
            return false;
    }
}

std::string paren(const Tx& t) {
    return t.atomic ? t.sql : "(" + t.sql + ")";
}

// Terms of a chain in one call or one bracket: SQLite takes at most 127 arguments in a call and
// builds an expression no more than 1,000 levels high (each term of a run of an operator is a
// level), so longer chains are written in groups of this many terms.
constexpr size_t chain_group = 100;

std::string joined_terms(const std::vector<std::string>& terms, size_t from, size_t to,
                         std::string_view separator) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
        if (i != from) out += separator;
        out += terms[i];
    }
    return out;
}

// A chain of an associative operator (AND, OR, ||): its terms joined flat, in bracketed groups of
// at most chain_group terms when there are more (with groups of two, a OR b OR c OR d would be
// written (a OR b) OR (c OR d)).
std::string joined_chain(std::vector<std::string> terms, std::string_view separator) {
    while (terms.size() > chain_group) {
        std::vector<std::string> groups;
        for (size_t i = 0; i < terms.size(); i += chain_group) {
            const size_t end = std::min(terms.size(), i + chain_group);
            groups.push_back(end - i == 1 ? std::move(terms[i])
                                          : "(" + joined_terms(terms, i, end, separator) + ")");
        }
        terms = std::move(groups);
    }
    return joined_terms(terms, 0, terms.size(), separator);
}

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

// The collation under which values of a type compare and order as the engine's do: numbers by
// value, strings without regard to case (NOCASE ones in the locale's order). Empty: bytes.
std::string collationOf(const SqlType& type, bool intCells) {
    if (type.kind == SqlTypeKind::Numeric && !intCells) {
        return std::string(" COLLATE ") + sql_numeric_collation;
    }
    if (type.kind == SqlTypeKind::String) {
        return type.nocase ? " COLLATE LX_NOCASE" : " COLLATE LX_FOLD";
    }
    return {};
}

std::string columnSql(const SqlResultColumn& c) {
    return c.sqlName.empty() ? quote(c.name) : c.sqlName;
}

class Writer {
  public:
    Writer(const SqlCatalog& catalog, bool bindBinaryLiterals)
        : catalog_(catalog), bindBinaryLiterals_(bindBinaryLiterals) {}

    SqlTranslation statement(const SqlStatement& st) {
        SqlTranslation out;
        out.parameterCount = st.parameterCount;
        parameterCount_ = st.parameterCount;
        translateStatement(st, out);
        out.boundLiterals = std::move(boundLiterals_);
        out.literalDigitsUsed = literalDigitsUsed_;
        return out;
    }

  private:
    void translateStatement(const SqlStatement& st, SqlTranslation& out) {
        switch (st.kind) {
            case SqlStatementKind::Select:
                selectStatement(*st.select, out);
                break;
            case SqlStatementKind::Insert:
                insert(st, out);
                break;
            case SqlStatementKind::Update:
                update(st, out);
                break;
            case SqlStatementKind::Delete:
                remove(st, out);
                break;
            case SqlStatementKind::DropTable:
                if (!is_temp_table_name(st.table)) {
                    unsupported("DROP TABLE of a permanent table (the engine drops tables itself)",
                                0);
                }
                out.kind = SqlTranslation::Kind::DropTable;
                out.intoTable = st.table;
                break;
        }
    }

    // ---- tables ----
    struct TableFound {
        std::string sqlName;
        std::vector<SqlResultColumn> columns;
        std::string rowId;
        bool temporary = false;
    };

    TableFound findTable(wstring_view name, size_t offset) {
        auto info = catalog_.table(name);
        if (!info) {
            semantic(std::string(is_temp_table_name(name) ? "no temporary table " : "no table ") +
                         utf8(name),
                     offset);
        }
        bool known = false;
        for (const auto& t : tables_) known = known || sql_names_equal(t, name);
        if (!known) tables_.emplace_back(name);
        TableFound t;
        t.sqlName = info->sqlName;
        t.rowId = info->rowIdColumn;
        t.temporary = info->temporary;
        for (const auto& c : info->columns) {
            SqlResultColumn col;
            col.name = c.name;
            col.type = c.type;
            col.sqlName = c.sqlName;
            col.nullable = c.nullable;
            col.indexed = c.indexed;
            t.columns.push_back(col);
        }
        return t;
    }

    // ---- names ----
    const SqlResultColumn* findIn(const Source& s, wstring_view column) const {
        for (const auto& c : s.columns) {
            if (sql_names_equal(c.name, column)) return &c;
        }
        return nullptr;
    }

    Tx column(const SqlExpr& e, const Scope& scope) {
        for (const Scope* sc = &scope; sc; sc = sc->parent) {
            const Source* found = nullptr;
            const SqlResultColumn* col = nullptr;
            for (const auto& s : sc->sources) {
                if (!e.qualifier.empty() && !sql_names_equal(s.alias, e.qualifier)) continue;
                const SqlResultColumn* c = findIn(s, e.text);
                if (!c) {
                    if (!e.qualifier.empty()) {
                        semantic("no column " + utf8(e.text) + " in " + utf8(e.qualifier),
                                 e.offset);
                    }
                    continue;
                }
                if (found) semantic("ambiguous column name " + utf8(e.text), e.offset);
                found = &s;
                col = c;
            }
            if (!found) continue;
            Tx t;
            t.sql = quote(found->alias) + "." + columnSql(*col);
            t.type = col->type;
            t.intCells = col->integerCells;
            t.indexed = col->indexed;
            return t;
        }
        if (!e.qualifier.empty()) {
            semantic("no table or alias " + utf8(e.qualifier) + " for column " + utf8(e.text),
                     e.offset);
        }
        semantic("no column " + utf8(e.text), e.offset);
    }

    // ---- numeric forms ----
    static std::string encoded(const Tx& t) {
        if (t.constant) return numeric_sql_literal(*t.constant);
        if (t.intCells) return "lx_num(" + t.sql + ")";
        return t.sql;
    }
    static std::string asInteger(const Tx& t) {
        // A constant with zero decimals (CAST(0 AS NUMERIC(15,2)) keeps scale 2) is an integer.
        if (t.constant && t.constant->isInteger() && t.constant->fitsInt64()) {
            return std::to_string(t.constant->toInt64());
        }
        if (t.intCells) return t.sql;
        return "lx_int(" + t.sql + ")";
    }
    static bool plainInteger(const Tx& t) {
        if (t.constant) return t.constant->isInteger() && t.constant->fitsInt64();
        return t.intCells;
    }

    // ---- literals ----
    Tx number(const SqlExpr& e, const SqlType* hint) {
        auto d = SqlDecimal::parse(utf8(e.text));
        if (!d) semantic("number out of range: " + utf8(e.text), e.offset);
        Tx t;
        if (hint && hint->kind == SqlTypeKind::Logical) {
            t.sql = d->isZero() ? "0" : "1";
            t.type = *hint;
            return t;
        }
        t.constant = *d;
        t.type = SqlType::numeric(38, d->scale());
        t.sql = plainInteger(t) ? std::to_string(d->toInt64()) : numeric_sql_literal(*d);
        t.intCells = plainInteger(t);
        return t;
    }

    Tx binaryLiteral(const SqlExpr& e, const SqlType* hint) {
        if (e.text.size() % 2) semantic("binary literal with an odd number of digits", e.offset);
        Tx t;
        if (hint && hint->kind == SqlTypeKind::Logical) {
            // 0x00 and 0x01 are the LOGICAL literals of the other dialect; they mean FALSE/TRUE.
            literalDigitsUsed_ = true;
            bool any = false;
            for (char16_t c : e.text) any = any || c != u'0';
            t.sql = any ? "1" : "0";
            t.type = *hint;
            return t;
        }
        t.type = SqlType::binary(int(e.text.size() / 2), false);
        if (bindBinaryLiterals_ && !e.text.empty()) {
            // One parameter per literal of the text, also where the literal is written twice.
            size_t slot = 0;
            while (slot < boundLiterals_.size() && boundLiterals_[slot] != e.offset) ++slot;
            if (slot == boundLiterals_.size()) boundLiterals_.push_back(e.offset);
            t.sql = "?" + std::to_string(parameterCount_ + int(slot) + 1);
            return t;
        }
        t.sql = "X'" + utf8(e.text) + "'";
        return t;
    }

    Tx literal(const SqlExpr& e, const SqlType* hint) {
        Tx t;
        switch (e.kind) {
            case SqlExprKind::Number:
                return number(e, hint);
            case SqlExprKind::Binary:
                return binaryLiteral(e, hint);
            case SqlExprKind::String:
                if (e.text.find(u'\0') != wstring::npos) throw SqlError(SqlError::Kind::Semantic, string_holds_nul);
                t.sql = stringLiteral(e.text);
                t.type = SqlType::string(int(e.text.size()), true, false);
                t.text = e.text;
                return t;
            case SqlExprKind::Timestamp: {
                auto ticks = parse_timestamp(utf8(e.text));
                if (!ticks) semantic("malformed date literal '" + utf8(e.text) + "'", e.offset);
                t.sql = std::to_string(*ticks);
                t.type = SqlType::of(SqlTypeKind::DateTime);
                return t;
            }
            case SqlExprKind::True:
            case SqlExprKind::False:
                t.sql = e.kind == SqlExprKind::True ? "1" : "0";
                t.type = SqlType::of(SqlTypeKind::Logical);
                return t;
            case SqlExprKind::Null:
                t.sql = "NULL";
                t.nullLiteral = true;
                if (hint) t.type = *hint;
                return t;
            case SqlExprKind::Parameter:
                t.sql = "?" + std::to_string(e.index + 1);
                if (hint) t.type = *hint;
                return t;
            default:
                assert(false);
                return t;
        }
    }

    // ---- expressions ----
    // One level of the translation's recursion (expressions, subqueries, derived tables): refused
    // when the thread's stack runs short, as the parser refuses.
    class Level {
      public:
        explicit Level(Writer& writer) : writer_(writer) {
            if (core::stack_short(++writer_.depth_)) {
                --writer_.depth_;
                throw SqlError(SqlError::Kind::Limit, "statement nested too deep for the thread's stack");
            }
        }
        ~Level() { --writer_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

      private:
        Writer& writer_;
    };

    Tx expr(const SqlExpr& e, const Scope& scope, const SqlType* hint = nullptr) {
        const Level level(*this);
        switch (e.kind) {
            case SqlExprKind::Column:
                return column(e, scope);
            case SqlExprKind::Number:
            case SqlExprKind::String:
            case SqlExprKind::Binary:
            case SqlExprKind::Timestamp:
            case SqlExprKind::Null:
            case SqlExprKind::True:
            case SqlExprKind::False:
            case SqlExprKind::Parameter:
                return literal(e, hint);
            case SqlExprKind::Negate:
                return negate(e, scope);
            case SqlExprKind::Not: {
                Tx a = condition(*e.args[0], scope);
                Tx t;
                t.sql = "NOT " + paren(a);
                t.type = SqlType::of(SqlTypeKind::Logical);
                t.atomic = false;
                return t;
            }
            case SqlExprKind::Binary2:
                return binary(e, scope, hint);
            case SqlExprKind::Function:
                return function(e, scope);
            case SqlExprKind::Case:
                return caseExpr(e, scope, hint);
            case SqlExprKind::Cast:
                return cast(e, scope, hint);
            case SqlExprKind::In:
                return in(e, scope);
            case SqlExprKind::IsNull: {
                Tx a = expr(*e.args[0], scope);
                Tx t;
                t.sql = paren(a) + (e.negated ? " IS NOT NULL" : " IS NULL");
                t.type = SqlType::of(SqlTypeKind::Logical);
                t.atomic = false;
                return t;
            }
            case SqlExprKind::Like:
                return like(e, scope);
            case SqlExprKind::Exists: {
                SelectOut sub = select(*e.subquery, &scope);
                Tx t;
                t.sql = "EXISTS (" + sub.sql + ")";
                t.type = SqlType::of(SqlTypeKind::Logical);
                return t;
            }
            case SqlExprKind::Subquery: {
                SelectOut sub = select(*e.subquery, &scope);
                if (sub.columns.size() != 1) {
                    semantic("a subquery used as a value must select one column", e.offset);
                }
                Tx t;
                t.sql = "(" + sub.sql + ")";
                t.type = sub.columns[0].type;
                t.intCells = sub.columns[0].integerCells;
                return t;
            }
            case SqlExprKind::Identity:
                semantic("IDENTITY is allowed only in the select list of SELECT ... INTO",
                         e.offset);
        }
        assert(false);
        return {};
    }

    // A value used as a condition: LOGICAL values are compared with 0.
    Tx condition(const SqlExpr& e, const Scope& scope) {
        Tx t = expr(e, scope);
        if (t.type.kind != SqlTypeKind::Logical && t.type.kind != SqlTypeKind::Unknown) {
            semantic(std::string("a condition is expected, not ") + kindName(t.type.kind),
                     e.offset);
        }
        return t;
    }

    // Translates a pair of operands so that a literal side takes the type of the other side.
    std::pair<Tx, Tx> operands(const SqlExpr& a, const SqlExpr& b, const Scope& scope,
                               const SqlType* hint) {
        if (isLiteral(a) && !isLiteral(b)) {
            Tx tb = expr(b, scope, hint);
            Tx ta = expr(a, scope, &tb.type);
            return {ta, tb};
        }
        Tx ta = expr(a, scope, hint);
        Tx tb = expr(b, scope, ta.type.kind == SqlTypeKind::Unknown ? hint : &ta.type);
        if (ta.type.kind == SqlTypeKind::Unknown && tb.type.kind != SqlTypeKind::Unknown &&
            isLiteral(a)) {
            ta = expr(a, scope, &tb.type);
        }
        return {ta, tb};
    }

    Tx negate(const SqlExpr& e, const Scope& scope) {
        Tx a = expr(*e.args[0], scope);
        Tx t;
        t.type = a.type;
        if (a.constant) {
            t.constant = -*a.constant;
            t.intCells = plainInteger(t);
            t.sql = t.intCells ? std::to_string(t.constant->toInt64())
                               : numeric_sql_literal(*t.constant);
            if (t.intCells && t.constant->isNegative()) t.atomic = false;
            return t;
        }
        if (a.type.kind != SqlTypeKind::Numeric && a.type.kind != SqlTypeKind::Unknown) {
            semantic(std::string("unary minus of ") + kindName(a.type.kind), e.offset);
        }
        t.type = a.type.kind == SqlTypeKind::Unknown ? SqlType::numeric(38, 0) : a.type;
        t.sql = "lx_neg(" + a.sql + ")";
        return t;
    }

    static SqlType numericResult(const SqlType& a, const SqlType& b, char op) {
        int sa = a.kind == SqlTypeKind::Numeric ? a.scale : 0;
        int sb = b.kind == SqlTypeKind::Numeric ? b.scale : 0;
        int s = 0;
        switch (op) {
            case '+':
            case '-':
                s = std::max(sa, sb);
                break;
            case '*':
                s = std::min(sa + sb, SqlDecimal::max_digits);
                break;
            default:
                s = std::max({sa, sb, SqlDecimal::min_quotient_scale});
        }
        return SqlType::numeric(SqlDecimal::max_digits, s);
    }

    static bool isArithmetic(const SqlExpr& e) {
        return e.kind == SqlExprKind::Binary2 && e.text.size() == 1 &&
               (e.text[0] == u'+' || e.text[0] == u'-' || e.text[0] == u'*' || e.text[0] == u'/');
    }

    // The operators of a chain read from the left (a + b - c is (a + b) - c): the nodes along the
    // left side of `top` for which `member` holds, the innermost first. Gathered without recursion,
    // so that a chain of any length costs no stack.
    template <typename Member>
    static std::vector<const SqlExpr*> leftChain(const SqlExpr& top, Member member) {
        std::vector<const SqlExpr*> nodes;
        for (const SqlExpr* e = &top; member(*e); e = e->args[0].get()) nodes.push_back(e);
        std::reverse(nodes.begin(), nodes.end());
        return nodes;
    }

    Tx binary(const SqlExpr& e, const Scope& scope, const SqlType* hint) {
        const wstring& op = e.text;
        if (op == u"AND" || op == u"OR") {
            // A AND B AND C: one flat chain (AND and OR are associative, so its groups may be
            // bracketed as SQLite's limits ask).
            const auto nodes = leftChain(e, [&](const SqlExpr& x) {
                return x.kind == SqlExprKind::Binary2 && x.text == op;
            });
            std::vector<std::string> terms{paren(condition(*nodes.front()->args[0], scope))};
            for (const SqlExpr* node : nodes) terms.push_back(paren(condition(*node->args[1], scope)));
            Tx t;
            t.sql = joined_chain(terms, " " + utf8(op) + " ");
            t.type = SqlType::of(SqlTypeKind::Logical);
            t.atomic = false;
            return t;
        }
        if (isArithmetic(e)) return arithmetic(e, scope, hint);
        return comparison(e, scope);
    }

    // What a chain of arithmetic has written so far and not yet closed: the terms of one call of
    // the exact functions (a chain of numbers), of "||" (strings) or of lx_concat (bytes).
    struct OpenChain {
        enum class Kind { None, Numbers, Text, Bytes } kind = Kind::None;
        // Numbers: for each term after the first, its operator and the casts that follow it.
        std::vector<std::string> steps;
        std::vector<std::string> terms;
    };

    static bool isNumericCast(const SqlExpr& e) {
        return e.kind == SqlExprKind::Cast && e.castType.kind == SqlTypeKind::Numeric &&
               e.args[0]->kind != SqlExprKind::Null;
    }

    // The steps of a chain of arithmetic ending in `top`, the innermost first: the operators
    // along the left side and the casts to NUMERIC between them, as a product is written
    // (CAST(CAST(a * b AS NUMERIC(p, s)) * c AS …)). Casts below the first operator belong to the
    // first term. Empty when `top` is a cast of no arithmetic.
    static std::vector<const SqlExpr*> chainSteps(const SqlExpr& top) {
        auto nodes = leftChain(top, [](const SqlExpr& x) { return isArithmetic(x) || isNumericCast(x); });
        size_t firstOperator = 0;
        while (firstOperator < nodes.size() && !isArithmetic(*nodes[firstOperator])) ++firstOperator;
        nodes.erase(nodes.begin(), nodes.begin() + long(firstOperator));
        return nodes;
    }

    // A chain of + - * / (with the casts between its steps) along the left side: each step typed
    // and checked as a pair of operands or a cast is, the steps written flat (one call of the
    // exact functions for the numbers, which rounds at each cast as the cast does).
    Tx arithmetic(const SqlExpr& e, const Scope& scope, const SqlType* hint) {
        return arithmeticChain(chainSteps(e), scope, hint);
    }

    Tx arithmeticChain(const std::vector<const SqlExpr*>& nodes, const Scope& scope, const SqlType* hint) {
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
    Tx castStep(const SqlExpr& node, Tx a, OpenChain& chain) {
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
    static void closeChain(Tx& t, OpenChain& chain) {
        switch (chain.kind) {
            case OpenChain::Kind::None:
                return;
            case OpenChain::Kind::Text:
                t.sql = joined_chain(chain.terms, " || ");
                break;
            case OpenChain::Kind::Bytes:
                t.sql = chained_call("lx_concat", {}, chain.terms);
                break;
            case OpenChain::Kind::Numbers:
                t.sql = numbers_call(chain.steps, chain.terms);
                break;
        }
        chain = OpenChain();
    }

    // The step `node` with the value so far (a) and the next term (b), which the open chain takes
    // when it is of its kind.
    Tx arithmeticStep(const SqlExpr& node, Tx a, const Tx& b, OpenChain& chain) {
        using Kind = OpenChain::Kind;
        const char op = char(node.text[0]);
        SqlTypeKind ka = a.type.kind, kb = b.type.kind;
        auto both = [&](SqlTypeKind k) {
            return (ka == k || ka == SqlTypeKind::Unknown) &&
                   (kb == k || kb == SqlTypeKind::Unknown) && (ka == k || kb == k);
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
        if (op == '+' && (both(SqlTypeKind::Binary) ||
                          (ka == SqlTypeKind::Binary && kb == SqlTypeKind::RowVersion))) {
            // Bytes joined as bytes: SQLite's || would turn them into text.
            extend(Kind::Bytes, b.sql);
            t.type = SqlType::binary(
                a.type.length && b.type.length ? a.type.length + b.type.length : 0, true);
            return t;
        }
        bool numericOk = (ka == SqlTypeKind::Numeric || ka == SqlTypeKind::Unknown) &&
                         (kb == SqlTypeKind::Numeric || kb == SqlTypeKind::Unknown);
        if (!numericOk) {
            semantic(std::string("operator ") + op + " of " + kindName(ka) + " and " + kindName(kb),
                     node.offset);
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

    Tx comparison(const SqlExpr& e, const Scope& scope) {
        auto [a, b] = operands(*e.args[0], *e.args[1], scope, nullptr);
        Tx t;
        t.type = SqlType::of(SqlTypeKind::Logical);
        t.atomic = false;
        std::string op = " " + utf8(e.text) + " ";
        std::string l, r;
        compareForms(a, b, l, r, e.offset);
        // Stored numbers (columns, results of the exact functions, literals) are canonical texts,
        // one text per value, so their equality is that of their bytes: SQLite then compares them
        // itself (a scan, a join's automatic index) instead of calling the numeric collation for
        // every row. Where a side is a column that an index holds, the collation stays, so that
        // the index (built in that collation) still serves the comparison.
        if ((e.text == u"=" || e.text == u"<>") && a.type.kind == SqlTypeKind::Numeric &&
            b.type.kind == SqlTypeKind::Numeric && (a.constant || !a.intCells) &&
            (b.constant || !b.intCells) && !a.indexed && !b.indexed &&
            !(a.constant && b.constant)) {
            r = operand(b) + " COLLATE BINARY";
        }
        t.sql = l + op + r;
        return t;
    }

    // The two sides of a comparison in forms SQLite compares as the engine does.
    void compareForms(const Tx& a, const Tx& b, std::string& l, std::string& r, size_t offset) {
        SqlTypeKind ka = a.type.kind, kb = b.type.kind;
        if (ka != SqlTypeKind::Unknown && kb != SqlTypeKind::Unknown && ka != kb &&
            !((ka == SqlTypeKind::Binary && kb == SqlTypeKind::RowVersion) ||
              (kb == SqlTypeKind::Binary && ka == SqlTypeKind::RowVersion))) {
            semantic(std::string("comparison of ") + kindName(ka) + " with " + kindName(kb),
                     offset);
        }
        if (ka == SqlTypeKind::Numeric || kb == SqlTypeKind::Numeric) {
            bool ints = (plainInteger(a) || ka == SqlTypeKind::Unknown) &&
                        (plainInteger(b) || kb == SqlTypeKind::Unknown) &&
                        (a.intCells || b.intCells) && !(a.constant && b.constant);
            if (ints && ka != SqlTypeKind::Unknown && kb != SqlTypeKind::Unknown) {
                l = plainInteger(a) && !a.intCells ? asInteger(a) : paren(a);
                r = plainInteger(b) && !b.intCells ? asInteger(b) : paren(b);
                if (a.constant) l = asInteger(a);
                if (b.constant) r = asInteger(b);
                return;
            }
            l = operand(a);
            r = operand(b) + collationOf(SqlType::numeric(38, 0), false);
            return;
        }
        l = paren(a);
        r = paren(b);
        // A fixed-length column holds its values padded with blanks: a literal compared with it
        // is padded the same way, so that "=" and the order work on equal terms.
        if (a.text && kb == SqlTypeKind::String && !b.type.varying) l = padded(*a.text, b.type);
        if (b.text && ka == SqlTypeKind::String && !a.type.varying) r = padded(*b.text, a.type);
        if (ka == SqlTypeKind::String || kb == SqlTypeKind::String) {
            SqlType text = SqlType::string(0, true, a.type.nocase || b.type.nocase);
            r += collationOf(text, false);
        }
    }

    static std::string padded(const wstring& text, const SqlType& fixed) {
        if (fixed.length <= 0 || int(text.size()) >= fixed.length) return stringLiteral(text);
        return stringLiteral(text + wstring(size_t(fixed.length) - text.size(), u' '));
    }

    // A GROUP BY term whose values are equal exactly when the engine's comparison finds them
    // equal, and which sorts bytewise: grouping a million rows then calls no collation. Stored
    // numbers are canonical texts (one text per value); strings group by their case fold.
    static std::string groupKey(const Tx& g) {
        if (g.type.kind == SqlTypeKind::Numeric && !g.intCells) return paren(g) + " COLLATE BINARY";
        if (g.type.kind == SqlTypeKind::String) return "lx_group_key(" + g.sql + ")";
        return g.sql;
    }

    // A NUMERIC operand in its stored form, ready to take a COLLATE.
    static std::string operand(const Tx& t) {
        if (t.constant || t.intCells) return encoded(t);
        return paren(t);
    }

    Tx in(const SqlExpr& e, const Scope& scope) {
        Tx a = expr(*e.args[0], scope);
        Tx t;
        t.type = SqlType::of(SqlTypeKind::Logical);
        t.atomic = false;
        bool numeric = a.type.kind == SqlTypeKind::Numeric;
        std::string left = numeric ? operand(a) : paren(a);
        std::string collation = collationOf(a.type, false);
        if (!collation.empty()) left = "(" + left + collation + ")";
        std::string list;
        if (e.subquery) {
            SelectOut sub = select(*e.subquery, &scope);
            if (sub.columns.size() != 1)
                semantic("IN (SELECT ...) must select one column", e.offset);
            if (numeric && sub.columns[0].integerCells) {
                list = "SELECT lx_num(" + quote(sub.columns[0].name) + ") FROM (" + sub.sql + ")";
            } else {
                list = sub.sql;
            }
        } else {
            for (size_t i = 1; i < e.args.size(); ++i) {
                Tx v = expr(*e.args[i], scope, &a.type);
                if (!list.empty()) list += ", ";
                std::string l, r;
                compareForms(a, v, l, r, e.args[i]->offset);
                if (numeric) {
                    list += encoded(v);
                } else if (v.text && a.type.kind == SqlTypeKind::String && !a.type.varying) {
                    list += padded(*v.text, a.type);
                } else {
                    list += paren(v);
                }
            }
        }
        t.sql = left + (e.negated ? " NOT IN (" : " IN (") + list + ")";
        return t;
    }

    Tx like(const SqlExpr& e, const Scope& scope) {
        Tx a = expr(*e.args[0], scope);
        SqlType text = SqlType::string(0, true, false);
        Tx p = expr(*e.args[1], scope, &text);
        if (a.type.kind != SqlTypeKind::String && a.type.kind != SqlTypeKind::Unknown) {
            semantic(std::string("LIKE on ") + kindName(a.type.kind), e.offset);
        }
        std::string esc = "NULL";
        if (e.args.size() == 3) esc = expr(*e.args[2], scope, &text).sql;
        Tx t;
        t.type = SqlType::of(SqlTypeKind::Logical);
        t.sql = std::string(e.negated ? "NOT " : "") + "lx_like(" + a.sql + ", " + p.sql + ", " +
                esc + ", " + (a.type.nocase ? "1" : "0") + ")";
        t.atomic = !e.negated;
        return t;
    }

    Tx caseExpr(const SqlExpr& e, const Scope& scope, const SqlType* hint) {
        size_t i = 0;
        std::string out = "CASE";
        std::optional<Tx> operand;
        if (e.hasOperand) {
            operand = expr(*e.args[0], scope);
            out += " " + paren(*operand);
            i = 1;
        }
        size_t end = e.args.size() - (e.hasElse ? 1 : 0);
        // The result type: the first typed THEN/ELSE value (or the caller's hint).
        SqlType type = hint ? *hint : SqlType();
        std::vector<const SqlExpr*> values;
        for (size_t k = i + 1; k < end; k += 2) values.push_back(e.args[k].get());
        if (e.hasElse) values.push_back(e.args.back().get());
        bool allInt = true;
        for (const SqlExpr* v : values) {
            if (type.kind != SqlTypeKind::Unknown) break;
            if (!isLiteral(*v)) type = expr(*v, scope).type;
        }
        if (type.kind == SqlTypeKind::Unknown) {
            for (const SqlExpr* v : values) {
                Tx tv = expr(*v, scope);
                if (tv.type.kind != SqlTypeKind::Unknown) {
                    type = tv.type;
                    break;
                }
            }
        }
        std::vector<Tx> vs;
        for (const SqlExpr* v : values) {
            vs.push_back(expr(*v, scope, &type));
            if (!vs.back().nullLiteral && !plainInteger(vs.back())) allInt = false;
        }
        bool numeric = type.kind == SqlTypeKind::Numeric;
        auto valueSql = [&](const Tx& v) {
            if (!numeric) return v.sql;
            return allInt ? (v.constant ? asInteger(v) : v.sql) : encoded(v);
        };
        size_t vi = 0;
        for (size_t k = i; k + 1 < end; k += 2) {
            if (operand) {
                Tx w = expr(*e.args[k], scope, &operand->type);
                std::string l, r;
                compareForms(*operand, w, l, r, e.args[k]->offset);
                out += " WHEN " + r;
            } else {
                out += " WHEN " + condition(*e.args[k], scope).sql;
            }
            out += " THEN " + valueSql(vs[vi++]);
        }
        if (e.hasElse) out += " ELSE " + valueSql(vs[vi++]);
        out += " END";
        Tx t;
        t.sql = out;
        t.type = type;
        t.intCells = numeric && allInt;
        return t;
    }

    Tx cast(const SqlExpr& e, const Scope& scope, const SqlType* hint) {
        const SqlType& to = e.castType;
        Tx t;
        t.type = to;
        if (e.args[0]->kind == SqlExprKind::Null) {
            // CAST(NULL AS BINARY(1)) is how the other dialect writes an undefined LOGICAL.
            t.sql = "NULL";
            t.nullLiteral = true;
            if (hint && hint->kind == SqlTypeKind::Logical) t.type = *hint;
            return t;
        }
        if (isNumericCast(e)) {
            const auto steps = chainSteps(e);
            if (!steps.empty()) return arithmeticChain(steps, scope, hint);
        }
        Tx a = expr(*e.args[0], scope, &to);
        std::string len = std::to_string(to.length);
        switch (to.kind) {
            case SqlTypeKind::Numeric: {
                OpenChain none;
                return castStep(e, std::move(a), none);
            }
            case SqlTypeKind::Logical:
                if (a.type.kind == SqlTypeKind::Logical) return a;
                t.sql = "lx_cast_logical(" + a.sql + ")";
                return t;
            case SqlTypeKind::DateTime:
                if (a.type.kind == SqlTypeKind::DateTime) return a;
                t.sql = "lx_cast_datetime(" + a.sql + ")";
                return t;
            case SqlTypeKind::String:
                if (e.args[0]->kind == SqlExprKind::String && to.varying &&
                    (to.length == 0 || int(e.args[0]->text.size()) <= to.length)) {
                    // A literal cast to a varying string keeps its text (N'' AS NVARCHAR(n)).
                    t.sql = a.sql;
                    return t;
                }
                if (e.args[0]->kind == SqlExprKind::Parameter && to.varying) {
                    // A string bound as a parameter, typed by the cast: the caller that binds it
                    // writes the cast with the value's own length.
                    t.sql = a.sql;
                    return t;
                }
                t.sql = "lx_cast_string(" + a.sql + ", " + std::to_string(int(a.type.kind)) + ", " +
                        len + ", " + (to.varying ? "0" : "1") + ")";
                return t;
            case SqlTypeKind::Binary:
                t.sql =
                    "lx_cast_binary(" + a.sql + ", " + len + ", " + (to.varying ? "0" : "1") + ")";
                return t;
            default:
                unsupported(std::string("CAST to ") + kindName(to.kind), e.offset);
        }
    }

    Tx function(const SqlExpr& e, const Scope& scope) {
        const wstring& f = e.text;
        Tx t;
        if (f == u"COUNT") {
            t.type = SqlType::numeric(10, 0);
            t.intCells = true;
            t.aggregate = true;
            if (e.star) {
                t.sql = "COUNT(*)";
                return t;
            }
            Tx a = expr(*e.args[0], scope);
            std::string arg = a.sql;
            if (e.distinct && a.type.kind == SqlTypeKind::String) {
                arg = paren(a) + collationOf(a.type, false);
            }
            t.sql = std::string("COUNT(") + (e.distinct ? "DISTINCT " : "") + arg + ")";
            return t;
        }
        if (f == u"SUM" || f == u"AVG") {
            Tx a = expr(*e.args[0], scope);
            if (a.type.kind != SqlTypeKind::Numeric && a.type.kind != SqlTypeKind::Unknown) {
                semantic(utf8(f) + " of " + kindName(a.type.kind), e.offset);
            }
            if (e.distinct) unsupported(utf8(f) + "(DISTINCT ...)", e.offset);
            t.aggregate = true;
            int s = a.type.kind == SqlTypeKind::Numeric ? a.type.scale : 0;
            if (f == u"SUM") {
                t.type = SqlType::numeric(SqlDecimal::max_digits, s);
                t.sql = "lx_sum(" + a.sql + ")";
            } else {
                t.type = SqlType::numeric(SqlDecimal::max_digits,
                                          std::max(s, SqlDecimal::min_quotient_scale));
                t.sql = "lx_avg(" + a.sql + ")";
            }
            return t;
        }
        if (f == u"MIN" || f == u"MAX") {
            Tx a = expr(*e.args[0], scope);
            t = a;
            t.aggregate = true;
            t.constant.reset();
            t.atomic = true;
            // Numbers are compared by value in their stored form; strings without regard to case.
            std::string arg = a.sql;
            if (a.constant) {
                t.intCells = false;
                arg = encoded(a);
            }
            if (a.type.kind == SqlTypeKind::Numeric && !t.intCells) {
                arg = operand(a) + collationOf(a.type, false);
            } else if (a.type.kind == SqlTypeKind::String) {
                arg = paren(a) + collationOf(a.type, false);
            }
            t.sql = utf8(f) + "(" + arg + ")";
            return t;
        }
        if (f == u"SUBSTRING") {
            Tx s = expr(*e.args[0], scope);
            SqlType num = SqlType::numeric(10, 0);
            Tx from = expr(*e.args[1], scope, &num);
            Tx count = expr(*e.args[2], scope, &num);
            if (s.type.kind != SqlTypeKind::String && s.type.kind != SqlTypeKind::Binary &&
                s.type.kind != SqlTypeKind::Unknown) {
                semantic(std::string("SUBSTRING of ") + kindName(s.type.kind), e.offset);
            }
            t.sql = "substr(" + s.sql + ", " + asInteger(from) + ", " + asInteger(count) + ")";
            t.type = s.type;
            if (count.constant && count.constant->fitsInt64()) {
                t.type.length = int(std::max<int64_t>(0, count.constant->toInt64()));
            }
            if (s.type.kind == SqlTypeKind::Binary) t.type.varying = false;
            return t;
        }
        if (f == u"DATEPART") {
            static constexpr const char16_t* kParts[] = {
                u"YEAR", u"QUARTER", u"MONTH", u"DAYOFYEAR", u"DAY",
                u"WEEK", u"WEEKDAY", u"HOUR",  u"MINUTE",    u"SECOND"};
            const wstring& part = e.args[0]->text;
            bool ok = false;
            for (auto p : kParts) ok = ok || part == p;
            if (!ok) unsupported("DATEPART(" + utf8(part) + ", ...)", e.args[0]->offset);
            Tx d = dateArg(*e.args[1], scope);
            t.sql = "lx_datepart('" + utf8(part) + "', " + d.sql + ")";
            t.type = SqlType::numeric(10, 0);
            t.intCells = true;
            return t;
        }
        if (f == u"DATEADD") {
            static constexpr const char16_t* kParts[] = {u"YEAR", u"QUARTER", u"MONTH",  u"WEEK",
                                                         u"DAY",  u"HOUR",    u"MINUTE", u"SECOND"};
            const wstring& part = e.args[0]->text;
            bool ok = false;
            for (auto p : kParts) ok = ok || part == p;
            if (!ok) unsupported("DATEADD(" + utf8(part) + ", ...)", e.args[0]->offset);
            SqlType num = SqlType::numeric(10, 0);
            Tx n = expr(*e.args[1], scope, &num);
            Tx d = dateArg(*e.args[2], scope);
            t.sql = "lx_dateadd('" + utf8(part) + "', " + asInteger(n) + ", " + d.sql + ")";
            t.type = SqlType::of(SqlTypeKind::DateTime);
            return t;
        }
        if (f == u"FLOOR") {
            Tx a = expr(*e.args[0], scope);
            if (a.type.kind != SqlTypeKind::Numeric && a.type.kind != SqlTypeKind::Unknown) {
                semantic(std::string("FLOOR of ") + kindName(a.type.kind), e.offset);
            }
            if (a.intCells) return a;
            t.sql = "lx_floor(" + a.sql + ")";
            t.type = SqlType::numeric(SqlDecimal::max_digits, 0);
            return t;
        }
        unsupported("function " + utf8(f), e.offset);
    }

    Tx dateArg(const SqlExpr& e, const Scope& scope) {
        SqlType date = SqlType::of(SqlTypeKind::DateTime);
        Tx d = expr(e, scope, &date);
        if (d.type.kind != SqlTypeKind::DateTime && d.type.kind != SqlTypeKind::Unknown) {
            semantic(std::string("a date is expected, not ") + kindName(d.type.kind), e.offset);
        }
        return d;
    }

    // ---- FROM ----
    std::string fromRef(const SqlTableRef& ref, Scope& scope) {
        const Level level(*this);
        switch (ref.kind) {
            case SqlTableRef::Kind::Table: {
                TableFound t = findTable(ref.name, ref.offset);
                wstring alias = ref.alias.empty() ? ref.name : ref.alias;
                for (const auto& s : scope.sources) {
                    if (sql_names_equal(s.alias, alias)) {
                        semantic("the name " + utf8(alias) + " is used twice in FROM", ref.offset);
                    }
                }
                scope.sources.push_back({alias, t.columns, t.rowId});
                if (summedFirst_.table == &ref) {
                    if (auto summed = summedFirst(scope.sources.back(), t.sqlName))
                        return *summed + " AS " + quote(alias);
                }
                return t.sqlName + " AS " + quote(alias);
            }
            case SqlTableRef::Kind::Derived: {
                SelectOut sub = select(*ref.subquery, scope.parent);
                scope.sources.push_back({ref.alias, sub.columns, {}});
                return "(" + sub.sql + ") AS " + quote(ref.alias);
            }
            case SqlTableRef::Kind::Join: {
                std::string l = fromRef(*ref.left, scope);
                std::string r = fromRef(*ref.right, scope);
                // A join on the right keeps its parentheses: its own ON closes it first.
                if (ref.right->kind == SqlTableRef::Kind::Join) r = "(" + r + ")";
                const char* kw = ref.join == SqlJoinKind::Inner   ? " INNER JOIN "
                                 : ref.join == SqlJoinKind::Left  ? " LEFT OUTER JOIN "
                                 : ref.join == SqlJoinKind::Right ? " RIGHT OUTER JOIN "
                                 : ref.join == SqlJoinKind::Full  ? " FULL OUTER JOIN "
                                                                  : " CROSS JOIN ";
                std::string out = l + kw + r;
                if (ref.on) out += " ON " + condition(*ref.on, scope).sql;
                return out;
            }
        }
        return {};
    }

    std::string fromList(const std::vector<SqlTableRefPtr>& list, Scope& scope) {
        std::string out;
        for (const auto& ref : list) {
            if (!out.empty()) out += ", ";
            out += fromRef(*ref, scope);
        }
        return out;
    }

    // ---- sums before the join ----
    // A grouped query over an inner join of two tables on one equality, whose only use of one side
    // (the summed side) is SUM of its columns, sums that side by the join's column before the join:
    // its rows become one per value of that column, each with the sums of its rows. Every joined
    // row of the other side then meets the sum of the rows it met one by one, so the groups and
    // their sums are the same; the join and the sort into groups see one row per value instead of
    // one per record (a million records of a hundred group codes join and sort a hundred rows). The
    // values are grouped by their exact bytes, which never puts together two values the join tells
    // apart.
    struct SummedFirst {
        const SqlTableRef* table = nullptr;  // the summed side
        wstring key;                         // its column in the join's equality
        std::vector<wstring> summed;         // its columns under SUM
    };

    // Whether every use of the side `alias` in `e` is SUM of one of its columns (collected into
    // `summed`), every other column is of the side `other`, and no other aggregate or subquery is
    // met.
    // What a walk over an expression does after a node: stop, go into its operands, or past them.
    enum class Walk { Stop, Into, Past };

    // The nodes of an expression, depth first from the left, without recursion (an expression may
    // be a chain of a thousand terms). False when `visit` stopped the walk.
    template <typename Visit>
    static bool walkNodes(const SqlExpr& top, Visit visit) {
        std::vector<const SqlExpr*> pending{&top};
        while (!pending.empty()) {
            const SqlExpr& e = *pending.back();
            pending.pop_back();
            const Walk next = visit(e);
            if (next == Walk::Stop) return false;
            if (next == Walk::Past) continue;
            for (auto a = e.args.rbegin(); a != e.args.rend(); ++a) {
                if (*a) pending.push_back(a->get());
            }
        }
        return true;
    }

    static bool onlySummed(const SqlExpr& top, const wstring& alias, const wstring& other,
                           std::vector<wstring>& summed) {
        return walkNodes(top, [&](const SqlExpr& e) {
            if (e.subquery || e.kind == SqlExprKind::Identity) return Walk::Stop;
            if (e.kind == SqlExprKind::Column) return sql_names_equal(e.qualifier, other) ? Walk::Past : Walk::Stop;
            if (e.kind != SqlExprKind::Function) return Walk::Into;
            if (e.text == u"COUNT" || e.text == u"AVG" || e.text == u"MIN" || e.text == u"MAX") return Walk::Stop;
            if (e.text != u"SUM") return Walk::Into;
            if (e.distinct || e.args.size() != 1 || !e.args[0] || e.args[0]->kind != SqlExprKind::Column ||
                !sql_names_equal(e.args[0]->qualifier, alias)) {
                return Walk::Stop;
            }
            const wstring& name = e.args[0]->text;
            bool known = false;
            for (const auto& n : summed) known = known || sql_names_equal(n, name);
            if (!known) summed.push_back(name);
            return Walk::Past;
        });
    }

    static SummedFirst summedFirstOf(const SqlSelectCore& c,
                                     const std::vector<SqlOrderItem>& orderBy) {
        if (c.distinct || c.where || c.groupBy.empty() || c.from.size() != 1) return {};
        const SqlTableRef& join = *c.from[0];
        if (join.kind != SqlTableRef::Kind::Join || join.join != SqlJoinKind::Inner || !join.on ||
            !join.left || !join.right || join.left->kind != SqlTableRef::Kind::Table ||
            join.right->kind != SqlTableRef::Kind::Table) {
            return {};
        }
        const SqlExpr& on = *join.on;
        if (on.kind != SqlExprKind::Binary2 || on.text != u"=" || on.args.size() != 2 ||
            on.args[0]->kind != SqlExprKind::Column || on.args[1]->kind != SqlExprKind::Column) {
            return {};
        }
        const auto aliasOf = [](const SqlTableRef& t) {
            return t.alias.empty() ? t.name : t.alias;
        };
        for (const SqlTableRef* side : {join.right.get(), join.left.get()}) {
            const wstring alias = aliasOf(*side);
            const wstring other = aliasOf(side == join.left.get() ? *join.right : *join.left);
            if (sql_names_equal(alias, other)) return {};
            const SqlExpr& a = *on.args[0];
            const SqlExpr& b = *on.args[1];
            const SqlExpr* key = nullptr;
            if (sql_names_equal(a.qualifier, alias) && sql_names_equal(b.qualifier, other))
                key = &a;
            if (sql_names_equal(b.qualifier, alias) && sql_names_equal(a.qualifier, other))
                key = &b;
            if (!key) continue;
            SummedFirst out;
            out.table = side;
            out.key = key->text;
            bool only = true;
            for (const auto& item : c.items) {
                only = only && item.expr && onlySummed(*item.expr, alias, other, out.summed);
            }
            for (const auto& term : c.groupBy)
                only = only && onlySummed(*term, alias, other, out.summed);
            if (c.having) only = only && onlySummed(*c.having, alias, other, out.summed);
            for (const auto& o : orderBy)
                only = only && o.expr && onlySummed(*o.expr, alias, other, out.summed);
            if (!only || out.summed.empty()) continue;
            for (const auto& n : out.summed) {
                if (sql_names_equal(n, out.key)) only = false;
            }
            if (only) return out;
        }
        return {};
    }

    // The summed side's rows summed by its join column, or nothing when a column is not found (the
    // statement then takes its plain form, which reports it).
    std::optional<std::string> summedFirst(const Source& source, const std::string& sqlName) const {
        const SqlResultColumn* key = findIn(source, summedFirst_.key);
        if (!key) return std::nullopt;
        std::string out = "(SELECT " + columnSql(*key);
        for (const auto& name : summedFirst_.summed) {
            const SqlResultColumn* col = findIn(source, name);
            if (!col || col->type.kind != SqlTypeKind::Numeric) return std::nullopt;
            out += ", lx_sum(" + columnSql(*col) + ") AS " + columnSql(*col);
        }
        return out + " FROM " + sqlName + " GROUP BY " + columnSql(*key) + " COLLATE BINARY)";
    }

    // ---- SELECT ----
    struct CoreOut {
        std::string head;  // SELECT … FROM … WHERE … GROUP BY … HAVING …
        std::vector<SqlResultColumn> columns;
        std::vector<bool> identity;
        Scope scope;
    };

    // Target typing of the select list: for INSERT … SELECT the target columns, for SELECT … INTO
    // the request to store numbers in their encoded form.
    struct Targets {
        const std::vector<SqlResultColumn>* columns = nullptr;
        bool into = false;
        bool encodeNumbers = false;  // numbers leave in their encoded form only
        bool comparedRows = false;   // a part of a UNION that drops equal rows
    };

    std::string storedForm(const Tx& v, const SqlResultColumn* target) {
        if (target && target->type.kind == SqlTypeKind::Numeric && !target->integerCells &&
            v.type.kind != SqlTypeKind::Unknown) {
            // Values are rounded to the column's scale and checked against its precision.
            if (v.constant) {
                try {
                    return numeric_sql_literal(
                        v.constant->fitted(target->type.length, target->type.scale));
                } catch (const SqlDecimalError& err) {
                    throw SqlError(SqlError::Kind::Semantic, utf8(err.text()));
                }
            }
            return "lx_cast_numeric(" + v.sql + ", " + std::to_string(target->type.length) + ", " +
                   std::to_string(target->type.scale) + ")";
        }
        if (target && !v.nullLiteral && target->type.length > 0 &&
            (target->type.kind == SqlTypeKind::String ||
             target->type.kind == SqlTypeKind::Binary)) {
            // Longer values are refused, never cut; fixed lengths are padded as the engine pads.
            const char* fn =
                target->type.kind == SqlTypeKind::String ? "lx_fit_string(" : "lx_fit_binary(";
            return fn + v.sql + ", " + std::to_string(target->type.length) + ", " +
                   (target->type.varying ? "0" : "1") + ")";
        }
        if (v.type.kind == SqlTypeKind::Numeric && (v.intCells || v.constant)) {
            return encoded(v);
        }
        return v.sql;
    }

    // Whether an expression holds an aggregate of its own query (not one of a subquery).
    static bool hasAggregate(const SqlExpr& top) {
        return !walkNodes(top, [](const SqlExpr& e) {
            const bool aggregate = e.kind == SqlExprKind::Function && (e.text == u"SUM" || e.text == u"AVG" ||
                                                                       e.text == u"MIN" || e.text == u"MAX" ||
                                                                       e.text == u"COUNT");
            return aggregate ? Walk::Stop : Walk::Into;
        });
    }
    static bool selectsAggregate(const SqlSelectCore& c) {
        for (const auto& item : c.items) {
            if (item.expr && hasAggregate(*item.expr)) return true;
        }
        return false;
    }

    CoreOut core(const SqlSelectCore& c, const Scope* parent, const Targets& targets) {
        CoreOut out;
        out.scope.parent = parent;
        std::string from = fromList(c.from, out.scope);
        std::string items;
        size_t position = 0;
        for (const auto& item : c.items) {
            if (!item.expr) {
                bool any = false;
                for (const auto& s : out.scope.sources) {
                    if (!item.starQualifier.empty() &&
                        !sql_names_equal(s.alias, item.starQualifier)) {
                        continue;
                    }
                    any = true;
                    for (const auto& col : s.columns) {
                        if (!items.empty()) items += ", ";
                        items += quote(s.alias) + "." + quote(col.name);
                        out.columns.push_back(col);
                        out.identity.push_back(false);
                        ++position;
                    }
                }
                if (!any) semantic("no source " + utf8(item.starQualifier) + " for *", 0);
                continue;
            }
            if (!items.empty()) items += ", ";
            SqlResultColumn col;
            col.name = item.alias;
            if (col.name.empty() && item.expr->kind == SqlExprKind::Column)
                col.name = item.expr->text;
            if (item.expr->kind == SqlExprKind::Identity) {
                if (!targets.into) {
                    semantic("IDENTITY is allowed only in the select list of SELECT ... INTO",
                             item.expr->offset);
                }
                items += "NULL";
                col.type = SqlType::numeric(10, 0);
                col.integerCells = true;
                out.identity.push_back(true);
            } else {
                const SqlResultColumn* target =
                    targets.columns && position < targets.columns->size()
                        ? &(*targets.columns)[position]
                        : nullptr;
                Tx v = expr(*item.expr, out.scope, target ? &target->type : nullptr);
                col.type = v.type;
                col.integerCells = v.intCells;
                col.indexed = v.indexed;
                std::string value;
                if (target || targets.into || targets.encodeNumbers) {
                    value = storedForm(v, target);
                    if (target) {
                        col.integerCells = target->integerCells;
                    } else if (v.type.kind == SqlTypeKind::Numeric) {
                        col.integerCells = false;
                    }
                } else {
                    value = v.sql;
                }
                // DISTINCT and UNION compare rows under the collation of each column: a column
                // brings its own, a string computed from one (SUBSTRING, CASE, "+") must be given
                // the engine's, or "Ab" and "ab" would count as two rows.
                if ((c.distinct || targets.comparedRows) && v.type.kind == SqlTypeKind::String &&
                    item.expr->kind != SqlExprKind::Column && !v.text) {
                    value = "(" + value + ")" + collationOf(v.type, false);
                }
                items += value;
                out.identity.push_back(false);
            }
            // Every named column leaves under its name, so that a derived table can be read by it.
            if (!col.name.empty()) items += " AS " + quote(col.name);
            out.columns.push_back(col);
            ++position;
        }
        std::string s = "SELECT ";
        if (c.distinct) s += "DISTINCT ";
        s += items;
        if (c.having && c.groupBy.empty() && !selectsAggregate(c)) {
            // HAVING without GROUP BY under a select list without aggregates (as EXISTS writes
            // it: SELECT 1 … HAVING SUM(…) > 0): the whole FROM is one group, and the list is
            // selected once when the condition holds. SQLite takes HAVING only in an aggregate
            // query, so the condition is computed by one (which always gives one row).
            std::string inner = "SELECT " + condition(*c.having, out.scope).sql + " AS \"_h\"";
            if (!from.empty()) inner += " FROM " + from;
            if (c.where) inner += " WHERE " + condition(*c.where, out.scope).sql;
            out.head = s + " FROM (" + inner + ") WHERE \"_h\"";
            return out;
        }
        if (!from.empty()) s += " FROM " + from;
        if (c.where) s += " WHERE " + condition(*c.where, out.scope).sql;
        if (!c.groupBy.empty()) {
            // Groups do not depend on the order of their terms: the ones that compare fastest
            // (numbers, dates, binaries) go first, so that sorting the rows into groups seldom
            // reaches the case-folded string keys.
            std::vector<std::string> fast, strings;
            for (const auto& term : c.groupBy) {
                Tx g = expr(*term, out.scope);
                (g.type.kind == SqlTypeKind::String ? strings : fast).push_back(groupKey(g));
            }
            fast.insert(fast.end(), strings.begin(), strings.end());
            s += " GROUP BY ";
            for (size_t i = 0; i < fast.size(); ++i) {
                if (i) s += ", ";
                s += fast[i];
            }
        }
        if (c.having) s += " HAVING " + condition(*c.having, out.scope).sql;
        out.head = std::move(s);
        return out;
    }

    std::string orderBy(const SqlSelect& sel, const CoreOut& first, bool compound) {
        if (sel.orderBy.empty()) return {};
        std::string out = " ORDER BY ";
        for (size_t i = 0; i < sel.orderBy.size(); ++i) {
            const SqlExpr& e = *sel.orderBy[i].expr;
            if (i) out += ", ";
            std::string term;
            SqlType type;
            bool ints = false;
            const SqlResultColumn* named = nullptr;
            if (e.kind == SqlExprKind::Column && e.qualifier.empty()) {
                for (const auto& c : first.columns) {
                    if (!c.name.empty() && sql_names_equal(c.name, e.text)) {
                        named = &c;
                        break;
                    }
                }
            }
            if (named) {
                term = quote(named->name);
                type = named->type;
                ints = named->integerCells;
            } else if (compound && e.kind == SqlExprKind::Column) {
                // A compound SELECT orders by its result columns: a qualified name names one.
                for (const auto& c : first.columns) {
                    if (sql_names_equal(c.name, e.text)) named = &c;
                }
                if (!named) {
                    semantic("ORDER BY of a UNION must name a result column: " + utf8(e.text),
                             e.offset);
                }
                term = quote(named->name);
                type = named->type;
                ints = named->integerCells;
            } else if (compound) {
                unsupported("ORDER BY expression in a UNION", e.offset);
            } else {
                Tx t = expr(e, first.scope);
                term = t.type.kind == SqlTypeKind::Numeric ? operand(t) : paren(t);
                type = t.type;
                ints = t.intCells;
            }
            term += collationOf(type, ints);
            out += term;
            if (sel.orderBy[i].descending) out += " DESC";
        }
        return out;
    }

    static bool mixedNumberForms(const std::vector<CoreOut>& parts) {
        for (size_t k = 0; k < parts[0].columns.size(); ++k) {
            for (size_t i = 1; i < parts.size(); ++i) {
                if (k < parts[i].columns.size() &&
                    parts[i].columns[k].integerCells != parts[0].columns[k].integerCells) {
                    return true;
                }
            }
        }
        return false;
    }

    SelectOut select(const SqlSelect& sel, const Scope* parent) {
        return select(sel, parent, Targets());
    }

    SelectOut select(const SqlSelect& sel, const Scope* parent, const Targets& targets) {
        const Level level(*this);
        SelectOut out;
        bool compound = sel.parts.size() > 1;
        Targets partTargets = targets;
        for (bool all : sel.unionAll) partTargets.comparedRows = partTargets.comparedRows || !all;
        std::vector<CoreOut> parts;
        for (size_t i = 0; i < sel.parts.size(); ++i) {
            if (i > 0 && !sel.parts[i].into.empty()) {
                semantic("INTO is allowed only in the first part of a UNION", 0);
            }
            if (!compound) summedFirst_ = summedFirstOf(sel.parts[i], sel.orderBy);
            parts.push_back(core(sel.parts[i], parent, partTargets));
            summedFirst_ = {};
            if (i > 0 && parts[i].columns.size() != parts[0].columns.size()) {
                semantic("the parts of a UNION select different numbers of columns", 0);
            }
        }
        if (compound && !targets.into && !targets.columns && !targets.encodeNumbers &&
            mixedNumberForms(parts)) {
            // One column of a UNION must hold one form of number in every part.
            Targets encode = targets;
            encode.encodeNumbers = true;
            return select(sel, parent, encode);
        }
        out.columns = parts[0].columns;
        for (size_t i = 1; i < parts.size(); ++i) {
            for (size_t k = 0; k < out.columns.size(); ++k) {
                auto& c = out.columns[k];
                const auto& o = parts[i].columns[k];
                if (c.type.kind == SqlTypeKind::Unknown) c.type = o.type;
                // Numbers of one column must share a form across the parts.
                if (c.integerCells != o.integerCells) c.integerCells = false;
            }
        }
        if (!compound) {
            out.sql = parts[0].head + orderBy(sel, parts[0], false);
            if (sel.parts[0].top) out.sql += " LIMIT " + std::to_string(*sel.parts[0].top);
            return out;
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i) out.sql += sel.unionAll[i - 1] ? " UNION ALL " : " UNION ";
            std::string head = parts[i].head;
            if (sel.parts[i].top) {
                head =
                    "SELECT * FROM (" + head + " LIMIT " + std::to_string(*sel.parts[i].top) + ")";
            }
            out.sql += head;
        }
        out.sql += orderBy(sel, parts[0], true);
        return out;
    }

    void selectStatement(const SqlSelect& sel, SqlTranslation& out) {
        const wstring& into = sel.parts[0].into;
        if (into.empty()) {
            SelectOut s = select(sel, nullptr);
            out.kind = SqlTranslation::Kind::Query;
            out.sql = std::move(s.sql);
            out.columns = std::move(s.columns);
            out.tables = tables_;
            return;
        }
        if (!is_temp_table_name(into)) {
            unsupported("SELECT ... INTO a permanent table " + utf8(into), 0);
        }
        // The new table's rows come from the statement without INTO; numbers leave in their
        // stored form, and an IDENTITY column is numbered once the rows are in.
        Targets targets;
        targets.into = true;
        SelectOut s = select(sel, nullptr, targets);
        out.kind = SqlTranslation::Kind::SelectInto;
        out.intoTable = into;
        const auto& items = sel.parts[0].items;
        for (size_t k = 0; k < s.columns.size(); ++k) {
            auto& c = s.columns[k];
            if (c.name.empty()) c.name = u"NoName";
            for (size_t j = 0; j < k; ++j) {
                if (sql_names_equal(s.columns[j].name, c.name)) {
                    semantic(
                        "the column name " + utf8(c.name) + " is used twice in SELECT ... INTO", 0);
                }
            }
            if (k < items.size() && items[k].expr && items[k].expr->kind == SqlExprKind::Identity) {
                out.identityColumn = int(k) + 1;
                c.integerCells = false;
            }
        }
        out.sql = std::move(s.sql);
        out.columns = std::move(s.columns);
        out.tables = tables_;
    }

    // ---- INSERT, UPDATE, DELETE ----
    std::vector<SqlResultColumn> targetColumns(const SqlStatement& st, const TableFound& t) {
        if (st.columns.empty()) return t.columns;
        std::vector<SqlResultColumn> cols;
        for (const auto& name : st.columns) {
            const SqlResultColumn* found = nullptr;
            for (const auto& c : t.columns) {
                if (sql_names_equal(c.name, name)) found = &c;
            }
            if (!found) semantic("no column " + utf8(name) + " in " + utf8(st.table), 0);
            for (const auto& c : cols) {
                if (sql_names_equal(c.name, name)) {
                    semantic("the column " + utf8(name) + " is named twice", 0);
                }
            }
            if (found->type.kind == SqlTypeKind::RowVersion) {
                semantic("the row version column " + utf8(name) + " is written by the engine", 0);
            }
            cols.push_back(*found);
        }
        return cols;
    }

    // The value a new record has in a column that the INSERT does not name: NULL where the
    // column allows it, else the empty value of its type, as a record added by a cursor gets.
    static std::string emptyValue(const SqlResultColumn& c) {
        if (c.nullable) return "NULL";
        switch (c.type.kind) {
            case SqlTypeKind::Numeric:
                return "'0'";
            case SqlTypeKind::String:
                return c.type.varying || c.type.length == 0
                           ? "''"
                           : "'" + std::string(size_t(c.type.length), ' ') + "'";
            case SqlTypeKind::Binary:
                return c.type.varying || c.type.length == 0
                           ? "X''"
                           : "X'" + std::string(size_t(c.type.length) * 2, '0') + "'";
            default:
                return "0";
        }
    }

    void rowVersion(const SqlStatement& st, const TableFound& t, SqlTranslation& out) {
        for (const auto& c : t.columns) {
            if (c.type.kind == SqlTypeKind::RowVersion) {
                out.rowVersionTable = st.table;
                out.rowVersionTemporary = t.temporary;
            }
        }
    }

    void insert(const SqlStatement& st, SqlTranslation& out) {
        TableFound t = findTable(st.table, 0);
        std::vector<SqlResultColumn> cols = targetColumns(st, t);
        out.kind = SqlTranslation::Kind::Write;
        out.writtenTable = st.table;
        rowVersion(st, t, out);
        // Columns the statement leaves out get their empty values; the row version its new value.
        std::string names, extra;
        for (const auto& c : cols) names += (names.empty() ? "" : ", ") + columnSql(c);
        for (const auto& c : t.columns) {
            bool named = false;
            for (const auto& n : cols) named = named || sql_names_equal(n.name, c.name);
            if (named) continue;
            names += (names.empty() ? "" : ", ") + columnSql(c);
            extra += ", " + (c.type.kind == SqlTypeKind::RowVersion
                                 ? "?" + std::to_string(st.parameterCount + 1)
                                 : emptyValue(c));
        }
        std::string body;
        if (st.select) {
            for (const auto& part : st.select->parts) {
                if (!part.into.empty()) semantic("INSERT ... SELECT ... INTO", 0);
                size_t n = 0;
                for (const auto& item : part.items) {
                    if (!item.expr) unsupported("INSERT ... SELECT *", 0);
                    ++n;
                }
                if (n != cols.size()) {
                    semantic("INSERT names " + std::to_string(cols.size()) +
                                 " columns but selects " + std::to_string(n),
                             0);
                }
            }
            Targets targets;
            targets.columns = &cols;
            body = select(*st.select, nullptr, targets).sql;
            if (!extra.empty()) body = "SELECT *" + extra + " FROM (" + body + ")";
        } else {
            Scope none;
            body = "VALUES ";
            for (size_t r = 0; r < st.values.size(); ++r) {
                const auto& row = st.values[r];
                if (row.size() != cols.size()) {
                    semantic("INSERT names " + std::to_string(cols.size()) + " columns but gives " +
                                 std::to_string(row.size()) + " values",
                             row.empty() ? 0 : row[0]->offset);
                }
                if (r) body += ", ";
                body += "(";
                for (size_t k = 0; k < row.size(); ++k) {
                    if (k) body += ", ";
                    Tx v = expr(*row[k], none, &cols[k].type);
                    body += storedForm(v, &cols[k]);
                }
                body += extra + ")";
            }
        }
        out.sql = "INSERT INTO " + t.sqlName + " (" + names + ") " + body;
        out.tables = tables_;
    }

    void update(const SqlStatement& st, SqlTranslation& out) {
        out.kind = SqlTranslation::Kind::Write;
        out.writtenTable = st.table;
        if (st.from.empty()) {
            TableFound t = findTable(st.table, 0);
            rowVersion(st, t, out);
            Scope scope;
            scope.sources.push_back({st.table, t.columns, t.rowId});
            std::string sets = assignments(st, scope, t, nullptr, out);
            out.sql = "UPDATE " + t.sqlName + " AS " + quote(st.table) + " SET " + sets;
            if (st.where) out.sql += " WHERE " + condition(*st.where, scope).sql;
            out.tables = tables_;
            return;
        }
        // UPDATE T SET … FROM list: T names a source of the list. The new values are computed by
        // the FROM list with the row id of T's row, and the rows of T are updated from that.
        Scope scope;
        std::string from = fromList(st.from, scope);
        const Source* target = targetOf(st, scope, "UPDATE");
        TableFound t = tableOfSource(st, *target);
        out.writtenTable = tableNameOfSource(st, *target);
        rowVersion(st, t, out);
        std::vector<std::string> values;
        std::string sets = assignments(st, scope, t, &values, out);
        std::string inner = "SELECT " + quote(target->alias) + "." + target->rowId + " AS \"_rid\"";
        for (size_t k = 0; k < values.size(); ++k) {
            inner += ", " + values[k] + " AS \"_v" + std::to_string(k) + "\"";
        }
        inner += " FROM " + from;
        if (st.where) inner += " WHERE " + condition(*st.where, scope).sql;
        out.sql = "UPDATE " + t.sqlName + " AS \"_t\" SET " + sets + " FROM (" + inner +
                  ") AS \"_s\" WHERE \"_t\"." + t.rowId + " = \"_s\".\"_rid\"";
        out.tables = tables_;
    }

    const Source* targetOf(const SqlStatement& st, const Scope& scope, const char* verb) {
        const Source* target = nullptr;
        size_t count = 0;
        for (const auto& s : scope.sources) {
            if (sql_names_equal(s.alias, st.table)) {
                target = &s;
                ++count;
            }
        }
        if (!target || target->rowId.empty()) {
            semantic(
                "the target " + utf8(st.table) + " of " + verb + " is not a table of its FROM list",
                0);
        }
        if (count > 1)
            semantic("the target " + utf8(st.table) + " of " + verb + " is ambiguous", 0);
        return target;
    }

    const SqlTableRef* refOfSource(const SqlStatement& st, const Source& target) {
        std::function<const SqlTableRef*(const SqlTableRef&)> walk =
            [&](const SqlTableRef& r) -> const SqlTableRef* {
            if (r.kind == SqlTableRef::Kind::Table) {
                wstring alias = r.alias.empty() ? r.name : r.alias;
                return sql_names_equal(alias, target.alias) ? &r : nullptr;
            }
            if (r.kind == SqlTableRef::Kind::Join) {
                if (auto* f = walk(*r.left)) return f;
                return walk(*r.right);
            }
            return nullptr;
        };
        for (const auto& r : st.from) {
            if (const SqlTableRef* f = walk(*r)) return f;
        }
        semantic("the target " + utf8(st.table) + " is not a table", 0);
    }

    // The catalogue entry of the table a FROM-list source reads (the target of UPDATE, DELETE).
    TableFound tableOfSource(const SqlStatement& st, const Source& target) {
        const SqlTableRef* r = refOfSource(st, target);
        return findTable(r->name, r->offset);
    }
    wstring tableNameOfSource(const SqlStatement& st, const Source& target) {
        return refOfSource(st, target)->name;
    }

    // "col = value, …". With `values` given, the values are collected for a FROM-list subquery
    // and the assignments read them back from it.
    std::string assignments(const SqlStatement& st, const Scope& scope, const TableFound& t,
                            std::vector<std::string>* values, const SqlTranslation& out) {
        std::string sets;
        for (size_t k = 0; k < st.assignments.size(); ++k) {
            const auto& a = st.assignments[k];
            if (!a.qualifier.empty() && !sql_names_equal(a.qualifier, st.table)) {
                semantic(
                    "UPDATE of " + utf8(st.table) + " assigns a column of " + utf8(a.qualifier),
                    a.value->offset);
            }
            const SqlResultColumn* col = nullptr;
            for (const auto& c : t.columns) {
                if (sql_names_equal(c.name, a.column)) col = &c;
            }
            if (!col) {
                semantic("no column " + utf8(a.column) + " in " + utf8(st.table), a.value->offset);
            }
            if (col->type.kind == SqlTypeKind::RowVersion) {
                semantic("the row version column " + utf8(a.column) + " is written by the engine",
                         a.value->offset);
            }
            for (size_t j = 0; j < k; ++j) {
                if (sql_names_equal(st.assignments[j].column, a.column)) {
                    semantic("the column " + utf8(a.column) + " is assigned twice",
                             a.value->offset);
                }
            }
            Tx v = expr(*a.value, scope, &col->type);
            std::string value = storedForm(v, col);
            if (k) sets += ", ";
            sets += columnSql(*col) + " = ";
            if (values) {
                sets += "\"_s\".\"_v" + std::to_string(values->size()) + "\"";
                values->push_back(value);
            } else {
                sets += value;
            }
        }
        // Every change of a record gives it a new row version.
        for (const auto& c : t.columns) {
            if (c.type.kind != SqlTypeKind::RowVersion || out.rowVersionTable.empty()) continue;
            sets += (sets.empty() ? "" : ", ") + columnSql(c) + " = ?" +
                    std::to_string(st.parameterCount + 1);
        }
        return sets;
    }

    void remove(const SqlStatement& st, SqlTranslation& out) {
        out.kind = SqlTranslation::Kind::Write;
        out.writtenTable = st.table;
        if (st.from.empty()) {
            TableFound t = findTable(st.table, 0);
            Scope scope;
            scope.sources.push_back({st.table, t.columns, t.rowId});
            out.sql = "DELETE FROM " + t.sqlName + " AS " + quote(st.table);
            if (st.where) out.sql += " WHERE " + condition(*st.where, scope).sql;
            out.tables = tables_;
            return;
        }
        // DELETE FROM T FROM list: the rows of T that the FROM list (and WHERE) reaches.
        Scope scope;
        std::string from = fromList(st.from, scope);
        const Source* target = targetOf(st, scope, "DELETE");
        TableFound t = tableOfSource(st, *target);
        out.writtenTable = tableNameOfSource(st, *target);
        std::string inner =
            "SELECT " + quote(target->alias) + "." + target->rowId + " FROM " + from;
        if (st.where) inner += " WHERE " + condition(*st.where, scope).sql;
        out.sql = "DELETE FROM " + t.sqlName + " WHERE " + t.rowId + " IN (" + inner + ")";
        out.tables = tables_;
    }

    const SqlCatalog& catalog_;
    std::vector<wstring> tables_;
    SummedFirst summedFirst_;  // the side of the core being written that is summed before its join
    const bool bindBinaryLiterals_;
    int depth_ = 0;
    int parameterCount_ = 0;
    std::vector<size_t> boundLiterals_;
    bool literalDigitsUsed_ = false;
};

}  // namespace

SqlTranslation SqlTranslator::translate(const SqlStatement& statement, bool bindBinaryLiterals) const {
    return Writer(catalog_, bindBinaryLiterals).statement(statement);
}

}  // namespace lodrix
