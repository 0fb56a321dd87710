// SqlStatementParser: the recursive-descent reader of engine SQL queries into the statement model:
// the two passes of a SELECT, query blocks and FROM trees, expressions with their result types,
// functions, names and paths, conditions, select lists and the checks before the texts are
// written. The database component owns one per batch and gives it the schema, its generated
// tables, its scope count and the request's parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "database/parser/generated_tables.h"
#include "database/parser/lexer.h"
#include "database/parser/lock_target.h"
#include "database/parser/term.h"
#include "database/parser/token_record.h"
#include "interfaces/db_schema.h"
#include "interfaces/statement_position.h"
#include "interfaces/value_literal_codec.h"
#include "stmtmodel/const_tables.h"
#include "stmtmodel/sql_expr.h"
#include "stmtmodel/sql_insert_holder.h"
#include "stmtmodel/sql_query_block.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

class SqlStatementParser {
public:
    SqlStatementParser(SqlLexer& lexer, IStatementPosition* position);
    ~SqlStatementParser();
    SqlStatementParser(const SqlStatementParser&) = delete;
    SqlStatementParser& operator=(const SqlStatementParser&) = delete;

    // The environment the component gives.
    void setCurrentSchema(IDBSchema* schema) { currentSchema_ = schema; }
    void setTargetSchema(IDBSchema* schema) { targetSchema_ = schema; }
    // The generated tables of the component (SELECT ... INTO): its one list, which the component's
    // statements share; a parser without it keeps its own.
    void setTempTables(GeneratedTables* tables) { tempTables_ = tables != nullptr ? tables : &ownTempTables_; }
    GeneratedTables& tempTables() { return *tempTables_; }
    // Open scopes and transactions of the component (SELECT ... INTO needs one).
    void setScopeCount(int32_t count) { scopeCount_ = count; }
    // The component's pseudo-tables of constant tables (kept for its life); a parser without
    // them builds its own.
    void setConstTables(ConstTables* tables) { constTables_ = tables != nullptr ? tables : &ownConstTables_; }
    // The request's parameters by folded name; null when the request carries none.
    void setParameters(const std::unordered_map<core::wstring, SqlParameterValue>* parameters) {
        parameters_ = parameters;
    }

    // Tokens: the current one and the reading of the next (live, or replayed in a second pass).
    int32_t token() const { return current_.code; }
    const core::wstring& tokenText() const { return current_.text; }
    void next();
    // Takes the lexer's current token as the current one (a statement loop read it).
    void syncToken();
    // Every token delivered, in order, with -2 where the second pass of a statement starts (tests).
    void setTokenTrace(std::vector<int32_t>* trace) { trace_ = trace; }
    [[noreturn]] void raise(int32_t messageId) const;
    IStatementPosition* position() const { return position_; }
    [[noreturn]] void raise(int32_t messageId, const core::wstring& arg) const;
    [[noreturn]] void raise(int32_t messageId, const core::wstring& a, const core::wstring& b) const;

    // The SELECT statement, current token SELECT: a new statement context read in two passes; it
    // stays current (for defineIntoTable and checkSelectList) until finishStatement.
    SqlPtr<SqlStatementContext> parseSelectStatement();
    void finishStatement();
    // The token after a parsed statement must be ";" or the end (message 121). Every statement
    // checks it before it sends or changes anything: the batch loop finds it only after it ran.
    void requireStatementEnd() const;
    // The same check for a statement read from the lexer alone (the schema and control statements
    // of the batch runner), with its position source.
    static void requireStatementEnd(int32_t token, IStatementPosition* position);

