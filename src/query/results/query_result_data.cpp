// QueryResultData: the script face of QueryResult (Columns, Choose, Unload, IsEmpty), the parsing
// of the grouping lists of Choose, the column and grouping lookups of its two component faces,
// and the record methods the selections use. The run fills the members (query/parser).
#include "query/results/query_result_data.h"

#include <list>
#include <stdexcept>
#include <vector>

#include "globalctx/system_enumerations.h"
#include "platform/core/case_fold.h"
#include "platform/core/context_exception.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/messages.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/text.h"
#include "query/compiler/result_columns.h"
#include "query/compiler/select_exception.h"
#include "query/results/query_result_columns.h"
#include "query/results/result_grouping.h"
#include "query/results/result_selection.h"
#include "query/results/selection_totals.h"

namespace korvane::query {

namespace {

// Holds a finished query result and answers scripts, selections and other components from it.
// Script calls enter through call, which turns the arguments into an iteration and lists of
// grouping codes; choose then hands these to the registered factory or to choose_selection. The
// column, grouping and totals lookups read the same member lists by position. The record methods
// at the end work on trees of row references: they collect detail records, prune or hide totals
// and pick the sort order for a selection.
constexpr int32_t result_method_choose = 0;
constexpr int32_t result_method_unload = 1;
constexpr int32_t result_method_is_empty = 2;

// pruneTotals counts a record as carried when it has this bit together with row_unshown or
// row_transparent; this bit alone is not enough.
constexpr uint16_t row_all_zero = 0x0100;

// The factory is a local static, so it is built on first use and can be set even while other
// files' static objects are still being constructed. One factory serves every result in the
// process.
QueryResultData::SelectionFactory& selection_factory() {
    static QueryResultData::SelectionFactory factory;
    return factory;
}

// The iteration ordinal of a QueryResultIteration value; parameter type mismatch otherwise.
int32_t iteration_argument(QueryResultData& result, const std::vector<core::GenericValue*>& params, int32_t parameter) {
    const core::GenericValue* value = static_cast<size_t>(parameter) < params.size() ? params[parameter] : nullptr;
    if (value) {
        if (auto ordinal = result.iterationOrdinal(*value)) return *ordinal;
    }
    // This call raises and does not come back, which is why no return follows it. A missing
    // argument ends here just as a wrong one does.
    core::parameter_type_mismatch(parameter, {});
}

// A grouping-list text: absent when Undefined; parameter type mismatch when not a string.
std::optional<core::wstring> list_argument(const std::vector<core::GenericValue*>& params, int32_t parameter) {
    const core::GenericValue* value = static_cast<size_t>(parameter) < params.size() ? params[parameter] : nullptr;
    // A parameter that was not passed counts as Undefined, so trailing arguments can be left out.
    if (!value || value->typeCode() == core::Type::Code(0)) return std::nullopt;
    auto text = value->getString();
    if (!text) core::parameter_type_mismatch(parameter, {});
    return text;
}

}  // namespace

std::shared_ptr<ResultColumn> ResultColumn::create(core::wstring name, const core::TypeDomainPattern& valueType) {
    auto column = std::make_shared<ResultColumn>();
    column->name = std::move(name);
    column->valueType = valueType;
    // The width is worked out once from the type, so a later change of valueType would not move
    // it.
    column->width = type_display_width(valueType);
    return column;
}

QueryResultData::QueryResultData() { setTypeId(CLSID_QueryResultType); }

QueryResultData::~QueryResultData() = default;

core::InterfacePtr<QueryResultData> QueryResultData::create(core::IContextDefBase* definition) {
    if (definition) {
        // Made without the finishing step, whose only work is to make a definition of its own.
        core::InterfacePtr<QueryResultData> result(new QueryResultData());
        result->attachDefinition(definition);
        return result;
    }
    core::InterfacePtr<IQueryResultData> face;
    if (core::create_instance<QueryResultData>(nullptr, IQueryResultData::iid, face.putVoid()) < 0 || !face)
        return nullptr;
    return core::InterfacePtr<QueryResultData>(static_cast<QueryResultData*>(face.get()));
}

core::HRESULT QueryResultData::finalConstruct() {
    // Without the type registered the result defines nothing; it still reads and frees its members.
    attachDefinition(CLSID_QueryResultType);
    return core::S_OK;
}

void QueryResultData::finalRelease() {
    // The groupings may outlive the result in other holders: they must not point back to it.
    for (auto& grouping : groupings) {
        if (grouping) grouping->detachResult();
    }
}

// Turning a result into text succeeds with an empty string, so the conversion does not count as a
// failure.
bool QueryResultData::getString(core::wstring& out) {
    out.clear();
    return true;
}

// ---- script face

bool QueryResultData::getPropVal(int32_t prop, core::GenericValue& out) {
    if (prop != 0) return false;
    return core::at_component_face([&] {
        auto collection = QueryResultColumns::create();
        if (!collection) return false;
        // The collection holds its owner through an interface pointer, so a script can go on using
        // the collection after dropping its own variable for the result.
        collection->setOwner(this);
        out = core::GenericValue(core::Value(collection.query<core::IValue>()));
        return true;
    });
}

bool QueryResultData::call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) {
    if (!result) return true;  // called as a procedure: nothing is made, nothing is checked
    if (method < result_method_choose || method > result_method_is_empty) return false;
    // The select error has to be caught first, as the general handler would otherwise take it and
    // its text would not reach the script as a context exception. The general handler raises
    // again, so no path falls out of the function without a value.
    try {
        switch (method) {
            case result_method_choose: return callChoose(*result, params);
            case result_method_unload: return callUnload(*result, params);
            default: return callIsEmpty(*result);
        }
    } catch (const SelectException& error) {
        throw core::ContextException(error.text());
    } catch (...) {
        core::rethrow_as_system_exception();
    }
}

