// The run of a compiled query: the statement is written and executed on the database component,
// and a result is made around the returned cursor with the structure the compiled model gives it
// (columns, groupings, totals columns, ordering records, level records and pairs). Rows are not
// copied: the result reads them where the cursor holds them. Relies on the column maps of the
// model (first column of an item, offset of a column-set column, item of a column).
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "interfaces/data_base.h"
#include "interfaces/object_manager.h"
#include "interfaces/statement_limits.h"
#include "platform/core/case_fold.h"
#include "platform/core/context_exception.h"
#include "platform/core/messages.h"
#include "platform/core/scom_process.h"
#include "platform/core/value_table_interfaces.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/result_columns.h"
#include "query/compiler/result_tree.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/expr_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/name_checks.h"
#include "query/parser/semantic_helpers.h"
#include "query/results/query_result_data.h"
#include "query/results/result_grouping.h"
#include "query/results/result_selection.h"
#include "schema/database_exception.h"

namespace korvane::query {

namespace {

// The script error of a query that has no database component to run on.
constexpr unsigned message_no_infobase_to_run = 5135;

using Cell = std::pair<int32_t, int32_t>;  // (row set, cell)

// The storage flags of an item that is a plain column.
bool is_plain_column(uint32_t flags) { return flags == 1 || flags == 2 || flags == 0x102; }

// The id by which the storage binding names select item i.
core::CompositeID item_id(size_t index) { return core::CompositeID(static_cast<int32_t>(index) + 1); }

// Type code (table number) -> component, for each component of a value.
std::map<int32_t, core::InterfacePtr<core::IUnknown>> type_readers(QueryTranslator& translator,
                                                                   const TableSet& components) {
    std::map<int32_t, core::InterfacePtr<core::IUnknown>> readers;
    for (const auto& [identity, component] : components) readers[translator.tableNumber(component.get())] = component;
    return readers;
}

// The type of column j of a column-set item: the column of its typed value (a value table), or
// the column's own type when the value holds no table.
core::TypeDomainPattern column_set_column_type(const QueryField& item, ColumnSetNode& set, int32_t column) {
    if (auto table = item.value.value().getObject<core::IValueTableBase>()) {
        core::VTColumnInfo info;
        if (column < table->columnCount() && table->columnInfo(table->columnID(column), info)) return info.type;
    }
    return set.operand(column)->resultType();
}

// The column sets of one source share a key: the same name, source, nested table and base.
struct ColumnSetKey {
    core::wstring name;
    const void* source = nullptr;
    const void* nestedTable = nullptr;
    const void* table = nullptr;
    bool operator<(const ColumnSetKey& other) const {
        return std::tie(name, source, nestedTable, table) <
               std::tie(other.name, other.source, other.nestedTable, other.table);
    }
};

ColumnSetKey column_set_key(const ColumnSetNode& set) {
    return ColumnSetKey{core::to_lower(set.name()), set.source(), set.nestedTable(), set.table()};
}

// The records of the result's level order, noted by cell.
class LevelNotes {
public:
    // A second note for a cell is ignored.
    void note(int32_t rowSet, int32_t cell, int32_t grouping) {
        notes_.emplace(Cell{rowSet, cell}, LevelRecord{rowSet, cell, grouping, -1, -1});
    }
    bool has(int32_t rowSet, int32_t cell) const { return notes_.count(Cell{rowSet, cell}) != 0; }
    std::map<Cell, LevelRecord>& records() { return notes_; }

private:
    std::map<Cell, LevelRecord> notes_;
};

// Roots first, then generation by generation; a record whose parent never comes is left out.
std::vector<LevelRecord> order_level_records(std::map<Cell, LevelRecord> left) {
    std::vector<LevelRecord> ordered;
    for (auto it = left.begin(); it != left.end();) {
        if (it->second.parentCell == -1 && it->second.parentRowSet == -1) {
            ordered.push_back(it->second);
            it = left.erase(it);
        } else {
            ++it;
        }
    }
    size_t generation = 0;
    while (generation < ordered.size()) {
        const size_t end = ordered.size();
        for (size_t i = generation; i < end; ++i) {
            const Cell parent{ordered[i].rowSet, ordered[i].cell};
            for (auto it = left.begin(); it != left.end();) {
                if (Cell{it->second.parentRowSet, it->second.parentCell} == parent) {
                    ordered.push_back(it->second);
                    it = left.erase(it);
                } else {
                    ++it;
                }
            }
        }
        generation = end;
    }
    return ordered;
}

// The definition a script type's object gives; null without a process or the type.
core::InterfacePtr<core::IContextDefBase> type_definition(const core::GUID& typeId) {
    core::InterfacePtr<core::IContextDefBase> definition;
    if (core::SCOM_Process* process = core::current_process())
        process->createObject(typeId, nullptr, core::IContextDefBase::iid, definition.putVoid());
    return definition;
}

// The side code an added column gives: its first cell read as an integer, 0, 1 or 2 as read, 2
// for any other integer, a cell that reads as none or no row.
int32_t side_code(IRecordReader* rows, int32_t cell) {
    constexpr int32_t fallback = 2;
    int32_t code = fallback;
    if (!rows || !rows->seek(0) || !rows->getInt32(cell, code)) return fallback;
    return code >= 0 && code <= 2 ? code : fallback;
}

// The date a PERIODS bound gives; the empty date without one.
core::Date period_bound(ExprNode* node) {
    if (!node || !node->isConstant()) return core::Date();
    const core::Value value = node->evaluate();
    return value.typeCode() == core::Type::Date ? value.getDate().value_or(core::Date()) : core::Date();
}

// The grouping number of an ordering cell: the first grouping whose key cell (or, with HIERARCHY,
// parent cell) it is, else the first whose extra cells hold it, else -1.
int32_t grouping_of_cell(const QueryResultData& result, int32_t cell) {
    for (const auto& grouping : result.groupings) {
        if (!grouping) continue;
        if ((grouping->rowSetIndex == 0 && grouping->firstCell == cell) ||
            (grouping->hierarchy && grouping->parentCell == cell))
            return grouping->key;
    }
    for (const auto& grouping : result.groupings) {
        if (!grouping) continue;
        for (const GroupingExtraCell& extra : grouping->extraCells)
            if (extra.rowSet == 0 && extra.cell == cell) return grouping->key;
    }
    return -1;
}

// Whether the item's expression depends only on a field reference that already keys a group.
bool depends_on_group_key(QueryTranslator& translator, const QueryResultData& result, QueryField& item) {
    if (!item.node) return false;
    for (const auto& [cell, grouping] : result.groupKeyMap) {
        const int32_t owner = translator.itemOfColumn(cell.second);
        if (owner < 0 || static_cast<size_t>(owner) >= translator.selectItems().size()) continue;
        ExprNode* key = translator.selectItems()[static_cast<size_t>(owner)]->node.get();
        if (is_field_ref(key) && item.node->dependenceOn(key) == 0) return true;
    }
    return false;
}

// The grouping's columns, cells and keys from its TOTALS BY item (not OVERALL).
void prepare_grouping(QueryTranslator& translator, QueryResultData& result, ResultGrouping& grouping, ParsedItem& by,
                      std::set<Cell>& used, LevelNotes& levels) {
    auto first = [&](int32_t item) { return translator.resultColumn(item); };
    auto& items = translator.selectItems();
    QueryField& item = *translator.selectItem(by.selectIndex);
    grouping.column = by.selectIndex;
    grouping.sameFieldColumn = by.selectIndex;
    if (is_field_ref(item.node.get())) {
        for (size_t k = 0; k < items.size(); ++k) {
            if (static_cast<int32_t>(k) == by.selectIndex || !is_field_ref(items[k]->node.get())) continue;
            if (!item.node->refersToSameField(items[k]->node.get(), nullptr)) continue;
            grouping.sameFieldColumn = static_cast<int32_t>(k);
            break;
        }
    }
    grouping.firstCell = first(by.selectIndex);
    grouping.cellCount = item.count;
    by.reserved2 = item.count;
    grouping.rowSetIndex = 0;
    if ((item.storageFlags & 4) != 0) {
        levels.note(0, grouping.firstCell, by.position);
        grouping.pairedInMemory = true;
        used.insert(Cell{0, grouping.firstCell});
    } else if (item.node && has_only_simple_types(*item.node, translator.context().get())) {
        result.groupKeyMap[Cell{0, grouping.firstCell}] = by.position;
    }
    if ((item.storageFlags & 0x100) != 0) grouping.keepsValues = true;
    if (grouping.hierarchy) {
        grouping.parentRowSet = 0;
        grouping.parentCell = first(by.parentIndex);
        used.insert(Cell{0, grouping.parentCell});
    }
    ExprNode* grouped = item.extraNode ? item.extraNode.get() : item.node.get();
    for (const ParsedItem::Column& dependent : by.dependentColumns) {
        grouping.extraColumns.push_back(dependent.selectIndex);
        const QueryField& extra = *translator.selectItem(dependent.selectIndex);
        const bool groupedValue =
            extra.count == 1 && is_field_ref(extra.node.get()) && is_field_ref(grouped) &&
            static_cast<FieldRefNode&>(*extra.node).isReferenceOfKey(static_cast<const FieldRefNode&>(*grouped));
        for (int32_t n = 0; n < extra.count; ++n)
            grouping.extraCells.push_back(
                GroupingExtraCell{0, first(dependent.selectIndex) + n, n > 0 ? 1 : extra.count, groupedValue});
    }
    // One running number over the key cells, the parent cell and the extra cells.
    grouping.cellMap.assign(1, {});
    std::map<int32_t, int32_t>& cells = grouping.cellMap[0];
    int32_t number = 0;
    for (int32_t c = 0; c < grouping.cellCount; ++c) cells[grouping.firstCell + c] = number++;
    if (grouping.hierarchy) cells[grouping.parentCell] = number++;
    for (const GroupingExtraCell& extra : grouping.extraCells) {
        cells[extra.cell] = number++;
        used.insert(Cell{0, extra.cell});
    }
    for (const ParsedItem::Column& equal : by.equalColumns) {
        const int32_t cell = first(equal.selectIndex);
        cells[cell] = 0;
        used.insert(Cell{0, cell});
    }
}

// The pair flags of the totals columns and whether the result has pairs of each kind.
void mark_totals_pairs(QueryResultData& result) {
    result.totalsCombinable = true;
    auto find_half = [](const std::vector<PairRecord>& pairs, int32_t cell, size_t& index, bool& firstHalf) {
        for (size_t p = 0; p < pairs.size(); ++p) {
            if (pairs[p].firstRowSet == 0 && pairs[p].firstCell == cell) {
                index = p;
                firstHalf = true;
                return true;
            }
            if (pairs[p].secondRowSet == 0 && pairs[p].secondCell == cell) {
                index = p;
                firstHalf = false;
                return true;
            }
        }
        return false;
    };
    for (TotalsColumn& totals : result.totalsColumns) {
        if (totals.aggregate && !totals.aggregate->combinesPartials()) result.totalsCombinable = false;
        size_t pair = 0;
        bool firstHalf = false;
        if (totals.rowSetIndex == 0 && find_half(result.pairedTotalsA, totals.firstCell, pair, firstHalf)) {
            result.pairsAFound = true;
            totals.isPaired = true;
            totals.isFirstOfPair = firstHalf;
            totals.pairSlot = static_cast<int32_t>(2 * pair) + (firstHalf ? 0 : 1);
        }
        if (totals.rowSetIndex == 0 && find_half(result.pairedTotalsB, totals.firstCell, pair, firstHalf)) {
            result.pairsBFound = true;
            totals.isPairedB = true;
            totals.isFirstOfPairB = firstHalf;
            const PairRecord& record = result.pairedTotalsB[pair];
            const int32_t other = firstHalf ? record.secondCell : record.firstCell;
            totals.partnerIndex = -1;
            for (size_t t = 0; t < result.totalsColumns.size(); ++t)
                if (result.totalsColumns[t].rowSetIndex == 0 && result.totalsColumns[t].firstCell == other)
                    totals.partnerIndex = static_cast<int32_t>(t);
        }
    }
}

}  // namespace

// What prepareResultData gives a result of a model without TOTALS and without storage groups: the
// same for every run of the model, whatever its rows. The columns are shared; they are not changed
// once made.
struct ResultLayout {
    std::vector<std::shared_ptr<ResultColumn>> columns;
    int32_t visibleColumnCount = 0;
    std::map<int32_t, std::vector<int32_t>> sameSourceColumns;
    std::vector<TotalsColumn> totalsColumns;
    bool totalsCombinable = true;
    std::vector<SortColumn> groupEntries;
    std::map<std::pair<int32_t, int32_t>, int32_t> groupKeyMap;
    std::vector<LevelRecord> levelRecords;
    std::vector<PairRecord> pairedTotalsA;
    std::vector<PairRecord> pairedTotalsB;
    bool pairsAFound = false;
    bool pairsBFound = false;
    std::vector<PairValue> pairValues;
    int32_t pairValuesWord = 0;