    // Model (statement model operations).
    SqlQueryBlock* currentQueryBlock() const { return currentBlock_; }
    SqlStatementContext* currentStatementContext() const { return currentContext_; }
    void setCurrentQueryBlock(SqlQueryBlock* block) { currentBlock_ = block; }
    bool secondPass() const { return secondPass_; }
    bool isEmitting() const;
    SqlPtr<SqlExpr> newExprNode(int32_t kind);
    SqlExpr* internExpr(SqlExpr* expr, bool check);
    bool bindOperand(SqlExpr* operand, SqlExpr* parent);
    void mergeSource(SqlExpr* operand, SqlExpr* parent);
    void checkValueOperand(SqlExpr* expr);
    void popQueryBlock();
    SqlExpr* makeWrapper(SqlExpr* expr);
    void applyItemName(bool allItems, SqlTerm& term);
    SqlSource* defaultSource(SqlSource* node) const;
    SqlFromEntry* lookupFromName(const core::wstring& name);

    // FROM tree.
    // linkSource: the source an implicit join starts from; the new leaf's names then leave the
    // names entered before it in force.
    SqlSource* makeTableSource(IDBTable* table, const core::wstring& writtenName, int32_t level, int32_t sourceNumber,
                               int32_t sourceKind, bool underscore, int32_t defaultCandidate,
                               SqlSource* linkSource = nullptr);
    SqlSource* makeTableSourceFor(IDBTable* table, const core::wstring& alias, int32_t level, int32_t sourceNumber);
    SqlSource* makeJoinSource(int32_t builderWord, int32_t joinType, SqlExpr* on, uint8_t flag);
    void registerSource(SqlSource* source);
    void addSourceToFrom(SqlSource* source);
    SqlSource* joinSources(SqlSource* left, SqlSource* right, int32_t joinType);
    void placeParentJoin(SqlSource* leaf);
    SqlSource* addReferenceJoin(SqlSource* referencing, SqlExpr* reference, IDBTable* target);
    void addConstTableSource();
    SqlSource* parseTableReference(int32_t schemaMode);

    // Builders.
    SqlExpr* makeCase();
    // `written` (the WHEN value of a simple CASE) gives the text after WHEN instead of `when`.
    bool addWhenBranch(SqlExpr* node, SqlExpr* when, SqlExpr* then, const SqlExpr* written = nullptr);
    bool addElseBranch(SqlExpr* node, SqlExpr* otherwise);
    void finishCase(SqlExpr* node);
    SqlExpr* makeNot(SqlExpr* operand);
    SqlExpr* makeParenthesized(SqlExpr* operand);
    SqlExpr* makeColumnRef(SqlSource* source, IDBField* field);
    SqlExpr* makeKeyEquality(SqlSource* left, SqlExpr* leftExpr, SqlSource* right);
    SqlExpr* makeRefKeyEquality(SqlSource* source, SqlExpr* reference, SqlSource* target);
    SqlExpr* makeCast(SqlExpr* operand, const SqlType& target, bool writeText, bool secondForm);
    SqlExpr* materializeOperand(SqlExpr* expr);
    void parseCast(SqlTerm& term);
    void makeKeywordConstant(const core::wstring& text, SqlTerm& term);
    IDBField* requireKeyField(SqlSource* source);
    // Message 263 for a key equality below the first further level, naming the nested table.
    [[noreturn]] void refuseDeeperLevel(const SqlSource* right) const;
    // The key column of the table that a column's source reads (for a nested table, of its
    // outermost owner): a copy of the column bound to that key field, registered (message 213 for
    // a table without a key field).
    SqlExpr* makeSourceKeyColumn(SqlExpr* column);

    // Literals.
    void addConstantItem(const SqlTypeComponent& type, const core::wstring& valueText, const core::wstring& engineText,
                         SqlTerm& term);
    void parseNumberLiteral(SqlTerm& term);
    void parseStringLiteral(SqlTerm& term);
    void parseBinaryLiteral(SqlTerm& term);
    void parseDateTimeLiteral(SqlTerm& term);
    void parseReferenceLiteral(SqlTerm& term);
    void parseBooleanLiteral(bool value, SqlTerm& term);
    void parseNullLiteral(SqlTerm& term);
    void parseUndefinedLiteral(SqlTerm& term);
    void parseParameterRef(SqlTerm& term);
    void parseLikePattern(SqlTerm& term);
    void parseTableNameOperand(SqlTerm& term);

