// The host tool's "query" command: a text of the query language compiled and run by the module's
// translator, driven through its script face as a script drives it, and its result printed.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/icontext.h"
#include "platform/core/value.h"
#include "platform/host/command_context.h"
#include "platform/host/progress_line.h"
#include "platform/host/result_table.h"
#include "platform/host/result_writer.h"

namespace host {

class QueryCommand {
public:
    // ibtool query DIR [TEXT | -f FILE | -] [--param NAME=VALUE ...]
    static int run(CommandContext& context);

    // The result of Execute as a table: the visible columns (Columns), one row per record of
    // Choose(). When any record is a total record, two columns come first: the selection's
    // RecordType (the value's name) and Level, headed by those method names in the process
    // language.
    static ResultTable resultTable(core::IContext& result);
    // A value in the text form "ibtool sql" gives a cell of its kind: numbers exact, at least at
    // `scale` digits after the point (-1: their own), references "number:id", a value table as
    // "(N rows)" with its rows.
    static ResultCell cell(const core::Value& value, int32_t scale = -1);
};

// Calls of a script object by name, as a script makes them: missing trailing parameters take the
// method's defaults. A name the object does not have raises core::Exception.
class ScriptCalls {
public:
    explicit ScriptCalls(core::IContext& object) : object_(object) {}
    core::Value call(core::wstring_view method, std::vector<core::Value> arguments = {});
    core::Value property(core::wstring_view name);
    void setProperty(core::wstring_view name, const core::Value& value);
    // The method's name in a language (0 English, 1 Russian).
    core::wstring methodName(core::wstring_view method, int32_t language);

private:
    int32_t method(core::wstring_view name);
    core::IContext& object_;
};

// The records of Execute's result read in pieces for a ResultWriter, with the columns and cells that
// resultTable() gives: the selection (Choose) is walked once to learn whether any record is a total,
// with a measure once more for the columns, and once more for the rows.
class QueryRows : public ResultRows {
public:
    explicit QueryRows(core::IContext& result) : result_(result) {}
    std::vector<ResultColumn> columns(const Measure* measure) override;
    bool next(std::vector<std::vector<ResultCell>>& rows, size_t count) override;

private:
    // The current record's cells (the record type and level first when a record is a total).
    std::vector<ResultCell> record(ScriptCalls& records) const;
    ScriptCalls& choose();

    core::IContext& result_;
    std::vector<ResultColumn> columns_;
    std::vector<int32_t> scales_;
    bool totals_ = false;
    core::InterfacePtr<core::IContext> selection_;
    std::optional<ScriptCalls> records_;
    size_t read_ = 0;
    ProgressLine progress_ = ProgressLine::onStandardError();
};

}  // namespace host