bool QueryResultData::callChoose(core::GenericValue& result, std::vector<core::GenericValue*>& params) {
    // The three arguments are converted in order before a selection is made, so the leftmost wrong
    // one is the one reported.
    const int32_t iteration = iteration_argument(*this, params, 0);
    const std::optional<core::wstring> groupingsText = list_argument(params, 1);
    const std::optional<core::wstring> valuesText = list_argument(params, 2);
    core::InterfacePtr<IResultSelection> selection;
    // The grouping list decides the path. When it is absent, the value list has been checked for
    // its type but has no further effect.
    if (groupingsText) chooseByNames(selection, iteration, *groupingsText, valuesText ? &*valuesText : nullptr);
    else chooseAll(selection, iteration);
    result = core::GenericValue(core::Value(selection ? selection.query<core::IValue>() : nullptr));
    return true;
}

bool QueryResultData::callUnload(core::GenericValue& result, std::vector<core::GenericValue*>& params) {
    const int32_t iteration = iteration_argument(*this, params, 0);
    core::InterfacePtr<core::IUnknown> unloaded;
    unload(unloaded, iteration);
    result = core::GenericValue(core::Value(unloaded ? unloaded.query<core::IValue>() : nullptr));
    return true;
}

bool QueryResultData::callIsEmpty(core::GenericValue& result) {
    bool empty = false;
    // When totals rows exist they alone decide, and the row sets are not looked at.
    if (totalsRows) empty = totalsRows->empty();
    else {
        // A result made by its type, before any query filled it, holds no row set to ask: the
        // range error, as every other index check on the members.
        if (rowSets.empty() || !rowSets[0]) throw std::out_of_range("vector");
        // The first row set stands for the result; later ones do not affect the answer.
        empty = rowSets[0]->rowCount() == 0;
    }
    result = core::GenericValue(core::Value(empty));
    return true;
}

// ---- IQueryResultData

void QueryResultData::choose(core::InterfacePtr<IResultSelection>& out, int32_t iteration,
                             const std::vector<int32_t>& groupingCodes, const std::vector<int32_t>& valueCodes) {
    // Cleared first, so a caller's earlier selection is not mistaken for the new one if the making
    // fails.
    out = nullptr;
    const SelectionFactory& factory = selection_factory();
    if (factory) factory(out, *this, iteration, groupingCodes, valueCodes);
    else choose_selection(out, *this, iteration, groupingCodes, valueCodes);
}

void QueryResultData::chooseByNames(core::InterfacePtr<IResultSelection>& out, int32_t iteration,
                                    const core::wstring& groupingsText, const core::wstring* groupValues) {
    std::vector<int32_t> groupingCodes;
    std::vector<int32_t> valueCodes;
    // Parsing raises on a bad name before choose is reached, so in that case the caller's
    // selection is left as it was.
    parseGroupingLists(groupingsText, groupValues, groupingCodes, valueCodes);
    choose(out, iteration, groupingCodes, valueCodes);
}

void QueryResultData::chooseAll(core::InterfacePtr<IResultSelection>& out, int32_t iteration) {
    // Two empty code lists stand for a choice without named groupings, the form Choose takes when
    // its second argument is Undefined.
    choose(out, iteration, {}, {});
}

