// Recursive-descent parser of the engine's physical SQL (see sql_parser.h).
#include "platform/engine/sql_parser.h"

#include <cassert>
#include <string>
#include <vector>

#include "platform/core/stack_room.h"
#include "platform/engine/sql_error.h"
#include "platform/engine/sql_lexer.h"

namespace lodrix {

namespace {

// Words that end an expression or a source, so that they are never taken for an alias.
constexpr const char16_t* kReserved[] = {
    u"SELECT", u"FROM",   u"WHERE", u"GROUP",  u"HAVING", u"ORDER", u"UNION",   u"INTO", u"AS",       u"ON",
    u"INNER",  u"LEFT",   u"RIGHT", u"FULL",   u"OUTER",  u"JOIN",  u"CROSS",   u"AND",  u"OR",       u"NOT",
    u"IN",     u"IS",     u"LIKE",  u"ESCAPE", u"WHEN",   u"THEN",  u"ELSE",    u"END",  u"DESC",     u"ASC",
    u"SET",    u"VALUES", u"BY",    u"WITH",   u"NULL",   u"CASE",  u"BETWEEN", u"ALL",  u"DISTINCT", u"TOP",
};

// SQLite's own highest parameter number (SQLITE_MAX_VARIABLE_NUMBER as built by default).
constexpr int max_parameter_number = 32766;

// Error messages are built as std::string, so names from the UTF-16 text pass through here on
// their way into a SqlError.
std::string narrow(core::wstring_view s) { return core::to_utf8(s); }

// Holds one cursor over the token list and reads forward only, with at most two tokens of
// lookahead. Each grammar method starts on the first token of its construct and leaves the cursor
// on the token after it, so a method that stops early simply leaves the rest for its caller to
// accept or refuse.
class Parser {
public:
    // Tokenising happens in full before any parsing, so an error from the lexer is thrown from
    // this constructor even when an earlier part of the statement is also wrong.
    explicit Parser(core::wstring_view text) : toks_(SqlLexer::tokenize(text)) {}

    SqlStatement statement() {
        SqlStatement st;
        // An opening parenthesis can only start a SELECT here, as in "(SELECT a FROM t) UNION
        // (SELECT b FROM u)", so it goes to select() without being taken.
        if (isWord(u"SELECT") || isSymbol(u"(")) {
            st.kind = SqlStatementKind::Select;
            st.select = select();
        } else if (acceptWord(u"INSERT")) {
            insert(st);
        } else if (acceptWord(u"UPDATE")) {
            update(st);
        } else if (acceptWord(u"DELETE")) {
            remove(st);
        } else if (acceptWord(u"DROP")) {
            expectWord(u"TABLE");
            st.kind = SqlStatementKind::DropTable;
            st.table = name("table name");
        } else if (peek().kind == SqlTokenKind::Name) {
            // A leading name that is no known statement counts as a construct the engine lacks and
            // gives Unsupported with the word in capitals. Anything else, such as a number, is a
            // Syntax error.
            unsupported("statement " + narrow(upper(peek().text)));
        } else {
            syntax("a statement");
        }
        acceptSymbol(u";");
        if (peek().kind != SqlTokenKind::End) syntax("the end of the statement");
        // Set only after the whole text is read, because a later "?" or "?N" may still raise the
        // count.
        st.parameterCount = parameters_;
        return st;
    }

private:
    // The 0-based index of a parameter token: "?" the one after the highest so far, "?N" N - 1
    // (1 to max_parameter_number). The statement's parameter count is the highest number used.
    int parameterIndex(const core::wstring& text, size_t at) {
        // Post-increment gives the old count as the index and raises the count by one. For "? ?5
        // ?" the indexes are 0, 4 and 5 and the final count is 6, since the last "?" follows on
        // from the 5.
        if (text.size() == 1) return parameters_++;
        int number = 0;
        // Stops as soon as the value passes the maximum, so a long run of digits cannot overflow
        // int: the largest value reached is 32766 * 10 + 9. "?0" comes out as 0 and is refused
        // below.
        for (size_t i = 1; i < text.size() && number <= max_parameter_number; ++i)
            number = number * 10 + (text[i] - u'0');
        if (number < 1 || number > max_parameter_number)
            throw SqlError(SqlError::Kind::Syntax, "syntax error: expected a parameter number from 1 to " +
                                                       std::to_string(max_parameter_number) + " at offset " +
                                                       std::to_string(at));
        parameters_ = std::max(parameters_, number);
        return number - 1;
    }

