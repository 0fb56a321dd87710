// QueryResultData: the result of one run of a compiled query and the script value QueryResult.
// The run fills it (the record set of the statement, the column descriptors, the groupings and the
// record tree); the columns collection, the selections, the groupings and the unloading read it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "interfaces/object_manager.h"
#include "interfaces/query_result.h"
#include "interfaces/record_set.h"
#include "interfaces/result_selection.h"
#include "platform/core/context_def_extern_base.h"
#include "platform/core/object.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/value_impl_base.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/core/wstring.h"
#include "query/compiler/expr_node_ref.h"
#include "query/compiler/result_tree.h"
#include "query/results/result_values.h"
#include "query/results/row_key.h"
#include "query/results/sort_column.h"

namespace korvane::query {

class GroupTotalsIndex;
class ResultGrouping;

// The descriptor of one result column (shared by the results that show it).
struct ResultColumn {
    core::wstring name;
    int32_t width = 0;
    core::TypeDomainPattern valueType;
    bool isTypeColumn = false;  // the first cell holds the type code that picks a type reader
    // Type code (a table number) -> the component (table or composite column) its cells read.
    std::map<int32_t, core::InterfacePtr<core::IUnknown>> typeReaders;
    // Above 1: the value stands in that many cells, one per kind, of which at most one is not NULL.
    int32_t kindCellCount = 0;
    std::vector<std::shared_ptr<ResultColumn>> nestedColumns;
    int32_t nestedVisibleCount = 0;
    int32_t rowSetIndex = -1;
    int32_t firstCell = -1;

    // A column of that name and type; its width is the display width of the type.
    static std::shared_ptr<ResultColumn> create(core::wstring name, const core::TypeDomainPattern& valueType);
};

// One expression of the TOTALS list.
struct TotalsColumn {
    int32_t rowSetIndex = -1;
    int32_t firstCell = -1;
    ExprNodeRef aggregate;
    int32_t selectIndex = 0;
    bool isPaired = false;  // a member of an A pair
    bool isFirstOfPair = false;
    int32_t pairSlot = 0;    // twice the pair's index, plus one for the second member
    bool isPairedB = false;  // a member of a difference pair
    bool isFirstOfPairB = false;
    int32_t partnerIndex = 0;  // the totals column of the other member of its B pair
    int32_t itemWord = 0;      // copied from the select item: its storage group
};

// Two cells of the main rows whose totals go together.
struct PairRecord {
    int32_t firstRowSet = 0;
    int32_t firstCell = 0;
    int32_t secondRowSet = 0;
    int32_t secondCell = 0;