    // Expressions (the pending operator is a token code; tok_end for none).
    void parseCondition(SqlTerm& term, int32_t pending = tok_end);
    void parseOrChain(SqlTerm& term, int32_t pending);
    void parseAndChain(SqlTerm& term, int32_t pending);
    void parseNotLevel(SqlTerm& term, int32_t pending);
    void parsePredicate(SqlTerm& term, int32_t pending);
    void parseInList(SqlTerm& term);
    // IN (SELECT ...) in a statement read once (DELETE): the subquery is read twice over a
    // recording of its own and becomes a scalar subquery value of the term.
    void parseValueSubquery(SqlTerm& term);
    void readSubqueryUnbuilt();
    // Reads a scalar subquery where it stands (its statement is read twice): its value
    // expression, null when none was made.
    SqlExpr* readSubqueryInPlace();
    void parseAdditive(SqlTerm& term, int32_t pending);
    void parseMultiplicative(SqlTerm& term, int32_t pending);
    void parseUnary(SqlTerm& term);
    // The operand of the multiplicative level: a unary expression, unless the term holds the left
    // operand already (handed down with its operator).
    void parseUnaryOperand(SqlTerm& term, int32_t pending);
    // One left-associative operator level (OR, AND, additive, multiplicative): operands read by
    // the next level, joined by the level's operators. pending is an operator handed down with
    // the left operand in the term. The right operands keep the term's path expression when
    // keepPath is set. Answers whether an operator node was built.
    using LevelReader = void (SqlStatementParser::*)(SqlTerm&, int32_t);
    bool parseOperatorLevel(SqlTerm& term, int32_t pending, int32_t firstOperator, int32_t secondOperator,
                            LevelReader operand, bool keepPath);
    void parsePrimary(SqlTerm& term);
    void parseItem(SqlTerm& term);
    SqlExpr* makeBinaryExpr(int32_t op, SqlExpr* left, SqlTerm& right);
    SqlExpr* makeNegative(SqlExpr* operand);
    SqlExpr* asCondition(SqlExpr* expr);

    // Functions.
    void parseAggregate(SqlTerm& term, int32_t kind);
    void parseCount(SqlTerm& term);
    void parseFloor(SqlTerm& term);
    void parseMakeDate(SqlTerm& term);
    void parseDateAdd(SqlTerm& term);
    void parseSubstring(SqlTerm& term);
    void parseDatePart(SqlTerm& term);
    void parseCase(SqlTerm& term);
    SqlExpr* simpleCaseWhen(SqlExpr* operand, SqlTerm& value);

    // Names and paths.
    void parseNamePath(SqlTerm& term);
    void parseItemPath(SqlTerm& term);
    void resolveName(const core::wstring& name, SqlTerm& term);
    void resolveMember(const core::wstring& name, SqlTerm& term, bool firstOfEntry);
    void expandAllSources(SqlTerm& term);
    // A plain term that stands on `source`: the start of a path from its alias.
    SqlPtr<SqlExpr> sourceTerm(SqlSource* source);
    void expandTable(SqlTerm& term);
    void parsePathList(SqlTerm& term);
    // Inside an item of a path list: a name path that starts with no pending expression starts
    // from the path (`pathListBase_`), in the block that reads the list.
    void startAtPathListBase(SqlTerm& term) const;
    int32_t parseConstTable(SqlTerm& term);
    SqlSource* joinConstTableLevel(SqlSource* constSource);
    void addIdentityItem(SqlTerm& term);
    void finishScalarSubquery(SqlStatementContext* context);
    void joinReference(SqlTerm& term, IDBTable* nested);
    // Whether the token after an item's operand makes the item an expression (an operator).
    static bool continuesItem(int32_t op);
    // Message 271 for a path that ends at a nested table where a value is wanted.
    [[noreturn]] void refuseNestedTableValue(const SqlTerm& term);