    // ---- token helpers ----
    const SqlToken& peek(size_t ahead = 0) const {
        // Looking beyond the end yields the last token again, so lookahead near the end needs no
        // bounds check by callers. The list must hold at least one token, as size() - 1 would wrap
        // around on an empty one.
        size_t i = std::min(pos_ + ahead, toks_.size() - 1);
        return toks_[i];
    }
    const SqlToken& take() {
        const SqlToken& t = toks_[pos_];
        // The cursor stays on the last token instead of passing it, which keeps toks_[pos_] valid
        // however often this is called. The returned reference stays good because toks_ is not
        // changed after construction.
        if (pos_ + 1 < toks_.size()) ++pos_;
        return t;
    }
    // Changes only a to z, the same range that sql_names_equal folds. Type and function names go
    // through here so that they can be compared with == against literals in capitals.
    static core::wstring upper(core::wstring_view s) {
        core::wstring u(s);
        for (auto& c : u) {
            if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        }
        return u;
    }
    bool isWord(core::wstring_view w, size_t ahead = 0) const {
        const SqlToken& t = peek(ahead);
        // The kind is tested as well as the text, so a string literal 'SELECT' is not mistaken for
        // the keyword.
        return t.kind == SqlTokenKind::Name && sql_names_equal(t.text, w);
    }
    bool isSymbol(core::wstring_view s, size_t ahead = 0) const {
        const SqlToken& t = peek(ahead);
        return t.kind == SqlTokenKind::Symbol && t.text == s;
    }
    // Takes the word only on a match and otherwise leaves the cursor alone. Optional words are
    // therefore read by ignoring the result, and alternatives can be tried one after another.
    bool acceptWord(core::wstring_view w) {
        if (!isWord(w)) return false;
        take();
        return true;
    }
    bool acceptSymbol(core::wstring_view s) {
        if (!isSymbol(s)) return false;
        take();
        return true;
    }
    void expectWord(core::wstring_view w) {
        if (!acceptWord(w)) syntax(narrow(w));
    }
    void expectSymbol(core::wstring_view s) {
        if (!acceptSymbol(s)) syntax("'" + narrow(s) + "'");
    }
    [[noreturn]] void syntax(const std::string& expected) const {
        // Reports the token under the cursor as the one found, so a caller should raise the error
        // before it takes the offending token.
        const SqlToken& t = peek();
        std::string found = t.kind == SqlTokenKind::End ? "the end of the text" : "'" + narrow(t.text) + "'";
        throw SqlError(SqlError::Kind::Syntax, "syntax error: expected " + expected + ", found " + found +
                                                   " at offset " + std::to_string(t.offset));
    }
    [[noreturn]] void tooDeep(const std::string& what) const {
        throw SqlError(SqlError::Kind::Limit, what + " at offset " + std::to_string(peek().offset));
    }
    // Enters one level of `what` (left with --depth_): refused past 200 levels, or earlier when the
    // thread's stack runs short.
    void enter(const char* what) {
        // Expressions, SELECTs, NOT, unary minus and parenthesised sources share this one counter.
        // A scalar subquery inside another costs two levels, one for the expression and one for
        // its SELECT, so about 100 of those fit.
        if (++depth_ > 200) tooDeep(std::string(what) + " nested more than 200 levels deep");
        if (core::stack_short(depth_)) tooDeep(std::string(what) + " nested too deep for the thread's stack");
    }
    [[noreturn]] void unsupported(const std::string& what) const {
        throw SqlError(SqlError::Kind::Unsupported,
                       "unsupported construct: " + what + " at offset " + std::to_string(peek().offset));
    }
    // Applied where a free name is expected. It is what makes "FROM t WHERE" end the source at t
    // instead of giving t the alias WHERE.
    static bool reserved(core::wstring_view w) {
        for (auto r : kReserved) {
            if (sql_names_equal(w, r)) return true;
        }
        return false;
    }
    core::wstring name(const char* what) {
        // The check comes before take(), so the error names the unsuitable word itself.
        if (peek().kind != SqlTokenKind::Name || reserved(peek().text)) syntax(what);
        return take().text;
    }
    // An alias after a source or a select item, with or without AS.
    core::wstring optionalAlias() {
        if (acceptWord(u"AS")) return name("an alias");
        // Without AS a reserved word is no error: it starts the next clause, and an empty string
        // is returned to mean that there is no alias.
        if (peek().kind == SqlTokenKind::Name && !reserved(peek().text)) return take().text;
        return {};
    }
    int64_t integer(const char* what) {
        if (peek().kind != SqlTokenKind::Number) syntax(what);
        const auto& t = take().text;
        // Eighteen digits are at most 999999999999999999, which fits in int64_t, so the loop below
        // cannot overflow. The token carries no sign, so the result is zero or more.
        if (t.size() > 18 || t.find(u'.') != core::wstring::npos) syntax(what);
        int64_t v = 0;
        for (char16_t c : t) v = v * 10 + (c - u'0');
        return v;
    }

