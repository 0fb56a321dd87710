// SqlSelectHandler: the SELECT statement of a batch: read in two passes, planned, written in the
// connection's dialect, sent, and its result appended to the batch result as a nested record set
// (a SELECT ... INTO appends the number of rows stored).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "database/parser/statement_parser.h"
#include "database/plan/select_plan_cache.h"
#include "database/run/batch_runner.h"
#include "database/run/result_value_reader.h"
#include "interfaces/date_converter.h"
#include "stmttext/statement_names.h"

namespace korvane {

class SqlSelectHandler {
public:
    // The component's open transactions and scopes (lock hints, SELECT ... INTO).
    using Depth = std::function<int32_t()>;

    explicit SqlSelectHandler(SqlBatchRunner& runner);
    ~SqlSelectHandler();
    SqlSelectHandler(const SqlSelectHandler&) = delete;
    SqlSelectHandler& operator=(const SqlSelectHandler&) = delete;

    void setTransactionDepth(Depth depth) { transactionDepth_ = std::move(depth); }
    // The connection's date converter (not owned): it writes the date literals and converts the
    // dates of results. Without one a date literal raises DataBaseException 4.
    void setDateConverter(IDateConverter* dates) { dates_ = dates; }
    void setScopeDepth(Depth depth) { scopeDepth_ = std::move(depth); }
    // The connection's locale text, written after string columns stored into a table.
    void setLocaleText(std::function<core::wstring()> text) { localeText_ = std::move(text); }

    // Called at the start of every batch: names start afresh (the generated tables are the
    // component's, kept by the batch runner).
    void startBatch();
    // The statement handler; the current token is SELECT, the token after the statement is left
    // current.
    // A batch that is one SELECT keeps its plan: the same batch again (same text, schema,
    // generation view, parameters' types, transaction and scope depth, connection) is sent without
    // being read and planned again.
    void executeSelect();

    // How many SELECT statements were read and planned (a plan reused is not counted again).
    uint64_t plannedStatements() const { return planned_; }

private:
    // A text with one reference literal, its 32 digits set to "0", and those digits (upper case).
    struct ReferenceShape {
        core::wstring text;
        core::wstring digits;
        size_t end = 0;  // the offset after the digits
    };
    // The shape of a batch text whose one reference literal (of a record other than the empty
    // one) may be written anew in a kept plan; nothing for any other text.
    static std::optional<ReferenceShape> referenceShape(const core::wstring& text);
    // The shape a text has if its reference digits end at `end` as in a kept plan's text: only
    // a shape found among the kept plans, made from a text whose literal ends there, is the text's
    // own (equal outside the digits, hex digits inside, the text splits into the same tokens).
    static std::optional<ReferenceShape> shapeIfAt(const core::wstring& text, size_t end);
    // The same into `shape` and `digits` (their memory reused); false for none.
    static bool shapeInto(const core::wstring& text, size_t end, core::wstring& shape, core::wstring& digits);
    // The digits (upper case) of a reference literal ending at `end` of the text, its table number's
    // ":" before them; false when there are none there, or they are the empty reference's.
    static bool readDigits(const core::wstring& text, size_t end, core::wstring& digits);
    // Whether the text has the shape (of a plan whose digits end at `end`): equal outside the
    // digits, reference digits inside, read into `digits`.
    static bool hasShape(const core::wstring& text, const core::wstring& shape, size_t end, core::wstring& digits);
    // Whether the written texts of a plan hold the literal once, in a WHERE clause, and nothing
    // else of the plan (temporary tables, more parts) could hold it; `places` gets where it stands.
    static bool holdsReferenceOnce(SqlStatementContext& context, const core::wstring& digits,
                                   std::vector<SelectPlan::ReferencePlace>& places);
    // Writes another record's digits into a plan kept by shape.
    static void rewriteReference(SelectPlan& plan, const core::wstring& digits);

    // The key of the running SELECT's plan into `key` (its memory reused), when it may have one:
    // the batch came as a whole text, this is its first statement, and the component defined no
    // tables of its own. Everything but the text, which is the batch's (runner_.batchText()).
    bool planKey(IEngineConnection& engine, const IDBSchema* schema, SelectPlanKey& key) const;
    // Sends a plan kept by shape with the digits of the record in digits_.
    void sendShaped(SelectPlan& plan, IEngineConnection& engine, IDBSchema* schema, int32_t transactionDepth);
    // Sends a planned statement and appends its result; `form` is the form of its result that the
    // plan keeps (made by the first run).
    void sendPlanned(SqlStatementContext& context, IEngineConnection& engine, IDBSchema* schema,
                     int32_t transactionDepth, SelectResultForm& form);
    int32_t selectIntoEngine(SqlStatementContext& context);
    int32_t selectIntoTransactSql(SqlStatementContext& context);

    SqlBatchRunner& runner_;
    StatementNames names_;
    std::unique_ptr<SqlStatementParser> parser_;
    Depth transactionDepth_;
    Depth scopeDepth_;
    std::function<core::wstring()> localeText_;
    IDateConverter* dates_ = nullptr;
    SelectPlanCache plans_;
    // Plans of texts that differ only in the record of their one reference literal (a lookup by
    // reference): the plan is sent with the new record's digits written into its texts.
    SelectPlanCache shapedPlans_;
    size_t lastReferenceEnd_ = 0;  // where the digits of the last shaped text ended (0: none yet)
    // The keys and digits of the statement being looked up among the kept plans: a lookup loop
    // makes them again for every text, in the memory of the last.
    SelectPlanKey key_;
    SelectPlanKey shapedKey_;
    core::wstring digits_;
    // The plan by shape that the last shaped text was sent with, and its key (with the shape as its
    // text): a text of that shape under an equal key is sent with it without being copied, shaped
    // or looked up.
    std::shared_ptr<SelectPlan> lastShaped_;
    SelectPlanKey lastShapedKey_;
    uint64_t planned_ = 0;
};

}  // namespace korvane
