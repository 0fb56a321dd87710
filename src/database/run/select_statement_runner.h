// SelectStatementRunner: sends the assembled texts of a SELECT to the engine connection and reads
// the results into the caller's result record set: one statement on the file engine (with its
// temporary tables made before and dropped after), one batch on SQL Server; a statement whose
// every UNION part is TOP 0 is not sent at all.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "database/run/request_parameters.h"
#include "database/run/result_delivery.h"
#include "database/run/result_value_reader.h"
#include "interfaces/batch_report.h"
#include "interfaces/db_schema.h"
#include "interfaces/engine_connection.h"
#include "schema/record_buffer.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

// The column names of the nested tables of a result, per result column, from the items of the
// block's further levels: the item's name, else its alias "." its field, else its text; a name that
// repeats gets ":k". With `types`, the items' types beside their names.
void collectLevelColumnNames(const SqlQueryBlock& block, std::vector<std::vector<core::wstring>>& names,
                             std::vector<std::vector<SqlType>>* types = nullptr);

// What the result of a planned SELECT looks like and how each level's rows are read: the same
// for every run of the plan, so a kept plan keeps it (made at the first run, read at the others).
struct SelectResultForm {
    struct Level {
        bool made = false;
        std::vector<int32_t> kinds;  // of the engine's result columns
        bool marked = false;         // the text names request parameters
        ResultDelivery::Plan plan;
        // The level's rows are the result's as the engine's record set holds them (the one level
        // sent of a statement without further levels, ResultDelivery::copiesAsIs).
        bool asIs = false;
    };
    bool made = false;
    std::vector<core::wstring> names;
    std::vector<std::vector<core::wstring>> nestedColumnNames;
    std::shared_ptr<const std::vector<BatchResultColumn>> columns;  // filled when described
    bool described = false;                                         // columns were asked for and are filled
    size_t keyLength = 0;
    size_t furtherLevels = 0;
    bool nothingSent = false;   // every UNION part is TOP 0
    std::vector<Level> levels;  // by level number of the first part
};

class SelectStatementRunner {
public:
    // schema gives the numbers of referenced tables; dates (may be null) converts result dates;
    // parameters are the request's, sent with the texts that name them.
    SelectStatementRunner(IEngineConnection* engine, IDBSchema* schema, IDateConverter* dates,
                          RequestParameters parameters = RequestParameters());

    // Runs the SELECT of the context into a new result record set, named by the given names or by
    // the first part's select items; an enclosing result shares its memory with the new one.
    // `columns` (without given names) receives the result's columns with their types. `form`, when
    // given, is the form of the context's result: made by this run unless a run made it before.
    // When the form says that the rows come as the engine's record set holds them, that record set
    // (the engine's own, held by nobody else) becomes the result, named and sharing the enclosing
    // result's memory, instead of a copy.
    core::InterfacePtr<RecordBuffer> makeSelectResult(
        SqlStatementContext& context, IRecordWriter* enclosing, const std::vector<core::wstring>* givenNames,
        std::shared_ptr<const std::vector<BatchResultColumn>>* columns = nullptr, SelectResultForm* form = nullptr);

    // The senders, by dialect and by whether the statement materializes its blocks.
    void sendSelect(SqlStatementContext& context, SelectReceiver& receiver, ResultLinkMap& links);
    void sendSelectParts(SqlStatementContext& context, SelectReceiver& receiver, ResultLinkMap& links);
    void sendSelectTransactSql(SqlStatementContext& context, SelectReceiver& receiver, ResultLinkMap& links);
    void sendSelectPartsTransactSql(SqlStatementContext& context, SelectReceiver& receiver, ResultLinkMap& links);

private:
    void makeForm(SqlStatementContext& context, const std::vector<core::wstring>* givenNames, bool describe,
                  SelectResultForm& form);
    // The form of a level of the first part: made when first asked for.
    const SelectResultForm::Level& levelForm(const SqlQueryBlock& block, size_t levelNumber);
    void deliver(IRecordReader* reader, const SqlQueryBlock& block, size_t levelNumber, SelectReceiver& receiver,
                 ResultLinkMap& links);
    void executeLevel(const SqlQueryBlock& block, size_t levelNumber, SelectReceiver& receiver, ResultLinkMap& links);
    void sendBatch(SqlStatementContext& context, const std::vector<size_t>& levels, SelectReceiver& receiver,
                   ResultLinkMap& links);
    // A new result record set, begun with the form's names, sharing the enclosing result's memory.
    core::InterfacePtr<RecordBuffer> newResult() const;
    // Takes the engine's rows of an as-is level as the result; false when they are not a record set
    // of the result's columns that only this run holds.
    bool takeRows(IRecordReader* reader, SelectReceiver& receiver) const;

    IEngineConnection* engine_;  // not counted: the component's connection
    IDBSchema* schema_;
    ResultDelivery delivery_;
    RequestParameters parameters_;
    SelectResultForm* form_ = nullptr;    // the form of the result being made
    IRecordWriter* enclosing_ = nullptr;  // the enclosing result of the result being made
};

}  // namespace korvane
