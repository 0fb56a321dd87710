// The writer behind SqlTranslator (sql_translator.h): one statement translated into SQLite text,
// each expression with its engine type. Its work is split by what it writes, one file each:
// sql_translator.cpp (the statement kinds), sql_translator_names.cpp (tables and column names),
// sql_translator_types.cpp (literals, numeric forms, CAST), sql_translator_expressions.cpp,
// sql_translator_arithmetic.cpp, sql_translator_comparisons.cpp, sql_translator_functions.cpp,
// sql_translator_from.cpp (FROM, sums before the join), sql_translator_select.cpp and
// sql_translator_writes.cpp (INSERT, UPDATE, DELETE). Only those files include it.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/stack_room.h"
#include "platform/engine/sql_decimal.h"
#include "platform/engine/sql_error.h"
#include "platform/engine/sql_translator.h"

namespace lodrix::sql_translation {

using core::wstring;
using core::wstring_view;

// One translated expression.
struct Tx {
    std::string sql;
    SqlType type;
    bool intCells = false;               // NUMERIC held as a plain SQLite integer (COUNT, DATEPART, IDENTITY)
    bool atomic = true;                  // needs no parentheses as an operand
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

// Terms of a chain in one call or one bracket: SQLite takes at most 127 arguments in a call and
// builds an expression no more than 1,000 levels high (each term of a run of an operator is a
// level), so longer chains are written in groups of this many terms.
inline constexpr size_t chain_group = 100;

// sql_translator.cpp
[[noreturn]] void semantic(const std::string& what, size_t offset);
[[noreturn]] void unsupported(const std::string& what, size_t offset);

// sql_translator_names.cpp
std::string utf8(wstring_view s);
std::string quote(std::string_view name);
std::string quote(wstring_view name);
std::string columnSql(const SqlResultColumn& c);

// sql_translator_types.cpp
const char* kindName(SqlTypeKind k);
std::string stringLiteral(wstring_view text);
bool isLiteral(const SqlExpr& e);
std::string collationOf(const SqlType& type, bool intCells);

// sql_translator_expressions.cpp
std::string paren(const Tx& t);
std::string joined_terms(const std::vector<std::string>& terms, size_t from, size_t to, std::string_view separator);
std::string joined_chain(std::vector<std::string> terms, std::string_view separator);

// sql_translator_arithmetic.cpp
std::string chained_call(std::string_view function, const std::vector<std::string>& steps,
                         const std::vector<std::string>& terms);
std::string numbers_call(const std::vector<std::string>& steps, const std::vector<std::string>& terms);

class Writer {
public:
    Writer(const SqlCatalog& catalog, bool bindBinaryLiterals)
        : catalog_(catalog), bindBinaryLiterals_(bindBinaryLiterals) {}

    SqlTranslation statement(const SqlStatement& st);

private:
    struct TableFound {
        std::string sqlName;
        std::vector<SqlResultColumn> columns;
        std::string rowId;
        bool temporary = false;
    };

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

    // What a chain of arithmetic has written so far and not yet closed: the terms of one call of
    // the exact functions (a chain of numbers), of "||" (strings) or of lx_concat (bytes).
    struct OpenChain {
        enum class Kind { None, Numbers, Text, Bytes } kind = Kind::None;
        // Numbers: for each term after the first, its operator and the casts that follow it.
        std::vector<std::string> steps;
        std::vector<std::string> terms;
    };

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

    // What a walk over an expression does after a node: stop, go into its operands, or past them.
    enum class Walk { Stop, Into, Past };

    struct CoreOut {
        std::string head;  // SELECT … FROM … WHERE … GROUP BY … HAVING …
        std::vector<SqlResultColumn> columns;
        std::vector<bool> identity;
        Scope scope;
        // The text of each result column and its number from 1 (the first of equal texts), kept
        // when the core is grouped or ordered (see groupOrOrderTerm).
        std::unordered_map<std::string, size_t> ordinals;
    };

    // Target typing of the select list: for INSERT … SELECT the target columns, for SELECT … INTO
    // the request to store numbers in their encoded form.
    struct Targets {
        const std::vector<SqlResultColumn>* columns = nullptr;
        bool into = false;
        bool encodeNumbers = false;  // numbers leave in their encoded form only
        bool comparedRows = false;   // a part of a UNION that drops equal rows
    };

    // The statement kinds (sql_translator.cpp).
    void translateStatement(const SqlStatement& st, SqlTranslation& out);

    // Tables and column names (sql_translator_names.cpp).
    TableFound findTable(wstring_view name, size_t offset);
    const SqlResultColumn* findIn(const Source& s, wstring_view column) const;
    Tx column(const SqlExpr& e, const Scope& scope);

    // Numeric forms, literals and CAST (sql_translator_types.cpp).
    static std::string encoded(const Tx& t);
    static std::string asInteger(const Tx& t);
    static bool plainInteger(const Tx& t);
    Tx number(const SqlExpr& e, const SqlType* hint);
    Tx binaryLiteral(const SqlExpr& e, const SqlType* hint);
    Tx literal(const SqlExpr& e, const SqlType* hint);
    Tx cast(const SqlExpr& e, const Scope& scope, const SqlType* hint);

