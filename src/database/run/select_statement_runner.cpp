// Sending a SELECT's statements and reading their results.
#include "database/run/select_statement_runner.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/run/temp_table_set.h"
#include "platform/core/case_fold.h"
#include "schema/database_exception.h"
#include "stmttext/parameter_marks.h"
#include "stmttext/select_text_assembly.h"

namespace korvane {

namespace {

// The rows of one window of a query's answer copied into the result.
constexpr int32_t result_window_rows = 1024;

// The caller must know that the level exists, as only assertions check it. Level 0 is the
// statement sent as one, level 1 the first of a statement sent in parts, and the levels from 2 on
// are its further levels.
const SqlQueryLevel& levelOf(const SqlQueryBlock& block, size_t n) {
    assert(n < block.levels.size() && block.levels[n]);
    return *block.levels[n];
}

// The further levels that are sent: used, with a text.
std::vector<size_t> sentFurtherLevels(const SqlQueryBlock& block) {
    // The numbers come out in ascending order, which is the order of sending and, for a batch, of
    // reading the results.
    std::vector<size_t> levels;
    for (size_t n = 2; n < block.levels.size(); ++n)
        if (block.levels[n]->used && !block.levels[n]->statementText.empty()) levels.push_back(n);
    return levels;
}

}  // namespace

SelectStatementRunner::SelectStatementRunner(IEngineConnection* engine, IDBSchema* schema, IDateConverter* dates,
                                             RequestParameters parameters)
    : engine_(engine), schema_(schema), delivery_(schema, dates), parameters_(parameters) {
    assert(engine_ != nullptr);
}

// Makes the form of a level when it is first asked for and returns the same one afterwards, so a
// kept plan does its column planning once. Needs form_, which is set only while makeSelectResult
// runs.
const SelectResultForm::Level& SelectStatementRunner::levelForm(const SqlQueryBlock& block, size_t levelNumber) {
    assert(form_ != nullptr);
    // Growing the list may move its entries, so a reference returned earlier must not be used
    // after a call for a higher level.
    if (form_->levels.size() <= levelNumber) form_->levels.resize(levelNumber + 1);
    SelectResultForm::Level& form = form_->levels[levelNumber];
    if (form.made) return form;
    const SqlQueryLevel& level = levelOf(block, levelNumber);
    form.kinds = collectResultKinds(level);
    form.marked = hasParameterMarks(level.statementText);
    form.plan = delivery_.planResultColumns(block, level, levelNumber);
    // Only the single level of a statement without further levels can qualify, since a result with
    // nested tables has to be put together from several answers.
    form.asIs = levelNumber == 0 && block.usedFurtherLevels == 0 &&
                ResultDelivery::copiesAsIs(form.plan, form.kinds, form_->names.size());
    // Set last: if one of the steps above throws, the level does not count as made.
    form.made = true;
    return form;
}

// May be called several times for one level, once for each window of rows, and adds to the same
// receiver and links each time. Without a reader it does nothing, and makeSelectResult then
// supplies the empty result.
void SelectStatementRunner::deliver(IRecordReader* reader, const SqlQueryBlock& block, size_t levelNumber,
                                    SelectReceiver& receiver, ResultLinkMap& links) {
    if (reader == nullptr) return;
    // The writer is missing only when the rows were expected to be taken over as they are. Since
    // they are to be copied after all, the result is made now.
    if (receiver.writer == nullptr) {
        receiver.rows = newResult();
        receiver.writer = receiver.rows.get();
    }
    delivery_.deliverResult(*reader, block, levelNumber, levelForm(block, levelNumber).plan, receiver, links);
}

// The rows reach the receiver in one of three ways: window by window, by taking over the
// connection's record buffer, or by copying a whole answer.
void SelectStatementRunner::executeLevel(const SqlQueryBlock& block, size_t levelNumber, SelectReceiver& receiver,
                                         ResultLinkMap& links) {
    const SqlQueryLevel& level = levelOf(block, levelNumber);
    const SelectResultForm::Level& form = levelForm(block, levelNumber);
    core::InterfacePtr<IRecordReader> reader;
    std::vector<EngineParameter> values;
    // A text without request parameters is sent as it is written.
    core::wstring bound;
    // Binding also fills the values. Without marks the list stays empty and the text is not
    // copied.
    if (form.marked) bound = parameters_.bind(level.statementText, values);
    const core::wstring& text = form.marked ? bound : level.statementText;
    // Rows that are copied into the result go there a window at a time, where the connection can
    // give them so: the connection's record set of the whole answer is never made beside it.
    auto windows = core::query_interface<IEngineRowWindows>(engine_);
    // Windows are passed over when the buffer could be taken whole, since that needs the answer as
    // one object and copies no rows at all.
    if (windows && !(receiver.writer == nullptr && form.asIs)) {
        windows->executeInWindows(text, form.kinds, values, result_window_rows,
                                  [&](IRecordReader& rows) { deliver(&rows, block, levelNumber, receiver, links); });
        return;
    }
    engine_->execute(reader, text, form.kinds, {}, values);
    // A refusal here is no error: the same reader goes on to be copied below.
    if (receiver.writer == nullptr && form.asIs && takeRows(reader.get(), receiver)) return;
    deliver(reader.get(), block, levelNumber, receiver, links);
}

// Every result made here has the form's names and the same enclosing writer, so an answer without
// rows still has its columns.
core::InterfacePtr<RecordBuffer> SelectStatementRunner::newResult() const {
    assert(form_ != nullptr);
    core::InterfacePtr<RecordBuffer> result = RecordBuffer::create(enclosing_);
    result->begin(form_->names);
    return result;
}

// Makes the connection's own record buffer the result, without copying a row. False means that the
// caller has to copy.
bool SelectStatementRunner::takeRows(IRecordReader* reader, SelectReceiver& receiver) const {
    // The type must be RecordBuffer itself: another reader, or a class derived from it, is copied
    // instead.
    auto* rows =
        reader != nullptr && typeid(*reader) == typeid(RecordBuffer) ? static_cast<RecordBuffer*>(reader) : nullptr;
    // Held by the reader of this run alone: nobody else sees it renamed or given away.
    if (rows == nullptr || rows->referenceCount() != 1 || !rows->isBegun() ||
        rows->columnCount() != receiver.columnCount)
        return false;
    // Uses the same enclosing writer that newResult gives to a buffer it creates.
    rows->shareArena(enclosing_);
    if (!rows->renameColumns(form_->names)) return false;
    // Only rows is set and writer stays null: the buffer is complete and nothing more is written
    // into it.
    receiver.rows = core::InterfacePtr<RecordBuffer>(rows);
    return true;
}

// Sends a statement of one level. Without temporary tables it goes straight to the connection,
// otherwise the tables are made first and dropped after the rows have been delivered.
void SelectStatementRunner::sendSelect(SqlStatementContext& context, SelectReceiver& receiver, ResultLinkMap& links) {
    assert(!context.parts.empty());
    if (!TempTableSet::anyTempTables(&context)) return executeLevel(*context.parts.front(), 0, receiver, links);
    TempTableSet set(engine_, {SqlPtr<SqlStatementContext>(&context)}, parameters_);
    set.runThenDropAll([&] {
        set.createTempTables(&context);
        executeLevel(*context.parts.front(), 0, receiver, links);
    });
}

// The temporary tables are made once, serve all levels and are dropped after the last. Level 1
// goes first, and every level gets the same receiver and links, through which the answers come
// together in one result.
void SelectStatementRunner::sendSelectParts(SqlStatementContext& context, SelectReceiver& receiver,
                                            ResultLinkMap& links) {
    assert(!context.parts.empty());
    const SqlQueryBlock& first = *context.parts.front();
    TempTableSet set(engine_, {SqlPtr<SqlStatementContext>(&context)}, parameters_);
    set.runThenDropAll([&] {
        set.createTempTables(&context);
        executeLevel(first, 1, receiver, links);
        for (size_t n : sentFurtherLevels(first)) executeLevel(first, n, receiver, links);
    });
}

// Does the same as the sends above in a single request. The results come back in the order of the
// statements, so the statements and the loops that read the results must keep to one order.
void SelectStatementRunner::sendBatch(SqlStatementContext& context, const std::vector<size_t>& levels,
                                      SelectReceiver& receiver, ResultLinkMap& links) {
    const SqlQueryBlock& first = *context.parts.front();
    std::vector<core::wstring> creates;
    std::vector<core::wstring> drops;
    TempTableSet::writeTempTableCreates(&context, creates);
    TempTableSet::writeTempTableDrops(&context, drops);
    // One list of values for the batch, in the order of the marks statement by statement.
    std::vector<BatchStatement> statements;
    std::vector<EngineParameter> values;
    // The creates come first in the batch because the levels after them read these tables.
    for (auto& text : creates) statements.push_back({parameters_.bind(text, values), {}});
    for (size_t n : levels) {
        const SqlQueryLevel& level = levelOf(first, n);
        statements.push_back({parameters_.bind(level.statementText, values), levelForm(first, n).kinds});
    }
    // The drops are sent as written and add no values. Their results come last and are not read.
    for (auto& text : drops) statements.push_back({std::move(text), {}});

    TempTableSet set(engine_, {SqlPtr<SqlStatementContext>(&context)}, parameters_);
    // createTempTables is not called here, since the batch's own statements make the tables.
    set.runThenDropAll([&] {
        core::InterfacePtr<IRecordReader> results;
        execute_batch(*engine_, results, statements, values);
        if (!results) return;
        // The rows of the statements that made the tables never reach the caller.
        for (size_t i = 0; i < creates.size(); ++i)
            if (!results->next()) return;
        for (size_t n : levels) {
            if (!results->next()) return;
            core::InterfacePtr<IRecordReader> rows;
            // A level without a table is passed over, and the next level still reads its own row.
            if (results->getTable(0, rows)) deliver(rows.get(), first, n, receiver, links);
        }
    });
}

void SelectStatementRunner::sendSelectTransactSql(SqlStatementContext& context, SelectReceiver& receiver,
                                                  ResultLinkMap& links) {
    assert(!context.parts.empty());
    sendBatch(context, {0}, receiver, links);
}

void SelectStatementRunner::sendSelectPartsTransactSql(SqlStatementContext& context, SelectReceiver& receiver,
                                                       ResultLinkMap& links) {
    assert(!context.parts.empty());
    // The same order as in sendSelectParts: level 1, then the further levels.
    std::vector<size_t> levels{1};
    for (size_t n : sentFurtherLevels(*context.parts.front())) levels.push_back(n);
    sendBatch(context, levels, receiver, links);
}

namespace {

// The names of one list, ignoring case: how many equal a text and how many begin with it, each
// found by walking the text once (a trie of the folded units) rather than by comparing it with
// every name before it.
class NameCounts {
public:
    // Walks down from the root, making the missing nodes, and counts the name in every node it
    // passes. After adding "Ab" and "abc", the node of "ab" has starting 2 and equal 1.
    void add(core::wstring_view name) {
        int32_t node = 0;
        // The root counts every name, as each begins with the empty text.
        ++nodes_[0].starting;
        for (char16_t c : name) {
            // A new edge gets the index that the next node will have, so the node must be appended
            // at once, before another edge is made.
            const auto [edge, added] = edges_.try_emplace(key(node, c), static_cast<int32_t>(nodes_.size()));
            if (added) nodes_.emplace_back();
            node = edge->second;
            ++nodes_[static_cast<size_t>(node)].starting;
        }
        ++nodes_[static_cast<size_t>(node)].equal;
    }
    int32_t equal(core::wstring_view name) const {
        const int32_t node = find(name);
        return node < 0 ? 0 : nodes_[static_cast<size_t>(node)].equal;
    }
    int32_t starting(core::wstring_view name) const {
        const int32_t node = find(name);
        return node < 0 ? 0 : nodes_[static_cast<size_t>(node)].starting;
    }

private:
    struct Node {
        int32_t equal = 0;     // names that end here
        int32_t starting = 0;  // names that pass through or end here
    };
    // The node number stands above the 16 bits of the folded unit, so two different pairs cannot
    // share a key: node 3 with a folded unit 0x61 gives 0x30061. Folding here makes both adding
    // and finding ignore case.
    static uint64_t key(int32_t node, char16_t c) { return (static_cast<uint64_t>(node) << 16) | core::fold_char(c); }
    // Gives -1 as soon as no added name goes on with the next unit. An empty name ends at the
    // root, node 0.
    int32_t find(core::wstring_view name) const {
        int32_t node = 0;
        for (char16_t c : name) {
            const auto edge = edges_.find(key(node, c));
            if (edge == edges_.end()) return -1;
            node = edge->second;
        }
        return node;
    }