    // ---- statements ----
    std::unique_ptr<SqlSelect> select() {
        // Derived tables nest through here alone: each SELECT is a level.
        enter("SELECT");
        // The parts are kept as a flat list in reading order, and unionAll has one entry fewer
        // than parts: unionAll[i] tells how parts[i] and parts[i + 1] are combined.
        auto s = std::make_unique<SqlSelect>();
        s->parts.push_back(selectCore());
        while (acceptWord(u"UNION")) {
            s->unionAll.push_back(acceptWord(u"ALL"));
            s->parts.push_back(selectCore());
        }
        // ORDER BY is read here and not in selectCore(), so it belongs to the whole UNION and not
        // to its last part. A parenthesised part holding its own ORDER BY fails at the closing
        // parenthesis.
        if (acceptWord(u"ORDER")) {
            expectWord(u"BY");
            do {
                SqlOrderItem item;
                item.expr = expr();
                if (acceptWord(u"DESC")) {
                    item.descending = true;
                } else {
                    // ASC is the default, so the word is taken and leaves no trace in the tree.
                    acceptWord(u"ASC");
                }
                s->orderBy.push_back(std::move(item));
            } while (acceptSymbol(u","));
        }
        --depth_;
        return s;
    }

    SqlSelectCore selectCore() {
        SqlSelectCore c;
        if (acceptSymbol(u"(")) {
            // A parenthesised part of a UNION: only a plain part is accepted.
            enter("SELECT");
            c = selectCore();
            --depth_;
            expectSymbol(u")");
            return c;
        }
        expectWord(u"SELECT");
        // DISTINCT, ALL and TOP may come in any order before the items, and a repeated TOP
        // replaces the earlier count. ALL is read and has no effect.
        for (;;) {
            if (acceptWord(u"DISTINCT")) {
                c.distinct = true;
            } else if (acceptWord(u"ALL")) {
            } else if (acceptWord(u"TOP")) {
                c.top = integer("a row count after TOP");
            } else {
                break;
            }
        }
        do {
            c.items.push_back(selectItem());
        } while (acceptSymbol(u","));
        // The clauses are tried once each in this fixed order. One that is out of place, such as a
        // WHERE after GROUP BY, stays unread and makes the caller fail on it.
        if (acceptWord(u"INTO")) c.into = name("a table name after INTO");
        if (acceptWord(u"FROM")) c.from = fromList();
        if (acceptWord(u"WHERE")) c.where = expr();
        if (acceptWord(u"GROUP")) {
            expectWord(u"BY");
            do {
                c.groupBy.push_back(expr());
            } while (acceptSymbol(u","));
        }
        if (acceptWord(u"HAVING")) c.having = expr();
        return c;
    }

    SqlSelectItem selectItem() {
        SqlSelectItem item;
        // A bare "*" is an item with neither an expression nor a qualifier, which is how it
        // differs from "t.*" and from a computed item.
        if (acceptSymbol(u"*")) return item;
        // Two tokens of lookahead are needed because "t.*" and "t.a" begin alike, and only the
        // first is handled here. The column form goes to expr() with nothing taken.
        if (peek().kind == SqlTokenKind::Name && isSymbol(u".", 1) && isSymbol(u"*", 2)) {
            item.starQualifier = take().text;
            take();
            take();
            return item;
        }
        item.expr = expr();
        item.alias = optionalAlias();
        return item;
    }

    std::vector<SqlTableRefPtr> fromList() {
        std::vector<SqlTableRefPtr> list;
        do {
            // A join binds tighter than a comma: "a, b JOIN c ON x" gives two entries, the table a
            // and the join of b with c.
            list.push_back(joined());
        } while (acceptSymbol(u","));
        return list;
    }

    SqlTableRefPtr joined() {
        // Joins group to the left: "a JOIN b ON x JOIN c ON y" becomes a join whose left side is
        // the join of a and b. The tree so far is moved into each new node as its left child.
        SqlTableRefPtr left = source();
        // A chain of joins is a tree as deep as it is long (SQLite joins at most 64 tables).
        for (int joins = 0;; ++joins) {
            // The counter holds the joins already built, so a chain of 200 passes and one of 201
            // throws on the round after its last join.
            if (joins > 200) tooDeep("a chain of more than 200 joins");
            // Remembered before the join words are taken, so that the node points at INNER, LEFT
            // or JOIN and not at the source that follows.
            size_t at = peek().offset;
            SqlJoinKind kind;
            if (acceptWord(u"INNER")) {
                kind = SqlJoinKind::Inner;
            } else if (acceptWord(u"LEFT")) {
                kind = SqlJoinKind::Left;
                acceptWord(u"OUTER");
            } else if (acceptWord(u"RIGHT")) {
                kind = SqlJoinKind::Right;
                acceptWord(u"OUTER");
            } else if (acceptWord(u"FULL")) {
                kind = SqlJoinKind::Full;
                acceptWord(u"OUTER");
            } else if (acceptWord(u"CROSS")) {
                kind = SqlJoinKind::Cross;
            } else if (isWord(u"JOIN")) {
                kind = SqlJoinKind::Inner;
            } else {
                return left;
            }
            expectWord(u"JOIN");
            auto j = std::make_unique<SqlTableRef>();
            j->kind = SqlTableRef::Kind::Join;
            j->join = kind;
            j->offset = at;
            j->left = std::move(left);
            j->right = source();
            // CROSS JOIN has no condition, so an ON after it is left unread and ends in a syntax
            // error.
            if (kind != SqlJoinKind::Cross) {
                expectWord(u"ON");
                j->on = expr();
            }
            left = std::move(j);
        }
    }