    // Expressions (sql_translator_expressions.cpp).
    Tx expr(const SqlExpr& e, const Scope& scope, const SqlType* hint = nullptr);
    Tx condition(const SqlExpr& e, const Scope& scope);
    std::pair<Tx, Tx> operands(const SqlExpr& a, const SqlExpr& b, const Scope& scope, const SqlType* hint);
    Tx negate(const SqlExpr& e, const Scope& scope);
    Tx binary(const SqlExpr& e, const Scope& scope, const SqlType* hint);
    Tx caseExpr(const SqlExpr& e, const Scope& scope, const SqlType* hint);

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

    // Arithmetic (sql_translator_arithmetic.cpp).
    static SqlType numericResult(const SqlType& a, const SqlType& b, char op);
    static bool isArithmetic(const SqlExpr& e);
    static bool isNumericCast(const SqlExpr& e);
    static std::vector<const SqlExpr*> chainSteps(const SqlExpr& top);
    Tx arithmetic(const SqlExpr& e, const Scope& scope, const SqlType* hint);
    Tx arithmeticChain(const std::vector<const SqlExpr*>& nodes, const Scope& scope, const SqlType* hint);
    Tx castStep(const SqlExpr& node, Tx a, OpenChain& chain);
    static void closeChain(Tx& t, OpenChain& chain);
    Tx arithmeticStep(const SqlExpr& node, Tx a, const Tx& b, OpenChain& chain);

    // Comparisons, IN and LIKE (sql_translator_comparisons.cpp).
    Tx comparison(const SqlExpr& e, const Scope& scope);
    void compareForms(const Tx& a, const Tx& b, std::string& l, std::string& r, size_t offset);
    static std::string padded(const wstring& text, const SqlType& fixed);
    static std::string groupKey(const Tx& g);
    static std::string operand(const Tx& t);
    Tx in(const SqlExpr& e, const Scope& scope);
    Tx like(const SqlExpr& e, const Scope& scope);

    // Functions (sql_translator_functions.cpp).
    Tx function(const SqlExpr& e, const Scope& scope);
    Tx dateArg(const SqlExpr& e, const Scope& scope);

    // FROM and the sums before the join (sql_translator_from.cpp).
    std::string fromRef(const SqlTableRef& ref, Scope& scope);
    std::string fromList(const std::vector<SqlTableRefPtr>& list, Scope& scope);
    static bool onlySummed(const SqlExpr& top, const wstring& alias, const wstring& other,
                           std::vector<wstring>& summed);
    static SummedFirst summedFirstOf(const SqlSelectCore& c, const std::vector<SqlOrderItem>& orderBy);
    std::optional<std::string> summedFirst(const Source& source, const std::string& sqlName) const;

    // SELECT (sql_translator_select.cpp).
    std::string storedForm(const Tx& v, const SqlResultColumn* target);
    static bool hasAggregate(const SqlExpr& top);
    static bool selectsAggregate(const SqlSelectCore& c);
    static Tx groupOrOrderTerm(Tx t, const CoreOut& core);
    CoreOut core(const SqlSelectCore& c, const Scope* parent, const Targets& targets, bool ordered);
    std::string orderBy(const SqlSelect& sel, const CoreOut& first, bool compound);
    static bool mixedNumberForms(const std::vector<CoreOut>& parts);
    SelectOut select(const SqlSelect& sel, const Scope* parent);
    SelectOut select(const SqlSelect& sel, const Scope* parent, const Targets& targets);
    void selectStatement(const SqlSelect& sel, SqlTranslation& out);

    // INSERT, UPDATE, DELETE (sql_translator_writes.cpp).
    std::vector<SqlResultColumn> targetColumns(const SqlStatement& st, const TableFound& t);
    static std::string emptyValue(const SqlResultColumn& c);
    void rowVersion(const SqlStatement& st, const TableFound& t, SqlTranslation& out);
    void insert(const SqlStatement& st, SqlTranslation& out);
    void update(const SqlStatement& st, SqlTranslation& out);
    const Source* targetOf(const SqlStatement& st, const Scope& scope, const char* verb);
    const SqlTableRef* refOfSource(const SqlStatement& st, const Source& target);
    TableFound tableOfSource(const SqlStatement& st, const Source& target);
    wstring tableNameOfSource(const SqlStatement& st, const Source& target);
    std::string assignments(const SqlStatement& st, const Scope& scope, const TableFound& t,
                            std::vector<std::string>* values, const SqlTranslation& out);
    void remove(const SqlStatement& st, SqlTranslation& out);

    const SqlCatalog& catalog_;
    std::vector<wstring> tables_;
    SummedFirst summedFirst_;  // the side of the core being written that is summed before its join
    const bool bindBinaryLiterals_;
    int depth_ = 0;
    int parameterCount_ = 0;
    std::vector<size_t> boundLiterals_;
    bool literalDigitsUsed_ = false;
};

}  // namespace lodrix::sql_translation