    // Lists and SELECT.
    void parseSelectList();
    void parseSelectItem(SqlTerm& term);
    void addSelectItems(SqlTerm& term);
    void parseOrderList();
    void addOrderItems(SqlTerm& term);
    void parseGroupList();
    void addGroupItems(SqlTerm& term);
    SqlPtr<SqlStatementContext> parseNestedSelect();
    SqlStatementContext* parseQueryExpression(uint8_t kind);
    void parseQuerySpecification();
    void parseSelect();
    void parseFromList();
    SqlSource* parseJoinedSource();
    bool readJoinKeyword(int32_t& joinType);
    SqlSource* parseJoinRest(SqlSource* left, int32_t joinType);
    SqlSource* parseFromItem();
    SqlSource* parseDerivedTable();
    // The table that describes the rows of the block stored under the name: a field per select
    // item, a nested table per further query level. For a derived table an unnamed item is
    // "NoName" and a name taken twice message 354; for the target of SELECT ... INTO (selectInto)
    // an unnamed item keeps the empty name and a name taken twice is message 490. With the
    // statement's UNION parts given, a field's type is the column's type over all of them.
    core::InterfacePtr<IDBTable> buildIntoTableSchema(const SqlQueryBlock& block, const core::wstring& name,
                                                      bool selectInto = false,
                                                      const SqlStatementContext* unionParts = nullptr);
    void parseForUpdate();
    // Whether a table nested in a table of the schema in force has this name.
    bool nestedTableNamed(const core::wstring& name) const;

    // Checks before the texts are written.
    void checkSelectList(bool withoutOrderBy);
    // `groupBy`: the GROUP BY entries in the order of compare_sql_expr.
    void checkGroupedExpression(const std::vector<int32_t>& levels, const std::vector<const SqlExpr*>& groupBy,
                                SqlExpr* expr);
    void defineIntoTable();

    // Write statements ------------------------------------------------------------------------
    // A statement handler starts with the lexer's current token: it becomes the parser's.
    void startAtCurrentToken();
    // The request's binary parameters by name (the values an INSERT stores, the parameters the
    // other statements send); null when none. Sets the value records of parameter references too.
    void setStatementParameters(const std::map<core::wstring, StatementParameter>* parameters);
    const std::map<core::wstring, StatementParameter>* statementParameters() const { return statementParameters_; }

    // INSERT: the holder being filled (null: the grammar alone is read).
    SqlInsertHolder* currentInsert() const { return currentInsert_; }
    void setCurrentInsert(SqlInsertHolder* holder) { currentInsert_ = holder; }
    void parseInsert();  // current token INSERT; leaves the token after the statement current
    void resolveInsertTarget(const core::wstring& name);
    void parseInsertColumns(SqlInsertTarget* parent);  // the token after "(" is current
    void parseInsertColumnPath(SqlInsertTarget* parent);
    void addAllInsertColumns(SqlInsertTarget* parent);
    SqlInsertTarget* resolveInsertColumn(SqlInsertTarget* parent);
    void parseValuesList(SqlInsertTarget* target, IRecordWriter* rows, bool nested);
    void parseRowOrSelect(SqlInsertTarget* target, IRecordWriter* rows, bool nested);
    // A SELECT as row source; rowPosition is the number of literal rows collected before it.
    void parseSelectRows(SqlInsertTarget* target, int32_t rowPosition);
    SqlPtr<SqlStatementContext> readSelectRows();  // its two passes; the current context kept
    // The SELECT of a dependent INSERT, inside an UPDATE read twice: stepped over in the first
    // pass (its tokens recorded with the UPDATE's), read in its own two passes from the recording
    // in the second; it does not see the UPDATE's sources.
    void skipSelectRows();
    void parseDependentSelectRows(SqlInsertTarget* target, int32_t rowPosition);
    SqlPtr<SqlStatementContext> readDependentSelectRows();
    // A SELECT as the rows of a nested-table column: read as a row source is, then run at once by
    // the statement handler (setNestedSelectRows), which writes its rows where the SELECT stands.
    void parseNestedSelectRows(SqlInsertTarget* target, IRecordWriter* rows);
    // Runs the SELECT of a nested-table column and writes each of its rows into that column's rows.
    using NestedSelectRows =
        std::function<void(SqlStatementContext& context, const SqlInsertTarget& target, IRecordWriter& rows)>;
    void setNestedSelectRows(NestedSelectRows run) { nestedSelectRows_ = std::move(run); }
    void storeLiteralValue(IDBField* field, IRecordWriter* writer, bool negate);
    void storeParameter(IDBField* field, IRecordWriter* writer, const core::wstring& name);