    explicit ResultLayout(const QueryResultData& result)
        : columns(result.columns),
          visibleColumnCount(result.visibleColumnCount),
          sameSourceColumns(result.sameSourceColumns),
          totalsColumns(result.totalsColumns),
          totalsCombinable(result.totalsCombinable),
          groupEntries(result.groupEntries),
          groupKeyMap(result.groupKeyMap),
          levelRecords(result.levelRecords),
          pairedTotalsA(result.pairedTotalsA),
          pairedTotalsB(result.pairedTotalsB),
          pairsAFound(result.pairsAFound),
          pairsBFound(result.pairsBFound),
          pairValues(result.pairValues),
          pairValuesWord(result.pairValuesWord) {}

    void copyTo(QueryResultData& result) const {
        result.columns = columns;
        result.visibleColumnCount = visibleColumnCount;
        result.sameSourceColumns = sameSourceColumns;
        result.totalsColumns = totalsColumns;
        result.totalsCombinable = totalsCombinable;
        result.groupEntries = groupEntries;
        result.groupKeyMap = groupKeyMap;
        result.levelRecords = levelRecords;
        result.pairedTotalsA = pairedTotalsA;
        result.pairedTotalsB = pairedTotalsB;
        result.pairsAFound = pairsAFound;
        result.pairsBFound = pairsBFound;
        result.pairValues = pairValues;
        result.pairValuesWord = pairValuesWord;
    }
};

core::InterfacePtr<IRecordReader> selected_rows(IRecordReader* batch) {
    core::InterfacePtr<IRecordReader> rows;
    if (batch) {
        batch->reset();
        if (batch->next()) batch->getTable(0, rows);
    }
    if (!rows) throw DataBaseException(db_error_internal, u"the statement gave no rows");
    return rows;
}

void QueryTranslator::run() {
    core::InterfacePtr<IDataBase> database = infobase_ ? infobase_->database() : nullptr;
    if (!database) throw core::ContextException(core::load_message(message_no_infobase_to_run));
    // A run always reads the parameters' values, whatever a description asked before.
    parametersDeferred_ = false;
    buildSql();
    // A long statement is run from the writer's text alone; the translator's own copy is written
    // again if it is ever asked for.
    if (statementText_.size() > planned_text_limit) core::wstring().swap(statementText_);
    core::InterfacePtr<IRecordReader> batch;
    database->executeStatement(batch, engineSql().buffer());
    core::InterfacePtr<IObjectManager> objects = infobase_->objectManager();
    core::InterfacePtr<IRecordReader> cursor = selected_rows(batch.get());

    core::InterfacePtr<QueryResultData> result = createResultData();
    resultData_ = core::InterfacePtr<core::IUnknown>(static_cast<IQueryResultData*>(result.get()));
    result->connection = objects;
    result->rowSets.push_back(cursor);
    if (keptLayout_) {
        keptLayout_->copyTo(*result);
    } else {
        prepareResultData(*result);
        // Kept with the statement: from the second run of the model on.
        if (keepsStatement() && totalsGroupings_.empty() && storageGroupColumns_.empty())
            keptLayout_ = std::make_shared<ResultLayout>(*result);
    }

    auto rows = std::make_shared<ResultTreeLevel>();
    if (totalsGroupings_.count(0) != 0) {
        fillRowList(cursor.get(), *rows);
        result->totalsRows = rows;
        buildTotalsLevels(*result);
    } else if (hierarchyOrdering_) {
        OrderColumnSpecList hierarchy, expanded;
        fillOrderSpecs(cursor.get(), hierarchy, expanded);
        arrangeHierarchyOrder(cursor.get(), hierarchy.specs, expanded.specs, *rows);
        result->totalsRows = rows;
    }
}

core::InterfacePtr<QueryResultData> QueryTranslator::createResultData() {
    // A type object is made once per translator, not once per run: making one fills its name tables.
    if (!resultDefinition_) resultDefinition_ = type_definition(CLSID_QueryResultType);
    if (!selectionDefinition_) selectionDefinition_ = type_definition(type_id_query_result_selection);
    core::InterfacePtr<QueryResultData> result = QueryResultData::create(resultDefinition_.get());
    if (!result) throw DataBaseException(db_error_internal, u"the query result type is not registered");
    result->selectionDefinition = selectionDefinition_;
    return result;
}

core::InterfacePtr<core::IUnknown> QueryTranslator::takeResultData() { return std::move(resultData_); }

void QueryTranslator::prepareResultData(QueryResultData& result) {
    auto first = [this](int32_t item) { return resultColumn(item); };
    std::set<Cell> used;
    LevelNotes levels;

    // 1-3: the columns, the visible count and the columns of one source.
    std::map<ColumnSetKey, std::vector<int32_t>> setItems;
    for (size_t i = 0; i < selectItems_.size(); ++i) {
        QueryField& item = *selectItems_[i];
        const int32_t index = static_cast<int32_t>(i);
        auto column = std::make_shared<ResultColumn>();
        column->name = item.alias;
        column->rowSetIndex = 0;
        column->firstCell = first(index);
        if (is_column_set(item.node.get())) {
            auto& set = static_cast<ColumnSetNode&>(*item.node);
            column->valueType = set.resultType();
            column->width = type_display_width(column->valueType);
            setItems[column_set_key(set)].push_back(index);
            for (int32_t j = 0; j < set.operandCount(); ++j) {
                auto nested = std::make_shared<ResultColumn>();
                nested->valueType = column_set_column_type(item, set, j);
                nested->name = set.columnName(j);
                nested->width = type_display_width(nested->valueType);
                nested->isTypeColumn = static_cast<size_t>(j) < item.partFlags.size() && item.partFlags[j] != 0;
                if (static_cast<size_t>(j) < item.tableSets.size())
                    nested->typeReaders = type_readers(*this, item.tableSets[j]);
                nested->rowSetIndex = index;
                nested->firstCell = partColumn(index, j);
                column->nestedColumns.push_back(std::move(nested));
            }
            column->nestedVisibleCount = set.operandCount();
        } else {
            column->valueType = item.resultType;
            column->width = type_display_width(column->valueType);
            column->isTypeColumn = item.itemFlag;
            column->typeReaders = type_readers(*this, item.tables);
            column->kindCellCount = static_cast<int32_t>(item.kindCells.size());
        }
        result.columns.push_back(std::move(column));
    }
    result.visibleColumnCount = selectItemCount_;
    for (const auto& [key, items] : setItems) {
        std::vector<int32_t> cells;
        for (int32_t item : items) cells.push_back(first(item));
        for (int32_t item : items) result.sameSourceColumns[item] = cells;
    }

    // 4: one grouping per TOTALS BY item.
    if (auto totals = totalsGroupings_.find(0); totals != totalsGroupings_.end()) {
        result.groupings.resize(totals->second.size());
        for (size_t g = 0; g < totals->second.size(); ++g) {
            ParsedItem& by = totals->second[g];
            core::InterfacePtr<ResultGrouping> grouping = ResultGrouping::create();
            grouping->setResult(&result);
            grouping->key = by.position;
            grouping->name = by.name;
            grouping->period =
                GroupingPeriod{period_bound(by.periodsBegin.get()), period_bound(by.periodsEnd.get()), by.periodKind()};
            grouping->overall = by.overall;
            grouping->hierarchy = by.hierarchy;
            grouping->keepsDetailRecords = by.elementTotals;
            if (!by.overall) prepare_grouping(*this, result, *grouping, by, used, levels);
            result.groupings[g] = std::move(grouping);
        }
    }

    // 5: the totals columns.
    if (auto aggregates = totalsAggregates_.find(0); aggregates != totalsAggregates_.end()) {
        result.totalsColumns.resize(aggregates->second.size());
        for (size_t h = 0; h < aggregates->second.size(); ++h) {
            const TotalsAggregate& holder = aggregates->second[h];
            TotalsColumn& totals = result.totalsColumns[h];
            totals.rowSetIndex = 0;
            totals.firstCell = first(holder.selectIndex);
            totals.aggregate = holder.expression;
            totals.selectIndex = holder.selectIndex;
            totals.itemWord = selectItem(holder.selectIndex)->boundIndex;
            used.insert(Cell{0, totals.firstCell});
        }
    }

    // 6: the ordering records.
    result.groupEntries.assign(orderItems_.size(), SortColumn());
    for (size_t e = 0; e < orderItems_.size(); ++e) {
        const OrderItem& entry = orderItems_[e];
        SortColumn& sort = result.groupEntries[e];
        const int32_t valueIndex = entry.indexWords[OrderItem::valueIndex];
        sort.rowSetIndex = 0;
        sort.cell = first(valueIndex);
        sort.flags = static_cast<uint32_t>(entry.direction);
        ExprNode* expression = selectItem(valueIndex)->node.get();
        sort.reversed = expression && expression->checkStorageField();
        sort.grouping = grouping_of_cell(result, sort.cell);
    }

    // 7: group keys of the plain items, and level records of kind-0 fields.
    for (size_t s = 0; s < selectItems_.size(); ++s) {
        QueryField& item = *selectItems_[s];
        const int32_t cell = first(static_cast<int32_t>(s));
        if (result.groupKeyMap.count(Cell{0, cell}) != 0 || used.count(Cell{0, cell}) != 0) continue;
        if (!is_plain_column(item.storageFlags)) continue;
        if (depends_on_group_key(*this, result, item)) continue;
        if (!item.node || !has_only_simple_types(*item.node, context_.get())) continue;
        for (int32_t n = 0; n < item.count; ++n) result.groupKeyMap[Cell{0, cell + n}] = -1;
    }
    for (size_t s = 0; s < selectItems_.size(); ++s)
        if ((selectItems_[s]->storageFlags & 4) != 0) levels.note(0, first(static_cast<int32_t>(s)), -1);

    // 8: the level records, parents first.
    for (auto& [cell, record] : levels.records()) {
        const int32_t owner = itemOfColumn(record.cell);
        if (owner < 0 || static_cast<size_t>(owner) >= selectItems_.size()) continue;
        const core::CompositeID& partner = selectItems_[static_cast<size_t>(owner)]->boundIds[0];
        if (partner.isEmpty()) continue;
        for (size_t k = 0; k < selectItems_.size(); ++k) {
            if (item_id(k) != partner) continue;
            record.parentRowSet = 0;
            record.parentCell = first(static_cast<int32_t>(k));
            break;
        }
    }
    result.levelRecords = order_level_records(levels.records());

    // 9: the pairs.
    auto pair_up = [&](uint32_t bit, int32_t partnerEntry, std::vector<PairRecord>& pairs) {
        for (size_t p = 0; p < selectItems_.size(); ++p) {
            if ((selectItems_[p]->storageFlags & bit) == 0) continue;
            const core::CompositeID& partner = selectItems_[p]->boundIds[partnerEntry];
            for (size_t o = 0; o < selectItems_.size(); ++o) {
                if (item_id(o) != partner) continue;
                const int32_t second = first(static_cast<int32_t>(o));
                const bool known = std::any_of(pairs.begin(), pairs.end(), [&](const PairRecord& pair) {
                    return pair.secondRowSet == 0 && pair.secondCell == second;
                });
                if (!known) pairs.push_back(PairRecord{0, first(static_cast<int32_t>(p)), 0, second});
                break;
            }
        }
    };
    pair_up(8, 1, result.pairedTotalsA);
    pair_up(0x20, 2, result.pairedTotalsB);

    // 10: the flags of the totals columns.
    mark_totals_pairs(result);

    // 11: the side codes of the storage groups.
    result.pairValues.assign(storageGroupColumns_.size(), PairValue());
    for (size_t g = 0; g < storageGroupColumns_.size(); ++g) {
        const StorageGroupColumn& group = storageGroupColumns_[g];
        if (group.addedIndex == -1 || !unionParts_.empty()) continue;
        PairValue& value = result.pairValues[g];
        if (group.linkedIndex == -1) value.value = side_code(result.rowSetAt(0).get(), first(group.addedIndex));
        // The grouping bound to the linked column gives the code per group (a grouping bound to
        // no column, as OVERALL is, for a group linked to none).
        if (auto totals = totalsGroupings_.find(0); totals != totalsGroupings_.end()) {
            for (const ParsedItem& by : totals->second) {
                if (by.boundIndex != group.linkedIndex) continue;
                value = PairValue{false, value.value, by.position, group.addedIndex};
                break;
            }
        }
    }

    // 12, 13.
    if (!result.pairsAFound) {
        result.levelRecords.clear();
        result.pairedTotalsA.clear();
        for (auto& grouping : result.groupings)
            if (grouping) grouping->pairedInMemory = false;
    }
    result.pairValuesWord = topTotalsAggregateCount_;
}

}  // namespace korvane::query