    std::unordered_map<uint64_t, int32_t> edges_;
    // The root is there from the start, so looking up a name in an empty list needs no special
    // case.
    std::vector<Node> nodes_ = std::vector<Node>(1);
};

}  // namespace

// Adds the names of the further levels' visible items to the list of the result column each
// belongs to, and keeps them distinct within that list. The types, when asked for, need a list for
// each position as well.
void collectLevelColumnNames(const SqlQueryBlock& block, std::vector<std::vector<core::wstring>>& names,
                             std::vector<std::vector<SqlType>>* types) {
    // One count for each list, made only when a name is added to it.
    std::vector<std::optional<NameCounts>> counts(names.size());
    for (size_t n = 2; n < block.levels.size(); ++n) {
        const SqlExpr* previous = nullptr;
        for (const auto& item : block.levels[n]->items) {
            const SqlExpr* e = item->expr.get();
            // Successive items with the same expression give one name only, as a value may take
            // several storage columns.
            if (e == nullptr || item->role != output_visible || e == previous) continue;
            previous = e;
            // An expression without a position among the result columns belongs to no list.
            if (e->position < 0 || static_cast<size_t>(e->position) >= names.size()) continue;
            core::wstring name = e->name;
            // The expression's own name goes first, then its alias with the field's name or the
            // literal text, and its whole text last.
            if (name.empty() && !e->alias.empty())
                name = e->alias + u"." + (e->lastField() != nullptr ? e->lastField()->name() : e->literalText);
            if (name.empty()) name = e->text();
            const size_t position = static_cast<size_t>(e->position);
            auto& list = names[position];
            std::optional<NameCounts>& seen = counts[position];
            if (!seen) {
                seen.emplace();
                // Names that the list held before this call count as well.
                for (const auto& earlier : list) seen->add(earlier);
            }
            // k counts the equal names before it; once there is one, every name beginning with it.
            int32_t k = seen->equal(name);
            // A second "Item" after "Item" becomes "Item:1", and a third finds two names beginning
            // with it and becomes "Item:2". After "Item" and "ItemCode" the second "Item" becomes
            // "Item:2" straight away.
            if (k != 0) {
                k = seen->starting(name);
                name += u":" + core::ascii_to_wide(std::to_string(k));
            }
            // The name is counted with its suffix, so that the next equal one gets a higher
            // number.
            seen->add(name);
            list.push_back(std::move(name));
            // Added in step with the name, so that both lists have the same index for a column.
            if (types != nullptr) (*types)[position].push_back(e->type);
        }
    }
}

namespace {

// Names the columns that resultColumnNames typed and gives each nested table its columns.
void describeColumns(const std::vector<core::wstring>& names,
                     const std::vector<std::vector<core::wstring>>& nestedNames,
                     const std::vector<std::vector<SqlType>>& nestedTypes, std::vector<BatchResultColumn>& columns) {
    // Names and columns are matched by index, so both lists must come from the same statement in
    // the same order.
    assert(columns.size() == names.size());
    for (size_t i = 0; i < columns.size() && i < names.size(); ++i) {
        BatchResultColumn& column = columns[i];
        column.name = names[i];
        // Only a column that holds a nested table gets columns of its own.
        if (!column.table) continue;
        for (size_t k = 0; k < nestedNames[i].size() && k < nestedTypes[i].size(); ++k)
            column.columns.push_back({nestedNames[i][k], nestedTypes[i][k], false, {}});
    }
}

}  // namespace

// Works out what depends on the statement alone and not on its rows, so a kept plan needs it once.
// It must be given a form not made before, since the key length is added to and not set.
void SelectStatementRunner::makeForm(SqlStatementContext& context, const std::vector<core::wstring>* givenNames,
                                     bool describe, SelectResultForm& form) {
    SqlQueryBlock& first = *context.parts.front();
    std::vector<BatchResultColumn> described;
    std::vector<BatchResultColumn>* columns = describe ? &described : nullptr;
    // With given names resultColumnNames is not called and there would be nothing to describe.
    // makeSelectResult therefore never asks for both.
    form.names = givenNames != nullptr ? *givenNames : resultColumnNames(first, columns);
    // One empty list for each result column must be there first: collectLevelColumnNames takes the
    // valid positions from their number.
    form.nestedColumnNames.assign(form.names.size(), {});
    std::vector<std::vector<SqlType>> nestedTypes(form.names.size());
    collectLevelColumnNames(first, form.nestedColumnNames, columns != nullptr ? &nestedTypes : nullptr);
    if (columns != nullptr) describeColumns(form.names, form.nestedColumnNames, nestedTypes, *columns);
    if (describe) form.columns = std::make_shared<const std::vector<BatchResultColumn>>(std::move(described));
    // Lets makeSelectResult see whether a form it is given fits the call.
    form.described = describe;

    if (first.usedFurtherLevels != 0 && first.levels.size() >= 2) {
        // Each number item of level 1 adds 4 to the key: a part number and a row number together
        // give 8, one of them alone 4.
        for (const auto& item : first.levels[1]->items)
            if (item->role == output_part_number || item->role == output_row_number) form.keyLength += 4;
        // Levels 0 and 1 are not further ones: five levels give 3.
        form.furtherLevels = first.levels.size() >= 2 ? first.levels.size() - 2 : 0;
    }
    ResultDelivery::numberAuxiliaryItems(first);
    // Holds only if every part has a TOP of 0. One part that can return rows is enough for the
    // statement to be sent.
    form.nothingSent = std::all_of(context.parts.begin(), context.parts.end(),
                                   [](const SqlPtr<SqlQueryBlock>& part) { return part->top && part->topCount == 0; });
    form.made = true;
}

// Gets or makes the form, sets it up for the other methods, sends the statement in the way of the
// connection's kind and returns the result. What comes back is a record buffer with the result's
// columns even when no rows were delivered.
core::InterfacePtr<RecordBuffer> SelectStatementRunner::makeSelectResult(
    SqlStatementContext& context, IRecordWriter* enclosing, const std::vector<core::wstring>* givenNames,
    std::shared_ptr<const std::vector<BatchResultColumn>>* columns, SelectResultForm* form) {
    assert(!context.parts.empty());
    SqlQueryBlock& first = *context.parts.front();
    first.operandMode = 1;

    // With given names no description is made, and the caller's pointer is left untouched.
    if (givenNames != nullptr) columns = nullptr;
    // A form made before is the plan's own: made for the same names and the same description.
    SelectResultForm own;
    // A form made with the other choice about the description does not fit. The call then works
    // with a form of its own and leaves the given one unchanged.
    if (form == nullptr || (form->made && form->described != (columns != nullptr))) form = &own;
    if (!form->made) makeForm(context, givenNames, columns != nullptr, *form);
    if (columns != nullptr) *columns = form->columns;
    form_ = form;
    enclosing_ = enclosing;
    // Clears both members on every way out, exceptions included, as they may point to the local
    // form or to the caller's writer. It is declared after own and so runs while that form still
    // exists.
    struct FormRelease {
        SelectResultForm*& form;
        IRecordWriter*& enclosing;
        ~FormRelease() {
            form = nullptr;
            enclosing = nullptr;
        }
    } release{form_, enclosing_};

    SelectReceiver receiver;
    receiver.columnCount = static_cast<int32_t>(form->names.size());
    receiver.nestedColumnNames = &form->nestedColumnNames;
    // One map serves all levels of this run, with the key length and the number of further levels
    // taken from the form.
    ResultLinkMap links(form->keyLength, form->furtherLevels);
    const bool parts = first.usedFurtherLevels != 0;
    // The result is made before the send, unless the one level sent is known to come as it is.
    const bool mayTake = !parts && engine_->dbmsKind() == dbms_file_engine && !form->levels.empty() &&
                         form->levels.front().made && form->levels.front().asIs;
    // The levels of a form are filled only while sending, so the first run with a form always
    // makes its result here. A later run with the same form can take the buffer over.
    if (!mayTake || form->nothingSent) {
        receiver.rows = newResult();
        receiver.writer = receiver.rows.get();
    }
    // With a TOP of 0 in every part the answer is known: the columns without rows, and the
    // connection is not asked.
    if (form->nothingSent) return receiver.rows;
    switch (engine_->dbmsKind()) {
        case dbms_file_engine:
            // This kind gets its statements one by one, the other kind as one batch. Either way,
            // parts means level 1 and the further levels instead of level 0.
            parts ? sendSelectParts(context, receiver, links) : sendSelect(context, receiver, links);
            break;
        case dbms_sql_server:
            parts ? sendSelectPartsTransactSql(context, receiver, links)
                  : sendSelectTransactSql(context, receiver, links);
            break;
        default: break;
    }
    // Reached without rows when a buffer was to be taken over but the connection gave no reader.
    // The caller then gets an empty result and not a null pointer.
    if (!receiver.rows) receiver.rows = newResult();
    return receiver.rows;
}

}  // namespace korvane
