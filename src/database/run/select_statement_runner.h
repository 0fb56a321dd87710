// SelectStatementRunner: sends the assembled texts of a SELECT to the engine connection and reads
// the results into the caller's result record set: one statement on the file engine (with its
// temporary tables made before and dropped after), one batch on SQL Server; a statement whose
// every UNION part is TOP 0 is not sent at all.
#pragma once

#include <cstdint>
#include <vector>

#include "database/run/request_parameters.h"
#include "database/run/result_delivery.h"
#include "database/run/result_value_reader.h"
#include "interfaces/batch_report.h"
#include "stmtmodel/sql_statement_context.h"
#include "interfaces/db_schema.h"
#include "interfaces/engine_connection.h"
#include "schema/record_buffer.h"

namespace korvane {

// The column names of the nested tables of a result, per result column, from the items of the
// block's further levels: the item's name, else its alias "." its field, else its text; a name that
// repeats gets ":k". With `types`, the items' types beside their names.
void collectLevelColumnNames(const SqlQueryBlock& block,
                             std::vector<std::vector<core::wstring>>& names,
                             std::vector<std::vector<SqlType>>* types = nullptr);

class SelectStatementRunner {
  public:
    // schema gives the numbers of referenced tables; dates (may be null) converts result dates;
    // parameters are the request's, sent with the texts that name them.
    SelectStatementRunner(IEngineConnection* engine, IDBSchema* schema,
                          IDateConverter* dates, RequestParameters parameters = RequestParameters());

    // Runs the SELECT of the context into a new result record set, named by the given names or by
    // the first part's select items; an enclosing result shares its memory with the new one.
    // `columns` (without given names) receives the result's columns with their types.
    core::InterfacePtr<RecordBuffer> makeSelectResult(SqlStatementContext& context,
                                                      IRecordWriter* enclosing,
                                                      const std::vector<core::wstring>* givenNames,
                                                      std::vector<BatchResultColumn>* columns = nullptr);

    // The senders, by dialect and by whether the statement materializes its blocks.
    void sendSelect(SqlStatementContext& context, SelectReceiver& receiver, ResultLinkMap& links);
    void sendSelectParts(SqlStatementContext& context, SelectReceiver& receiver,
                         ResultLinkMap& links);
    void sendSelectTransactSql(SqlStatementContext& context, SelectReceiver& receiver,
                               ResultLinkMap& links);
    void sendSelectPartsTransactSql(SqlStatementContext& context, SelectReceiver& receiver,
                                    ResultLinkMap& links);

  private:
    void deliver(IRecordReader* reader, const SqlQueryBlock& block, size_t levelNumber,
                 SelectReceiver& receiver, ResultLinkMap& links);
    void executeLevel(const SqlQueryBlock& block, size_t levelNumber, SelectReceiver& receiver,
                      ResultLinkMap& links);
    void sendBatch(SqlStatementContext& context, const std::vector<size_t>& levels,
                   SelectReceiver& receiver, ResultLinkMap& links);

    IEngineConnection* engine_;  // not counted: the component's connection
    IDBSchema* schema_;
    ResultDelivery delivery_;
    RequestParameters parameters_;
};

}  // namespace korvane