core::InterfacePtr<IGroupingDescription> QueryResultData::groupingDescriptionAt(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= groupings.size() || !groupings[index]) return nullptr;
    return groupings[index].query<IGroupingDescription>();
}

// Fills the part shared by the three column lookups. The kind and the pair role are not touched
// here; sourceColumnInfo and totalsColumnInfo set them afterwards. An index outside the list
// raises the range error, so callers that must not raise test it first.
void QueryResultData::fillDescription(int32_t index, ResultColumnDescription& out) const {
    const ResultColumn& column = *columns.at(index);
    out.name = column.name;
    out.title = column.name;
    out.tooltip = column.name;
    out.width = column.width;
    out.valueType = column.valueType;
}

bool QueryResultData::dataColumnInfo(int32_t index, ResultColumnDescription& out) {
    if (index < 0 || index >= visibleColumnCount) return false;
    fillDescription(index, out);
    return true;
}

// ---- IQueryResultSource

void QueryResultData::createSelection(core::InterfacePtr<ISelectionTotals>& out, core::IUnknown* parent,
                                      core::IUnknown* rowHandle, int32_t groupingCode, int32_t valueCode) {
    out = nullptr;
    // A parent that is not a selection of this module is no parent.
    ResultSelection* parentSelection = nullptr;
    core::InterfacePtr<IResultSelection> parentFace;
    if (parent && parent->queryInterface(IResultSelection::iid, parentFace.putVoid()) >= 0 && parentFace) {
        parentSelection = dynamic_cast<ResultSelection*>(parentFace.get());
        // An empty selection is a wrapper here: the parent to build on is the full selection it
        // holds, not the wrapper itself.
        if (auto* empty = dynamic_cast<EmptySelection*>(parentFace.get())) parentSelection = &empty->full();
    }
    // The single codes become lists of one element each, the form that build takes for several
    // groupings.
    auto selection = ResultSelection::build(this, parentSelection, {groupingCode}, {valueCode}, true, rowHandle);
    if (!selection) return;
    selection->setIteration(iteration_by_groups);
    out = selection.query<ISelectionTotals>();
}

void QueryResultData::sourceColumnInfo(int32_t index, ResultColumnDescription& out) {
    // There is no return value to show failure: an index out of range leaves the description
    // exactly as the caller passed it.
    if (index < 0 || index >= visibleColumnCount) return;
    fillDescription(index, out);
    out.kind = ResultColumnDescription::detail_column;
}

core::InterfacePtr<IResultGrouping> QueryResultData::resultGroupingAt(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= groupings.size() || !groupings[index]) return nullptr;
    return groupings[index].query<IResultGrouping>();
}

core::InterfacePtr<IResultGrouping> QueryResultData::groupingByName(const core::wstring& name) {
    // A name with a dot is refused before the search, so a text such as Region.Code finds nothing
    // even if a grouping were called that.
    if (name.find(u'.') != core::wstring::npos) return nullptr;
    const int32_t index = groupingIndexByName(name);
    return index < 0 ? nullptr : resultGroupingAt(index);
}

void QueryResultData::totalsColumnInfo(int32_t index, ResultColumnDescription& out) {
    if (index < 0 || static_cast<size_t>(index) >= totalsColumns.size()) return;
    // The index counts totals, not columns, and selectIndex leads to the column. If totals 0 has
    // selectIndex 2, the description is that of column 2. The pair role is set for paired totals
    // and otherwise keeps what the caller had.
    const TotalsColumn& totals = totalsColumns[index];
    fillDescription(totals.selectIndex, out);
    out.kind = ResultColumnDescription::totals_column;
    if (totals.isPaired)
        out.pairRole =
            totals.isFirstOfPair ? ResultColumnDescription::first_of_pair : ResultColumnDescription::second_of_pair;
}

bool QueryResultData::overallTotal(int32_t index, core::Value& out) {
    // Runs before the size test, so the index is judged against the totals as they stand after the
    // preparation.
    prepare_result_overall_totals(*this);
    if (index < 0 || static_cast<size_t>(index) >= overallTotals.size()) return false;
    return totals_cell_value(*this, overallTotals[static_cast<size_t>(index)], out);
}

// ---- IResultRowLocator

