// ResultDelivery: reads the rows of one query level of a sent SELECT into the caller's result: the
// main level's rows become result rows, each with an empty nested record set per nested-table
// column, and a further level's rows are appended to the nested record sets of their main row,
// found by the row's link values.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/run/result_value_reader.h"
#include "interfaces/db_schema.h"
#include "interfaces/record_set.h"
#include "schema/record_buffer.h"
#include "stmtmodel/sql_query_level.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

// The codes of the storage columns of a value of the type, first to last: the type column (15),
// then per defined component its kind's code, a named reference 10, a reference to any table its
// table number (12) and id (10), or one joined column (13) with refAsOneColumn.
void appendStorageColumnCodes(const SqlType& type, bool refAsOneColumn, std::vector<int32_t>& out);
// The kinds of the result columns of a query level, in output order.
std::vector<int32_t> collectResultKinds(const SqlQueryLevel& level);

// The caller's result: the writer of its rows and, per result column, the column names of the
// nested table shown there (empty for a plain column; kept by the result's form). `rows` holds the
// result record set; `writer` is null until it is made (an as-is level may take the engine's).
struct SelectReceiver {
    core::InterfacePtr<RecordBuffer> rows;
    RecordBuffer* writer = nullptr;
    int32_t columnCount = 0;
    const std::vector<std::vector<core::wstring>>* nestedColumnNames = nullptr;
};

// The nested record sets of the main rows by their link values, for the further levels of one
// statement; releasing it drops its references to the sets.
class ResultLinkMap {
public:
    ResultLinkMap(size_t keyLength, size_t furtherLevels) : keyLength_(keyLength), furtherLevels_(furtherLevels) {}

    struct MainRow {
        std::vector<core::InterfacePtr<RecordBuffer>> nestedSets;
        std::vector<std::set<uint32_t>> deliveredKeys;  // per further level
    };
    size_t keyLength() const { return keyLength_; }
    size_t furtherLevels() const { return furtherLevels_; }
    void store(const std::string& link, MainRow row) { rows_[link] = std::move(row); }
    MainRow* find(const std::string& link) {
        auto it = rows_.find(link);
        return it == rows_.end() ? nullptr : &it->second;
    }

private:
    size_t keyLength_;
    size_t furtherLevels_;
    std::map<std::string, MainRow> rows_;
};

class ResultDelivery {
public:
    // schema gives the numbers of referenced tables (may be null: number 0).
    // dates converts the dates of results (may be null: dates as they are).
    ResultDelivery(IDBSchema* schema, IDateConverter* dates) : schema_(schema), dates_(dates) {}

    // How the columns of a level's rows become result values: the same for every run of a plan
    // (made for the schema it names).
    struct Column {
        bool firstOfItem = false;
        bool visible = false;
        bool further = false;
        int32_t position = 0;
        int32_t nestedIndex = 0;
        int32_t itemColumns = 1;
        ResultKindMap kindMap;
        bool hasKindMap = false;
        uint32_t tableNumber = 0;
    };
    struct Plan {
        std::vector<Column> columns;
        std::vector<int32_t> columnCounts;
        std::vector<int32_t> linkColumns;
        int32_t keyColumn = -1;
        bool mainLevel = true;
    };
    Plan planResultColumns(const SqlQueryBlock& block, const SqlQueryLevel& level, size_t levelNumber) const;
    // Whether the rows of a planned level become the result's rows cell for cell, as the engine's
    // record set holds them: one main level whose every column is the visible item of the result
    // column of its number, of one storage column of a kind (`kinds`) that is stored as read
    // (no date converted, no reference made of an id, no composite value).
    static bool copiesAsIs(const Plan& plan, const std::vector<int32_t>& kinds, size_t resultColumns);

    // Reads every row of the reader as the result of the block's query level levelNumber, whose
    // columns planResultColumns planned.
    void deliverResult(IRecordReader& reader, const SqlQueryBlock& block, size_t levelNumber, const Plan& plan,
                       SelectReceiver& receiver, ResultLinkMap& links);

    // Numbers the auxiliary output items of the block (the plan takes the number as position).
    static void numberAuxiliaryItems(const SqlQueryBlock& block);

private:
    void deliverMainLevel(IRecordReader& reader, const Plan& plan, bool withFurther, SelectReceiver& receiver,
                          ResultLinkMap& links);
    void deliverFurtherLevel(IRecordReader& reader, const Plan& plan, size_t levelNumber, ResultLinkMap& links);
    ResultItemLayout layoutOf(const Plan& plan, const Column& column) const;

    IDBSchema* schema_;
    IDateConverter* dates_;
};

}  // namespace korvane