    // UPDATE and DELETE (current token DELETE or UPDATE); the statement's context stays current
    // until finishStatement, with the statement's block as its first part.
    SqlPtr<SqlStatementContext> parseDeleteStatement();
    SqlPtr<SqlStatementContext> parseUpdateStatement();
    SqlPtr<SqlStatementContext> openStatementScope();
    void parseDeleteBody();
    // The WHERE of a DELETE read twice (top-level DELETE only), so that its subqueries work.
    void parseDeleteConditionTwice(SqlQueryBlock& block);
    void parseUpdateBody();
    void parseSetList();
    void parseSetItem();
    void parseAssignment();
    void parseDependentStatement();
    void parseDeleteDependent();
    void parseDeleteDependentChecked();
    void parseUpdateDependent();
    void parseUpdateDependentChecked();
    void parseInsertDependent();
    void parseInsertDependentChecked();
    void parseWithLockKey();
    void addAssignment(IDBTable* table, IDBField* field, SqlExpr* value);
    void addSubqueryAssignment(SqlStatementContext* context);
    void addObjectAssignment(SqlInsertHolder* holder);
    void checkNotAssignedTwice(IDBTable* table, IDBField* field);
    SqlSource* resolveTargetTable(const core::wstring& name);
    SqlExpr* rebaseReferenceExpr(SqlExpr* expr);
    IDBField* findFieldInSources(const core::wstring& name, SqlTerm& term);
    IDBTable* findTableInSources(const core::wstring& name, SqlTerm& term);

    // LOCK and UNLOCK (current token LOCK or UNLOCK): the record and the lock key.
    SqlLockTarget parseLockStatement();

private:
    // One level of nesting while it is read (see statement_limits.h): entered at construction,
    // more added by add(), all left at destruction, also when an error ends the statement.
    class NestingLevel {
    public:
        explicit NestingLevel(SqlStatementParser& parser);
        ~NestingLevel();
        NestingLevel(const NestingLevel&) = delete;
        NestingLevel& operator=(const NestingLevel&) = delete;
        void add();

    private:
        SqlStatementParser& parser_;
        int32_t levels_ = 1;
    };
    // Enters one level; a statement deeper than the limit is refused (358) before the stack of
    // the recursive descent, or of any later pass over its trees, runs out.
    void enterNesting();