bool QueryResultData::locateRow(int32_t rowToken, int32_t rowSetIndex, int32_t rowNumber, IRecordReader*& rowSet,
                                int32_t& outRowNumber, int32_t& outRowToken) {
    // A result's own row numbers need no translation, so number and token go out unchanged. The
    // row set is a bare pointer still owned by rowSets: it must not be used after the result lets
    // that set go. A wrong set index raises the range error.
    rowSet = rowSets.at(rowSetIndex).get();
    outRowNumber = rowNumber;
    outRowToken = rowToken;
    return true;
}

// ---- lookups

core::InterfacePtr<IRecordReader> QueryResultData::rowSetAt(int32_t index) const { return rowSets.at(index); }

// The first match wins when two groupings differ only in letter case. Empty slots are skipped but
// still counted, so the answer is a valid position in groupings.
int32_t QueryResultData::groupingIndexByName(core::wstring_view name) const {
    for (size_t i = 0; i < groupings.size(); ++i) {
        if (groupings[i] && core::compare_nocase(groupings[i]->name, name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

// Translates names to positions in groupings. With Region at 0 and City at 1, the items Region,
// City and a final empty one give 0, 1 and grouping_detail_records. Both output lists are cleared
// first, and an unknown name raises error 48 with the lists partly filled, so they are of use only
// after a normal return.
void QueryResultData::parseGroupingLists(const core::wstring& groupingsText, const core::wstring* groupValues,
                                         std::vector<int32_t>& groupingCodes, std::vector<int32_t>& valueCodes) const {
    groupingCodes.clear();
    valueCodes.clear();
    const std::vector<core::wstring> items = core::string_split_trimmed(groupingsText, u",");
    for (size_t i = 0; i < items.size(); ++i) {
        const core::wstring& item = items[i];
        if (item.empty()) {
            // An empty item is allowed only in last place. Of three items, an empty one at i = 1
            // raises since 2 < 3, while at i = 2 the test 3 < 3 fails and the item asks for detail
            // records.
            if (i + 1 < items.size()) throw_select_exception(47, {});
            groupingCodes.push_back(grouping_detail_records);
            continue;
        }
        const int32_t index = groupingIndexByName(item);
        if (index < 0) throw_select_exception(48, item);
        groupingCodes.push_back(index);
    }
    // An absent value list leaves valueCodes empty, which differs from a list whose items are
    // empty.
    if (!groupValues) return;
    for (const core::wstring& item : core::string_split_trimmed(*groupValues, u",")) {
        if (item.empty()) {
            // Unlike in the grouping list, an empty item is accepted at any place here, and it
            // adds a code so that later items keep their positions.
            valueCodes.push_back(grouping_no_value);
        } else if (core::compare_nocase(item, u"ALL") == 0 || core::compare_nocase(item, u"ВСЕ") == 0) {
            valueCodes.push_back(grouping_all_values);
        } else {
            // The two ALL words were tested before this, so a grouping that bears one of those
            // names cannot be reached through this list.
            const int32_t index = groupingIndexByName(item);
            if (index < 0) throw_select_exception(48, item);
            valueCodes.push_back(index);
        }
    }
}

// Setting an empty function brings choose_selection back, because choose tests the factory before
// calling it.
void QueryResultData::setSelectionFactory(SelectionFactory factory) { selection_factory() = std::move(factory); }

QueryResultData::SelectionFactory QueryResultData::selectionFactory() { return selection_factory(); }

// ---- record methods

namespace {

void append_detail_records(const ResultTreeLevel& list, bool deep, ResultTreeLevel& out) {
    // In a loop: a record's children follow it, before its next sibling, at any depth.
    using Position = std::list<ResultRowRef>::const_iterator;
    // Each stack entry is the place reached in a list and that list's end. For A with children A1
    // and A2, followed by B, the visiting order is A, A1, A2, B.
    std::vector<std::pair<Position, Position>> levels{{list.nodes.begin(), list.nodes.end()}};
    while (!levels.empty()) {
        auto& [at, end] = levels.back();
        if (at == end) {
            levels.pop_back();
            continue;
        }
        // The position moves on before a child list is pushed, since growing the vector may leave
        // the references at and end dangling. The record itself lives in a list node and stays
        // valid.
        const ResultRowRef& record = *at++;
        // A total is left out, yet in a deep walk its children are still visited, which is how
        // details below totals are reached.
        if (is_detail_record(record)) out.nodes.push_back(record);
        if (deep && record.children && !record.children->empty())
            levels.emplace_back(record.children->nodes.begin(), record.children->nodes.end());
    }
}

}  // namespace

// Remembers the last value that was recognised, so scripts that pass the same iteration again skip
// the enumeration lookup. A value that is not an iteration gives no ordinal and does not replace
// the remembered one.
std::optional<int32_t> QueryResultData::iterationOrdinal(const core::Value& value) {
    // One object is the same value; an enumeration value's own comparison answers for another
    // object (equal only to a value of its type and ordinal).
    if (!lastIteration_.isUndefined() && lastIteration_ == value) return lastIterationOrdinal_;
    std::optional<int32_t> ordinal = core::enum_ordinal(value, query_result_iteration_enumeration.valueTypeId);
    if (ordinal) {
        lastIteration_ = value;
        lastIterationOrdinal_ = *ordinal;
    }
    return ordinal;
}

std::shared_ptr<ResultTreeLevel> QueryResultData::detailRecords(const ResultTreeLevel& list, bool deep) {
    // Record references go into a new list, so the tree that was passed in keeps its shape and
    // order.
    auto out = std::make_shared<ResultTreeLevel>();
    append_detail_records(list, deep, *out);
    return out;
}

void QueryResultData::collectDetailKeys(const ResultTreeLevel& list, RowKeySet& keys) {
    // Levels are taken from the end of the stack, so the visiting order differs from the tree's;
    // the keys go into a set, where order does not matter.
    std::vector<const ResultTreeLevel*> levels{&list};
    while (!levels.empty()) {
        const ResultTreeLevel* level = levels.back();
        levels.pop_back();
        for (const ResultRowRef& record : level->nodes) {
            if (record.children && !record.children->empty()) levels.push_back(record.children.get());
            // The leading 0 keeps detail rows apart from the rows that pruneTotals looks up under
            // 1: detail row 5 does not match total row 5.
            if (is_detail_record(record)) keys.insert(RowKey{0, record.row});
        }
    }
}

// Removes totals that have nothing left to stand for and answers whether each record that stays is
// carried. A total stays if it still has children or its row is listed in keys; detail records
// stay in every case. A list that is empty, or becomes so, answers true. The tree is changed in
// place, both by erasing records and by setting row_unshown.
bool QueryResultData::pruneTotals(ResultTreeLevel& list, const RowKeySet* keys) {
    // A loop with a stack of levels, each level's child lists pruned before its records are
    // judged: a tree by hierarchy nests as deep as the data's chain of parents.
    struct Level {
        ResultTreeLevel* list;
        std::list<ResultRowRef>::iterator at;
        bool allCarried;
        bool childrenPruned;
    };
    std::vector<Level> stack{{&list, list.nodes.begin(), true, false}};
    bool answer = true;
    while (!stack.empty()) {
        // This reference points into the stack, so it is not used after a push or pop; each branch
        // that changes the stack restarts the loop.
        Level& level = stack.back();
        if (level.at == level.list->nodes.end()) {
            // Copied out because the pop destroys the level it belongs to.
            const bool allCarried = level.allCarried;
            stack.pop_back();
            if (stack.empty()) {
                answer = allCarried;
                continue;
            }
            // The parent's position was not moved when its children were pushed, so it still names
            // the record they belong to. The flag set here takes part in the parent's own carried
            // test: if its children are all carried and it has row_all_zero, it is carried too,
            // and so on up the tree.
            if (allCarried) stack.back().at->flags |= row_unshown;
            // Tells the next turn that this record's children are done; without it a record with
            // surviving children would be entered again without end.
            stack.back().childrenPruned = true;
            continue;
        }
        ResultRowRef& record = *level.at;
        if (!level.childrenPruned && record.children && !record.children->empty()) {
            ResultTreeLevel* children = record.children.get();
            stack.push_back(Level{children, children->nodes.begin(), true, false});
            continue;
        }
        // Cleared before the record is judged, so that the next record at this level has its own
        // children pruned.
        level.childrenPruned = false;
        // Judged after the children, so a total whose children were all erased counts as childless
        // here. With no key set, such a total is dropped.
        const bool keep = (record.children && !record.children->empty()) || is_detail_record(record) ||
                          (keys && keys->count(RowKey{1, record.row}) != 0);
        if (!keep) {
            // erase gives the position after the removed record, so the step forward at the end of
            // the loop must be skipped.
            level.at = level.list->nodes.erase(level.at);
            continue;
        }
        const bool carried =
            (record.flags & row_all_zero) != 0 && (record.flags & (row_unshown | row_transparent)) != 0;
        // One record that is not carried settles the answer for the whole level; nothing sets it
        // back to true.
        if (!carried) level.allCarried = false;
        // The rest are detail records as well: each is kept, and the answer is known.
        if (!carried && !record.children && is_detail_record(record)) {
            level.at = level.list->nodes.end();
            continue;
        }
        ++level.at;
    }
    return answer;
}

// Answers false and leaves the output alone when pairsBFound is not set. Otherwise there is one
// code per pair: a fixed pair with value 5 followed by one that is not fixed gives 5, 2.
bool QueryResultData::pairValueCodes(std::vector<int32_t>& out) const {
    if (!pairsBFound) return false;
    out.resize(pairValues.size());
    for (size_t i = 0; i < pairValues.size(); ++i) out[i] = pairValues[i].fixed ? pairValues[i].value : 2;
    return true;
}

namespace {

void mark_null_key_totals(const QueryResultData& result, ResultTreeLevel& list,
                          const std::map<int32_t, int32_t>& positions, const QueryResultData::GroupingRowAt& rowAt) {
    // In a loop, level by level: the tree nests as deep as its TOTALS BY list is long.
    std::vector<ResultTreeLevel*> levels{&list};
    while (!levels.empty()) {
        ResultTreeLevel* level = levels.back();
        levels.pop_back();
        for (ResultRowRef& record : level->nodes) {
            if ((record.flags & row_group_total) != 0 && rowAt) {
                auto position = positions.find(record.grouping);
                int32_t groupingRow = 0;
                // The order of the tests matters: the grouping must be known and within the list,
                // and rowAt must have filled groupingRow, before the grouping is asked about that
                // row. A negative grouping becomes a huge unsigned number and fails the bound.
                if (position != positions.end() && static_cast<size_t>(record.grouping) < result.groupings.size() &&
                    rowAt(record.row, position->second, groupingRow) &&
                    result.groupings[record.grouping]->hasNullKeyRow(groupingRow)) {
                    record.flags |= row_hidden;
                    // The children of a hidden total are not visited, so their own flags stay
                    // unchanged.
                    continue;
                }
            }
            if (record.children && !record.children->empty()) levels.push_back(record.children.get());
        }
    }
}

}  // namespace

void QueryResultData::markNullKeyTotals(ResultTreeLevel* tree, const std::map<int32_t, int32_t>& groupingPositions,
                                        const GroupingRowAt& groupingRowAt) const {
    // Without positions no total could be matched, so the walk over the tree is skipped.
    if (!tree || groupingPositions.empty()) return;
    mark_null_key_totals(*this, *tree, groupingPositions, groupingRowAt);
}

void QueryResultData::orderSelectionTree(const SelectionTreeView& selection) const {
    if (!selection.tree || !selection.locator) return;
    const std::vector<SortColumn> applied = selectionOrder(selection);
    // With no sort entries left the tree keeps its present order and the locator is not used.
    if (applied.empty()) return;
    sort_record_list(*selection.tree, *selection.locator, applied, true);
}

// Picks the sort entries that matter for this selection and keeps them in the order of
// groupEntries, so their priority does not change. An entry is dropped only when the parent
// selection fixes its grouping and the selection does not list that grouping itself.
std::vector<SortColumn> QueryResultData::selectionOrder(const SelectionTreeView& selection) const {
    std::vector<SortColumn> applied;
    for (const SortColumn& entry : groupEntries) {
        // An entry with -1 belongs to no grouping, so the tests about the parent do not apply to
        // it.
        if (entry.grouping == -1) {
            applied.push_back(entry);
            continue;
        }
        // An entry names its grouping by the grouping's key.
        const ResultGrouping* grouping = nullptr;
        for (const auto& candidate : groupings) {
            if (candidate && candidate->key == entry.grouping) {
                grouping = candidate.get();
                break;
            }
        }
        // A hierarchical grouping that keeps no detail records is sorted even when the parent
        // fixes it.
        if (grouping && grouping->hierarchy && !grouping->keepsDetailRecords) {
            applied.push_back(entry);
            continue;
        }
        bool listed = false;
        if (selection.groupingList) {
            for (int32_t code : *selection.groupingList) listed = listed || code == entry.grouping;
        }
        // Without the callback nothing counts as fixed, and the entry applies.
        const bool fixed = selection.fixedByParent && selection.fixedByParent(entry.grouping);
        // Take an entry for grouping 1 that the parent fixes: with the list 0 it is dropped, with
        // the list 0, 1 it stays.
        if (listed || !fixed) applied.push_back(entry);
    }
    return applied;
}

}  // namespace korvane::query