    SqlTableRefPtr source() {
        // Parenthesised sources recurse through joined() and back to this method without calling
        // enter(), so the depth they add at ++depth_ is checked here on the next entry.
        if (depth_ > 200) tooDeep("sources nested more than 200 levels deep");
        if (core::stack_short(depth_)) tooDeep("sources nested too deep for the thread's stack");
        auto r = std::make_unique<SqlTableRef>();
        r->offset = peek().offset;
        if (acceptSymbol(u"(")) {
            // Only a SELECT directly after the parenthesis makes a derived table. Anything else is
            // a parenthesised join, which may itself begin with a derived table, as in "((SELECT a
            // FROM t) d JOIN u ON x)".
            if (isWord(u"SELECT")) {
                r->kind = SqlTableRef::Kind::Derived;
                r->subquery = select();
                expectSymbol(u")");
                r->alias = optionalAlias();
                if (r->alias.empty()) syntax("an alias after a derived table");
                return r;
            }
            ++depth_;
            SqlTableRefPtr inner = joined();
            --depth_;
            expectSymbol(u")");
            // The parentheses leave no node of their own. The grouping shows only in the shape of
            // the join tree.
            return inner;
        }
        r->name = name("a table name");
        r->alias = optionalAlias();
        // WITH is reserved, so optionalAlias() has left it in place, and a table hint is reported
        // as unsupported instead of as a stray word.
        if (isWord(u"WITH") && isSymbol(u"(", 1)) unsupported("table hint WITH(...)");
        return r;
    }

    void insert(SqlStatement& st) {
        st.kind = SqlStatementKind::Insert;
        acceptWord(u"INTO");
        st.table = name("a table name");
        // A parenthesis after the table name opens either a column list or a parenthesised SELECT,
        // and the token behind it decides. In the second case nothing is taken and the parenthesis
        // is handled further down.
        if (isSymbol(u"(") && !isWord(u"SELECT", 1)) {
            take();
            do {
                st.columns.push_back(name("a column name"));
            } while (acceptSymbol(u","));
            expectSymbol(u")");
        }
        if (acceptWord(u"VALUES")) {
            do {
                expectSymbol(u"(");
                std::vector<SqlExprPtr> row;
                do {
                    row.push_back(expr());
                } while (acceptSymbol(u","));
                expectSymbol(u")");
                st.values.push_back(std::move(row));
            } while (acceptSymbol(u","));
            return;
        }
        if (acceptSymbol(u"(")) {
            st.select = select();
            expectSymbol(u")");
            return;
        }
        if (!isWord(u"SELECT")) syntax("SELECT or VALUES");
        st.select = select();
    }

    void update(SqlStatement& st) {
        st.kind = SqlStatementKind::Update;
        st.table = name("a table name");
        expectWord(u"SET");
        do {
            SqlAssignment a;
            a.column = name("a column name");
            if (acceptSymbol(u".")) {
                // The first name is read as the column and becomes the qualifier once a dot
                // follows: "t.a = 1" ends with qualifier t and column a.
                a.qualifier = std::move(a.column);
                a.column = name("a column name");
            }
            // The first "=" is the assignment and is taken here, so a second one belongs to the
            // value: "a = b = c" assigns the comparison of b with c to a.
            expectSymbol(u"=");
            a.value = expr();
            st.assignments.push_back(std::move(a));
        } while (acceptSymbol(u","));
        if (acceptWord(u"FROM")) st.from = fromList();
        if (acceptWord(u"WHERE")) st.where = expr();
    }

    void remove(SqlStatement& st) {
        st.kind = SqlStatementKind::Delete;
        // The two FROMs differ in role. The optional first one only introduces the target table,
        // while the one after the table name lists the sources, as in "DELETE FROM t FROM t JOIN u
        // ON x".
        acceptWord(u"FROM");
        st.table = name("a table name");
        if (acceptWord(u"FROM")) st.from = fromList();
        if (acceptWord(u"WHERE")) st.where = expr();
    }