    SqlTokenRecord snapshot() const;
    void nextToken();
    void startRecording();
    void stopRecording();
    IDBSchema* schemaForMode(int32_t mode) const;
    IDBTable* findTable(const core::wstring& name, int32_t mode);
    // The table a reference type names: as findTable, or a nested table by its path
    // (`referencedTableName`).
    IDBTable* findReferencedTable(const core::wstring& name, int32_t mode);
    void appendItem(SqlTerm& term, SqlExpr* expr);
    void replaceFirstItem(SqlTerm& term, SqlExpr* expr);
    void moveItems(SqlTerm& from, SqlTerm& to);
    SqlExpr* argument(SqlTerm& term);
    void expect(int32_t code, int32_t messageId);
    void mergeCaseResult(SqlExpr* node, SqlExpr* result);
    void bindFunctionArgument(SqlExpr* node, SqlExpr* arg);
    void aggregateCheck(SqlExpr* expr);
    void checkFits(SqlExpr* arg, std::initializer_list<int32_t> kinds);
    void finishFunction(SqlTerm& term, SqlExpr* node);
    void readDatePartKeyword(SqlTerm& argTerm, SqlExpr* node, int32_t& precision);
    // DATEADD( or DATEPART( read up to the comma after the date part: the call's node (null when
    // not emitting) with the part's keyword as its first operand, which keywordTerm holds.
    SqlPtr<SqlExpr> openDatePartCall(int32_t kind, const char16_t* name, SqlTerm& keywordTerm, int32_t& precision);
    SqlTypeComponent parseTypeComponent();
    void likePatternAt(SqlTerm& term);  // the pattern token is current
    SqlExpr* foldNullSafeEquality(SqlExpr* expr);
    void parseRightOperand(SqlTerm& term, int32_t op, bool consumed);
    SqlStatementContext* enterSubqueryContext();
    void continueCastPath(SqlTerm& term);
    SqlType parseCastType(int32_t schemaMode);
    void addCastTypeComponent(SqlType& type, const SqlTypeComponent& c, int32_t schemaMode);
    void makeParentJoinFor(SqlSource* leaf);
    void addTableColumns(SqlTerm& term, SqlSource* source, IDBTable* table, const core::wstring& prefix);
    void checkAggregatesBesideFurtherLevel();
    void checkStoredItemType(const SqlExpr* item) const;
    SqlPtr<SqlStatementContext> pushContext();
    void collectAggregateLevels(std::vector<int32_t>& levels) const;
    void parseTwice(void (SqlStatementParser::*body)());
    void storeRowValue(SqlInsertTarget* column, IRecordWriter* rows);

    SqlLexer& lexer_;
    IStatementPosition* position_;
    SqlTokenRecord current_;
    std::vector<SqlTokenRecord> recorded_;
    bool recording_ = false;
    bool replaying_ = false;
    size_t replayAt_ = 0;

    IDBSchema* currentSchema_ = nullptr;
    IDBSchema* targetSchema_ = nullptr;
    GeneratedTables ownTempTables_;
    GeneratedTables* tempTables_ = &ownTempTables_;
    int32_t scopeCount_ = 0;
    const std::unordered_map<core::wstring, SqlParameterValue>* parameters_ = nullptr;

    bool secondPass_ = false;
    SqlQueryBlock* currentBlock_ = nullptr;          // weak: the contexts own their blocks
    SqlStatementContext* currentContext_ = nullptr;  // weak: the held context owns the tree
    SqlPtr<SqlStatementContext> heldContext_;
    std::vector<SqlPtr<SqlStatementContext>> derivedEnds_;
    ConstTables ownConstTables_;                   // when the component gives none
    ConstTables* constTables_ = &ownConstTables_;  // weak
    SqlExpr* lastSubquery_ = nullptr;
    // The path before ".(" of the path list being read (its items are read relative to it), and
    // the block that reads it; null outside a path list.
    SqlPtr<SqlTerm> pathListBase_;
    SqlQueryBlock* pathListBlock_ = nullptr;  // weak
    std::vector<int32_t>* trace_ = nullptr;
    SqlInsertHolder* currentInsert_ = nullptr;  // weak: the statement handler holds it
    NestedSelectRows nestedSelectRows_;
    int32_t dependentDepth_ = 0;  // dependent statements of an UPDATE being read
    int32_t nesting_ = 0;         // levels entered (NestingLevel)
    const std::map<core::wstring, StatementParameter>* statementParameters_ = nullptr;
    std::unordered_map<core::wstring, SqlParameterValue> parameterValues_;  // by folded name
    int32_t tempTableCount_ = 0;  // "#K5TmpTable" numbers of this batch  // the value finishScalarSubquery made
};

}  // namespace korvane