    bool holds(int32_t rowSet, int32_t cell) const {
        return (rowSet == firstRowSet && cell == firstCell) || (rowSet == secondRowSet && cell == secondCell);
    }
};

// A select item with the hierarchy-key trait; parents come before their children.
struct LevelRecord {
    int32_t rowSet = 0;
    int32_t cell = 0;
    int32_t grouping = -1;  // -1: no grouping
    int32_t parentRowSet = -1;
    int32_t parentCell = -1;
};

// The side code of difference pairs of one storage group: the code itself when fixed, else the
// grouping whose column gives it.
struct PairValue {
    bool fixed = true;
    int32_t value = 2;
    int32_t selectIndex = -100;
    int32_t word = 0;
};

// The two faces of the result both have a columnInfo and a groupingAt of their own; these parts
// give each its own name inside the class.
class ResultDataFace : public IQueryResultData {
public:
    bool columnInfo(int32_t index, ResultColumnDescription& out) final { return dataColumnInfo(index, out); }
    core::InterfacePtr<IGroupingDescription> groupingAt(int32_t index) final { return groupingDescriptionAt(index); }

protected:
    ~ResultDataFace() = default;
    virtual bool dataColumnInfo(int32_t index, ResultColumnDescription& out) = 0;
    virtual core::InterfacePtr<IGroupingDescription> groupingDescriptionAt(int32_t index) = 0;
};

class ResultSourceFace : public IQueryResultSource {
public:
    void columnInfo(int32_t index, ResultColumnDescription& out) final { sourceColumnInfo(index, out); }
    core::InterfacePtr<IResultGrouping> groupingAt(int32_t index) final { return resultGroupingAt(index); }

protected:
    ~ResultSourceFace() = default;
    virtual void sourceColumnInfo(int32_t index, ResultColumnDescription& out) = 0;
    virtual core::InterfacePtr<IResultGrouping> resultGroupingAt(int32_t index) = 0;
};

class QueryResultData final
    : public core::Implements<core::ValueImplBase, core::ContextDefExternBase, ResultDataFace, ResultSourceFace>,
      public IResultRowLocator {
public:
    QueryResultData();
    ~QueryResultData() override;

    // A new, empty result (one reference), its definition the QueryResult type's, or `definition`
    // (the type object's) when given; null when it cannot be made.
    static core::InterfacePtr<QueryResultData> create(core::IContextDefBase* definition = nullptr);
    // Binds the script context to the QueryResult definition (also for results made by class id).
    core::HRESULT finalConstruct() override;
    void finalRelease() override;

    // ---- members, as the run fills them
    std::vector<core::InterfacePtr<IRecordReader>> rowSets;
    std::vector<SortColumn> groupEntries;
    std::vector<core::InterfacePtr<ResultGrouping>> groupings;
    std::vector<TotalsColumn> totalsColumns;
    std::shared_ptr<ResultTreeLevel> totalsRows;
    bool totalsCombinable = true;
    std::map<int32_t, std::vector<int32_t>> sameSourceColumns;
    core::InterfacePtr<IObjectManager> connection;
    std::vector<std::shared_ptr<ResultColumn>> columns;
    int32_t visibleColumnCount = 0;
    std::map<int32_t, std::map<int32_t, core::InterfacePtr<QueryResultData>>> nestedResults;
    std::map<int32_t, uint64_t> levelMap;
    std::map<std::pair<int32_t, int32_t>, int32_t> groupKeyMap;  // (row set, cell) -> grouping, -1 none
    std::vector<LevelRecord> levelRecords;
    std::vector<PairRecord> pairedTotalsA;
    std::vector<PairRecord> pairedTotalsB;
    bool overallTotalsReady = false;
    std::vector<TotalsCell> overallTotals;
    // The sums of the detail rows by key path (group_totals_index.h), made once when first asked
    // for; null when the result's totals cannot take them.
    bool groupTotalsTried = false;
    std::shared_ptr<GroupTotalsIndex> groupTotals;
    bool pairsAFound = false;
    bool pairsBFound = false;
    std::vector<PairValue> pairValues;
    int32_t pairValuesWord = 0;  // the query's top-level totals aggregate count
    // The definition the selections chosen on this result share; null: each selection makes its own.
    core::InterfacePtr<core::IContextDefBase> selectionDefinition;

    // ---- IValue: the presentation is empty
    bool getString(core::wstring& out) override;

    // ---- IContext: property Columns; methods Choose, Unload, IsEmpty
    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool setPropVal(int32_t, const core::GenericValue&) override { return false; }
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override;

    // ---- IQueryResultData
    void unload(core::InterfacePtr<core::IUnknown>& out, int32_t iteration) override;
    void choose(core::InterfacePtr<IResultSelection>& out, int32_t iteration, const std::vector<int32_t>& groupingCodes,
                const std::vector<int32_t>& valueCodes) override;
    void chooseByNames(core::InterfacePtr<IResultSelection>& out, int32_t iteration, const core::wstring& groupings,
                       const core::wstring* groupValues) override;
    void chooseAll(core::InterfacePtr<IResultSelection>& out, int32_t iteration) override;
    int32_t groupingCount() override { return static_cast<int32_t>(groupings.size()); }
    int32_t columnCount() override { return visibleColumnCount; }
    int32_t columnIndex(int32_t index) override { return index; }
    // columnInfo: false past the visible columns; the kind is left as it is.
    bool dataColumnInfo(int32_t index, ResultColumnDescription& out) override;
    core::InterfacePtr<IGroupingDescription> groupingDescriptionAt(int32_t index) override;

    // ---- IQueryResultSource
    void createSelection(core::InterfacePtr<ISelectionTotals>& out, core::IUnknown* parent, core::IUnknown* rowHandle,
                         int32_t groupingCode, int32_t valueCode) override;
    bool hasNoGroupings() override { return groupings.empty(); }
    // columnInfo: kind 0; nothing past the visible columns.
    void sourceColumnInfo(int32_t index, ResultColumnDescription& out) override;
    int32_t groupingIndex(int32_t index) override { return index; }
    core::InterfacePtr<IResultGrouping> resultGroupingAt(int32_t index) override;
    core::InterfacePtr<IResultGrouping> groupingByName(const core::wstring& name) override;
    int32_t pairWord() override { return pairValuesWord; }
    int32_t totalsColumnIndex(int32_t index) override { return index; }
    void totalsColumnInfo(int32_t index, ResultColumnDescription& out) override;
    void reserved15(int32_t, int32_t) override {}
    bool overallTotal(int32_t index, core::Value& out) override;
    bool reserved17(int32_t) override { return false; }
    bool reserved18(int32_t) override { return false; }
    void reserved19(int32_t) override {}
    void reserved20(int32_t) override {}
    void reserved21() override {}

    // ---- IResultRowLocator
    bool locateRow(int32_t rowToken, int32_t rowSetIndex, int32_t rowNumber, IRecordReader*& rowSet,
                   int32_t& outRowNumber, int32_t& outRowToken) override;

    // ---- used by the result's own objects
    core::InterfacePtr<IRecordReader> rowSetAt(int32_t index) const;
    // Resets the table's columns and adds one per visible column: its name as all three texts,
    // its value type and width, an id of the table's choosing.
    void appendColumnsTo(core::IValueTableBase& table) const;
    // The columns of an unloaded table or tree: one per visible column, named and titled by it.
    std::vector<core::VTColumnInfo> unloadColumns() const;
    // The first grouping of that name (letter case ignored), -1 when none.
    int32_t groupingIndexByName(core::wstring_view name) const;
    // The grouping and value codes of two grouping-list texts (group values null: not given).
    // Errors 48 (a name that names no grouping) and 47 (an empty item before the last).
    void parseGroupingLists(const core::wstring& groupings, const core::wstring* groupValues,
                            std::vector<int32_t>& groupingCodes, std::vector<int32_t>& valueCodes) const;

    // The detail records (no flag of 0x0033) of a list, copied in order: with `deep` every record
    // of the tree in the iterator's order (mode 0), otherwise the top-level ones.
    static std::shared_ptr<ResultTreeLevel> detailRecords(const ResultTreeLevel& list, bool deep);
    // Inserts the key {0, row} of every detail record of the list and of the lists below it.
    static void collectDetailKeys(const ResultTreeLevel& list, RowKeySet& keys);
    // Drops the totals records that have no children and are neither detail records nor named by
    // {1, row} in `keys`; true when every kept record has 0x0100 and 0x0040 or 0x0010. The lists
    // are a grouping's tree with its detail records put after the children of each record (a
    // build by hierarchy): a detail record without children is followed by such records only, so
    // the first of them that is not carried (0x0100 with 0x0040 or 0x0010) ends the list's walk.
    static bool pruneTotals(ResultTreeLevel& list, const RowKeySet* keys);
    // The side codes of the difference pairs; false when the result has none.
    bool pairValueCodes(std::vector<int32_t>& out) const;
    // The grouping row at a position of a selection's grouping list for a record whose totals are
    // in a row of its record buffer (ResultSelection::groupingRowAt); false when there is none.
    using GroupingRowAt = std::function<bool(int32_t bufferRow, int32_t position, int32_t& row)>;
    // Hides (0x0200) the group totals whose grouping row, read for the record at the grouping's
    // position, is a row with a NULL key; their children are not visited.
    void markNullKeyTotals(ResultTreeLevel* tree, const std::map<int32_t, int32_t>& groupingPositions,
                           const GroupingRowAt& groupingRowAt) const;
    // What orderSelectionTree needs of a selection.
    struct SelectionTreeView {
        ResultTreeLevel* tree = nullptr;
        const std::vector<int32_t>* groupingList = nullptr;
        // Whether the parent selection fixes that grouping at the selection's row handle.
        std::function<bool(int32_t grouping)> fixedByParent;
        IResultRowLocator* locator = nullptr;
    };
    // Sorts the selection's tree, every child list at every depth, by the ORDER BY entries that
    // apply to it.
    void orderSelectionTree(const SelectionTreeView& selection) const;
    // The ORDER BY entries that apply to the selection, in order.
    std::vector<SortColumn> selectionOrder(const SelectionTreeView& selection) const;

    // The ordinal of a QueryResultIteration value; nothing for any other value. The value last
    // met is kept with its ordinal: a walk passes one value to the Choose of every record.
    std::optional<int32_t> iterationOrdinal(const core::Value& value);

    // The way Choose makes its selections: `choose_selection` unless a test sets another.
    using SelectionFactory =
        std::function<void(core::InterfacePtr<IResultSelection>& out, QueryResultData& result, int32_t iteration,
                           const std::vector<int32_t>& groupingCodes, const std::vector<int32_t>& valueCodes)>;
    static void setSelectionFactory(SelectionFactory factory);
    static SelectionFactory selectionFactory();

private:
    void fillDescription(int32_t index, ResultColumnDescription& out) const;
    bool callChoose(core::GenericValue& result, std::vector<core::GenericValue*>& params);
    bool callUnload(core::GenericValue& result, std::vector<core::GenericValue*>& params);
    bool callIsEmpty(core::GenericValue& result);

    std::mutex criticalSection_;  // kept for the component model; no operation takes it
    core::Value lastIteration_;   // the iteration value last met (an enumeration value, held)
    int32_t lastIterationOrdinal_ = 0;
};

}  // namespace korvane::query