    // ---- expressions ----
    SqlExprPtr make(SqlExprKind k, size_t offset) {
        auto e = std::make_unique<SqlExpr>();
        e->kind = k;
        e->offset = offset;
        return e;
    }
    SqlExprPtr binary(core::wstring op, SqlExprPtr a, SqlExprPtr b) {
        // The offset is read from the left operand before it is moved into args, so a binary node
        // points at where its leftmost operand begins.
        auto e = make(SqlExprKind::Binary2, a->offset);
        e->text = std::move(op);
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    // The entry point for a full expression wherever one may nest, which is why the level is
    // counted here. The methods below it run from the loosest binding to the tightest: OR, AND,
    // NOT, comparisons, plus and minus, times and divide, sign, primary.
    SqlExprPtr expr() {
        enter("expression");
        SqlExprPtr e = orExpr();
        --depth_;
        return e;
    }

    // Loops instead of recursing, so a long chain costs no stack and groups to the left. "a OR b
    // AND c" gives OR(a, AND(b, c)), because andExpr() has taken the AND before control returns
    // here.
    SqlExprPtr orExpr() {
        SqlExprPtr e = andExpr();
        while (acceptWord(u"OR")) e = binary(u"OR", std::move(e), andExpr());
        return e;
    }
    SqlExprPtr andExpr() {
        SqlExprPtr e = notExpr();
        while (acceptWord(u"AND")) e = binary(u"AND", std::move(e), notExpr());
        return e;
    }
    SqlExprPtr notExpr() {
        size_t at = peek().offset;
        // While pending_ holds an operand, a NOT under the cursor comes after that operand, as in
        // "CAST(CAST(a AS t1) NOT IN (1) AS t2)". Taking it as a prefix would misread the
        // expression, so it is left to predicate().
        if (!pending_ && acceptWord(u"NOT")) {
            // A run such as NOT NOT NOT recurses here without passing through expr(), so each NOT
            // counts as a level of its own.
            enter("NOT");
            auto e = make(SqlExprKind::Not, at);
            e->args.push_back(notExpr());
            --depth_;
            return e;
        }
        // NOT binds looser than a comparison, so "NOT a = b" negates the whole of "a = b".
        return predicate();
    }

    SqlExprPtr predicate() {
        SqlExprPtr left = additive();
        static constexpr const char16_t* kCompare[] = {u"=", u"<>", u"!=", u"<", u"<=", u">", u">="};
        for (auto op : kCompare) {
            // The order of the list does not matter, since a symbol token is compared whole and
            // "<" does not match "<=". A comparison returns at once, so "a = b = c" without
            // parentheses stops at the second "=".
            if (acceptSymbol(op)) {
                core::wstring o = op;
                // Both spellings of inequality become "<>", so users of the tree meet only one.
                if (o == u"!=") o = u"<>";
                return binary(o, std::move(left), additive());
            }
        }
        bool negated = false;
        // NOT is taken only when IN, LIKE or BETWEEN follows it, because elsewhere it does not
        // belong to this operand.
        if (isWord(u"NOT") && (isWord(u"IN", 1) || isWord(u"LIKE", 1) || isWord(u"BETWEEN", 1))) {
            take();
            negated = true;
        }
        if (acceptWord(u"IN")) return inList(std::move(left), negated);
        if (acceptWord(u"LIKE")) {
            // The arguments are the tested value, the pattern and, only when ESCAPE is given, the
            // escape character, so two or three entries tell the forms apart.
            auto e = make(SqlExprKind::Like, left->offset);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            if (acceptWord(u"ESCAPE")) e->args.push_back(additive());
            return e;
        }
        if (isWord(u"BETWEEN")) unsupported("BETWEEN");
        if (acceptWord(u"IS")) {
            auto e = make(SqlExprKind::IsNull, left->offset);
            e->negated = acceptWord(u"NOT");
            expectWord(u"NULL");
            e->args.push_back(std::move(left));
            return e;
        }
        return left;
    }

    SqlExprPtr inList(SqlExprPtr left, bool negated) {
        auto e = make(SqlExprKind::In, left->offset);
        e->negated = negated;
        // args[0] is the tested value and the listed values follow it: "x IN (1, 2)" has three
        // arguments. With a subquery it stays the only argument. An empty list fails, since expr()
        // finds no expression at the closing parenthesis.
        e->args.push_back(std::move(left));
        expectSymbol(u"(");
        if (isWord(u"SELECT")) {
            e->subquery = select();
        } else {
            do {
                e->args.push_back(expr());
            } while (acceptSymbol(u","));
        }
        expectSymbol(u")");
        return e;
    }

    SqlExprPtr additive() {
        SqlExprPtr e = multiplicative();
        for (;;) {
            if (acceptSymbol(u"+")) {
                // The operator is already taken, so the right operand starts at the cursor.
                // Growing the tree leftwards makes "a - b - c" mean (a - b) - c.
                e = binary(u"+", std::move(e), multiplicative());
            } else if (acceptSymbol(u"-")) {
                e = binary(u"-", std::move(e), multiplicative());
            } else {
                return e;
            }
        }
    }
    SqlExprPtr multiplicative() {
        SqlExprPtr e = unary();
        for (;;) {
            if (acceptSymbol(u"*")) {
                e = binary(u"*", std::move(e), unary());
            } else if (acceptSymbol(u"/")) {
                e = binary(u"/", std::move(e), unary());
            } else {
                return e;
            }
        }
    }
    SqlExprPtr unary() {
        // With an operand pending, a "-" under the cursor is a subtraction from it and not a sign:
        // in "CAST(CAST(a AS t1) - b AS t2)" it stands between the inner cast and b.
        if (pending_) return primary();
        size_t at = peek().offset;
        if (acceptSymbol(u"-")) {
            // Repeated signs recurse in this method alone, so they have to be counted here.
            enter("expression");
            auto e = make(SqlExprKind::Negate, at);
            e->args.push_back(unary());
            --depth_;
            return e;
        }
        if (acceptSymbol(u"+")) return unary();
        return primary();
    }

    SqlExprPtr primary() {
        // Moving the pointer out also empties pending_, so the ready operand is used exactly once
        // and the next primary reads tokens again.
        if (pending_) return std::move(pending_);
        const SqlToken& t = peek();
        size_t at = t.offset;
        switch (t.kind) {
            case SqlTokenKind::Number: {
                auto e = make(SqlExprKind::Number, at);
                // Literals keep their text as written. No conversion takes place in the parser, so
                // digits are not rounded here.
                e->text = take().text;
                return e;
            }
            case SqlTokenKind::String: {
                auto e = make(SqlExprKind::String, at);
                e->text = take().text;
                return e;
            }
            case SqlTokenKind::Binary: {
                auto e = make(SqlExprKind::Binary, at);
                e->text = take().text;
                return e;
            }
            case SqlTokenKind::Timestamp: {
                auto e = make(SqlExprKind::Timestamp, at);
                e->text = take().text;
                return e;
            }
            case SqlTokenKind::Parameter: {
                const core::wstring text = take().text;
                auto e = make(SqlExprKind::Parameter, at);
                e->index = parameterIndex(text, at);
                return e;
            }
            case SqlTokenKind::Symbol:
                if (acceptSymbol(u"(")) {
                    // Parentheses around a SELECT make a subquery node, while others only group
                    // and return the inner expression unchanged.
                    if (isWord(u"SELECT")) {
                        auto e = make(SqlExprKind::Subquery, at);
                        e->subquery = select();
                        expectSymbol(u")");
                        return e;
                    }
                    SqlExprPtr inner = expr();
                    expectSymbol(u")");
                    return inner;
                }
                // syntax() does not return, so control cannot run on into the next case.
                syntax("an expression");
            case SqlTokenKind::End: syntax("an expression");
            case SqlTokenKind::Name: break;
        }
        return namedPrimary();
    }

    SqlExprPtr namedPrimary() {
        size_t at = peek().offset;
        // These words are tried before the reserved() check below because NULL and CASE are
        // themselves on the reserved list.
        if (acceptWord(u"NULL")) return make(SqlExprKind::Null, at);
        if (acceptWord(u"TRUE")) return make(SqlExprKind::True, at);
        if (acceptWord(u"FALSE")) return make(SqlExprKind::False, at);
        if (acceptWord(u"CASE")) return caseExpr(at);
        if (acceptWord(u"CAST")) return castExpr(at);
        if (acceptWord(u"EXISTS")) {
            auto e = make(SqlExprKind::Exists, at);
            expectSymbol(u"(");
            e->subquery = select();
            expectSymbol(u")");
            return e;
        }
        // IDENTITY counts as the special form only with a parenthesis after it. On its own it is
        // an ordinary column name.
        if (isWord(u"IDENTITY") && isSymbol(u"(", 1)) return identity(at);
        if (reserved(peek().text)) syntax("an expression");
        core::wstring first = take().text;
        if (isSymbol(u"(")) return function(std::move(first), at);
        auto e = make(SqlExprKind::Column, at);
        if (acceptSymbol(u".")) {
            e->qualifier = std::move(first);
            e->text = name("a column name");
        } else {
            e->text = std::move(first);
        }
        // One qualifier is the limit: "t.a" is accepted, while "s.t.a" is reported as unsupported.
        if (isSymbol(u".")) unsupported("a column name of more than two parts");
        return e;
    }

    SqlExprPtr identity(size_t at) {
        take();
        expectSymbol(u"(");
        if (!acceptWord(u"INT")) unsupported("IDENTITY of a type other than INT");
        expectSymbol(u",");
        int64_t seed = integer("the seed of IDENTITY");
        expectSymbol(u",");
        int64_t step = integer("the increment of IDENTITY");
        expectSymbol(u")");
        // The node carries no seed or step, so values other than 1 have to be refused here or they
        // would be lost.
        if (seed != 1 || step != 1) unsupported("IDENTITY with a seed or increment other than 1");
        return make(SqlExprKind::Identity, at);
    }

    SqlExprPtr caseExpr(size_t at) {
        // The arguments are one flat list: the operand if hasOperand, then pairs of WHEN and THEN,
        // then the ELSE value if hasElse. "CASE x WHEN 1 THEN 2 ELSE 3 END" and a CASE with two
        // WHEN pairs both have four arguments, so the flags are needed to tell them apart.
        auto e = make(SqlExprKind::Case, at);
        if (!isWord(u"WHEN")) {
            e->hasOperand = true;
            e->args.push_back(expr());
        }
        if (!isWord(u"WHEN")) syntax("WHEN");
        while (acceptWord(u"WHEN")) {
            e->args.push_back(expr());
            expectWord(u"THEN");
            e->args.push_back(expr());
        }
        if (acceptWord(u"ELSE")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expectWord(u"END");
        return e;
    }

    // CAST(x AS t). A product is written as a run of casts, CAST(CAST(CAST(a AS t1) * b AS t2) *
    // c AS t3): the CASTs opening one another are read in a loop, and the rest of each argument
    // after its inner cast as an expression that begins with that cast (pending_), so that the
    // length of the run costs no stack.
    SqlExprPtr castExpr(size_t at) {
        // Offsets of the casts still open, innermost last. For the product above, with its first
        // CAST at offset 0, this holds 0, 5 and 10, and the casts are closed in the order 10, 5,
        // 0.
        std::vector<size_t> opened{at};
        expectSymbol(u"(");
        while (isWord(u"CAST") && isSymbol(u"(", 1)) {
            opened.push_back(take().offset);
            take();
        }
        // Reads the innermost argument, which is plain a in the product above. The loop then
        // closes one cast per round.
        SqlExprPtr argument = expr();
        for (;;) {
            auto e = make(SqlExprKind::Cast, opened.back());
            opened.pop_back();
            e->args.push_back(std::move(argument));
            expectWord(u"AS");
            e->castType = typeSpec();
            expectSymbol(u")");
            if (opened.empty()) return e;
            // The finished cast becomes the first operand of the enclosing argument. In the
            // product, the cast to t1 is handed over, expr() reads "* b" onto it, and the next
            // round closes that product as the cast to t2.
            pending_ = std::move(e);
            argument = expr();
            // expr() must have used the operand up through primary(). One left over would turn up
            // in the middle of a later expression.
            assert(!pending_);
        }
    }

    int lengthArg(const char* what, bool required) {
        if (!acceptSymbol(u"(")) {
            if (required) syntax(what);
            return 0;
        }
        int64_t n = integer(what);
        // Checked before the narrowing below, so the value fits in int.
        if (n > 1000000000) syntax(what);
        expectSymbol(u")");
        return int(n);
    }

    SqlType typeSpec() {
        if (peek().kind != SqlTokenKind::Name) syntax("a type name");
        core::wstring t = upper(take().text);
        SqlType type;
        if (t == u"LOGICAL") {
            type = SqlType::of(SqlTypeKind::Logical);
        } else if (t == u"NUMERIC") {
            // NUMERIC without parentheses means precision 10 and scale 0. With a precision alone
            // the scale stays 0.
            int p = 10, s = 0;
            if (acceptSymbol(u"(")) {
                p = int(integer("a precision"));
                if (acceptSymbol(u",")) s = int(integer("a scale"));
                expectSymbol(u")");
            }
            if (p < 1 || p > 38 || s > p) syntax("a precision of 1 to 38 and a scale not above it");
            type = SqlType::numeric(p, s);
        } else if (t == u"DATETIME") {
            type = SqlType::of(SqlTypeKind::DateTime);
        } else if (t == u"NCHAR") {
            type = SqlType::string(lengthArg("a length", true), false);
        } else if (t == u"NVARCHAR") {
            type = SqlType::string(lengthArg("a length", true), true);
        } else if (t == u"NTEXT") {
            type = SqlType::string(0, true);
        } else if (t == u"BINARY") {
            type = SqlType::binary(lengthArg("a length", true), false);
        } else if (t == u"VARBINARY") {
            type = SqlType::binary(lengthArg("a length", true), true);
        } else if (t == u"IMAGE") {
            type = SqlType::binary(0, true);
        } else if (t == u"ROWVERSION") {
            type = SqlType::of(SqlTypeKind::RowVersion);
        } else {
            throw SqlError(SqlError::Kind::Unsupported, "unsupported construct: CAST to type " + narrow(t));
        }
        if (type.kind == SqlTypeKind::String) {
            // Every string of the engine compares without regard to case; the word may be given.
            acceptWord(u"NOCASE");
            type.nocase = true;
        }
        return type;
    }

    SqlExprPtr function(core::wstring fname, size_t at) {
        core::wstring up = upper(fname);
        static constexpr const char16_t* kKnown[] = {u"SUM",       u"AVG",      u"MIN",     u"MAX",  u"COUNT",
                                                     u"SUBSTRING", u"DATEPART", u"DATEADD", u"FLOOR"};
        bool known = false;
        for (auto k : kKnown) known = known || up == k;
        // Refused before the arguments are read, so an unknown function is reported by its name
        // even when its arguments would not parse.
        if (!known) {
            throw SqlError(SqlError::Kind::Unsupported,
                           "unsupported construct: function " + narrow(up) + " at offset " + std::to_string(at));
        }
        auto e = make(SqlExprKind::Function, at);
        e->text = up;
        expectSymbol(u"(");
        // COUNT(*) returns with the star flag and no arguments, ahead of the argument count check,
        // which would demand one.
        if (up == u"COUNT" && acceptSymbol(u"*")) {
            e->star = true;
            expectSymbol(u")");
            return e;
        }
        if (acceptWord(u"DISTINCT")) {
            e->distinct = true;
        } else {
            acceptWord(u"ALL");
        }
        if (up == u"DATEPART" || up == u"DATEADD") {
            // The date part is a bare word and not a column of a table, but it is stored as a
            // Column node in args[0], in capitals. Code that resolves columns has to leave this
            // argument out.
            auto part = make(SqlExprKind::Column, peek().offset);
            if (peek().kind != SqlTokenKind::Name) syntax("a date part");
            part->text = upper(take().text);
            e->args.push_back(std::move(part));
            expectSymbol(u",");
        }
        do {
            e->args.push_back(expr());
        } while (acceptSymbol(u","));
        expectSymbol(u")");
        // The counts include the date part: DATEADD takes the part and two expressions, DATEPART
        // the part and one. Functions not named here take a single argument.
        size_t want = up == u"SUBSTRING" || up == u"DATEADD" ? 3 : up == u"DATEPART" ? 2 : 1;
        if (e->args.size() != want) {
            throw SqlError(SqlError::Kind::Syntax, "function " + narrow(up) + " takes " + std::to_string(want) +
                                                       " arguments, at offset " + std::to_string(at));
        }
        return e;
    }

    std::vector<SqlToken> toks_;
    // Index of the next unread token, kept below toks_.size() by take().
    size_t pos_ = 0;
    // Highest parameter number used so far, which is also the 0-based index that the next plain
    // "?" receives.
    int parameters_ = 0;
    // Levels entered and not yet left. An exception skips the matching decrements, so a Parser
    // cannot be used again after it has thrown.
    int depth_ = 0;
    SqlExprPtr pending_;  // a primary already read, which the next expression begins with
};

}  // namespace

// A fresh Parser for each call, so the cursor, depth and parameter count start from zero and are
// dropped with it on an error.
SqlStatement SqlParser::parse(core::wstring_view text) { return Parser(text).statement(); }

// Frees the argument tree in a loop. A sum of many terms is a tree as deep as it is long, and the
// default destruction would recurse once per term and could exhaust the stack.
SqlExpr::~SqlExpr() {
    std::vector<std::unique_ptr<SqlExpr>> pending = std::move(args);
    while (!pending.empty()) {
        std::unique_ptr<SqlExpr> e = std::move(pending.back());
        pending.pop_back();
        // The children move to the list before their parent dies, so the parent's own destructor
        // finds no arguments and does not recurse through them. Subqueries are still destroyed
        // along with their node.
        for (auto& a : e->args) pending.push_back(std::move(a));
        e->args.clear();
    }
}

// Returns the first column whose name matches without regard to ASCII case, or null if there is
// none. The pointer leads into columns and is good only as long as that vector is not changed.
const SqlColumnInfo* SqlTableInfo::column(core::wstring_view name) const {
    for (const auto& c : columns) {
        if (sql_names_equal(c.name, name)) return &c;
    }
    return nullptr;
}

// Folds only a to z, so "Name" equals "NAME" while accented letters must match exactly. Keywords
// and column names share this rule. The length test comes first and keeps b[i] within range.
bool sql_names_equal(core::wstring_view a, core::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace lodrix
