// The keyset cursor: its opening (statement analysis, the probe that names the result columns,
// the keys) and its page fetches.
#include "dataaccess/keyset_cursor.h"

#include <set>
#include <utility>

#include "dataaccess/cursor_position.h"
#include "dataaccess/key_column_resolver.h"
#include "platform/core/format.h"
#include "schema/database_exception.h"
#include "schema/db_error_raise.h"
#include "schema/name_fold.h"
#include "schema/record_buffer.h"

namespace korvane {

namespace {

// The key's field is a record id: the REF SELF field of a table that is not nested, so no two
// rows of that table share its value.
bool is_record_id(const KeyColumnResolution& resolved) {
    return resolved.field && resolved.field->isSelfRef() && resolved.table && resolved.table->parent() == nullptr;
}

constexpr int32_t msg_schema_changed_meanwhile = 545;

// "_" and "#" belong to names as the engine reads them: "#Order" names no table "Order".
bool is_name_char(char16_t c) {
    return c == u'_' || c == u'#' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           c > 0x7F;
}

// The words of a statement outside its string literals (double quotes; a doubled quote inside
// reads as two literals side by side) and its comments ("--" to the end of the line), folded.
std::set<core::wstring> folded_words(const core::wstring& text) {
    std::set<core::wstring> words;
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'"') {
            // A literal without a closing quote swallows the rest of the text, so nothing in it is
            // taken for a table name.
            const size_t end = text.find(c, i + 1);
            i = end == core::wstring::npos ? text.size() : end + 1;
        } else if (c == u'-' && i + 1 < text.size() && text[i + 1] == u'-') {
            const size_t end = text.find_first_of(u"\r\n", i + 2);
            i = end == core::wstring::npos ? text.size() : end;
        } else if (is_name_char(c)) {
            size_t end = i;
            while (end < text.size() && is_name_char(text[end])) ++end;
            words.insert(fold_name(core::wstring_view(text).substr(i, end - i)));
            i = end;
        } else {
            ++i;
        }
    }
    return words;
}

}  // namespace

KeysetCursor::KeysetCursor() = default;
KeysetCursor::~KeysetCursor() = default;

void KeysetCursor::requireOpen() const {
    if (database_ == nullptr) throw DataBaseException(db_error_internal, u"The keyset cursor is not open");
}

// The arguments are checked before any member changes, so a null database or a bad direction
// leaves an earlier opening intact. The later steps depend on their order: rememberNamedTables
// needs the schema and the analyzed statement, and prepareKeys already runs a query, whose check
// for renamed tables reads namedTables_.
void KeysetCursor::open(const core::wstring& text, const std::vector<KeySpec>& keySpecs, IDataBase* database) {
    if (database == nullptr) throw DataBaseException(db_error_internal, u"A keyset cursor needs a database component");
    for (const KeySpec& spec : keySpecs) {
        // ORDER BY and the predicates must agree on the order; only the two directions do.
        if (spec.direction != 0 && spec.direction != 1)
            throw DataBaseException(db_error_statement,
                                    u"The direction of a keyset cursor's key must be 0 (ascending) "
                                    u"or 1 (descending), not " +
                                        core::decimal(spec.direction));
    }
    database_ = database;
    keySpecs_ = keySpecs;
    // Boundary keys belong to the previous statement's key list. Without them, the next fetchNext
    // or fetchCurrent starts at the first page and fetchPrevious at the last.
    firstRowKeys_ = nullptr;
    lastRowKeys_ = nullptr;
    keyColumns_.clear();
    schema_ = nullptr;
    database->currentSchema(schema_);
    shape_ = analyzeStatement(text);
    rememberNamedTables();
    prepareKeys();
}

void KeysetCursor::rememberNamedTables() {
    namedTables_.clear();
    if (!schema_) return;
    const std::set<core::wstring> words = folded_words(shape_.text);
    for (const auto& table : schema_->tables()) {
        core::wstring name = fold_name(table->name());
        // Words are compared without their role in the statement, so a field or alias that shares
        // a table's name puts that table on the list too. The number is kept because it tells the
        // table apart from another one that later takes its name.
        if (words.count(name) != 0) namedTables_.emplace_back(std::move(name), table->tableNumber());
    }
}

void KeysetCursor::refuseRenamedTables() {
    core::InterfacePtr<IDBSchema> now;
    database_->currentSchema(now);
    if (!now) return;  // the schema may be the one read at the opening, renamed in place
    for (const auto& [name, number] : namedTables_) {
        const IDBTable* table = now->tableByName(name);
        // If Goods had number 12 at the opening and the name now leads to number 31, the statement
        // would read a different table, and the error is raised. A name that no longer finds a
        // table is passed over here.
        if (table != nullptr && table->tableNumber() != number)
            raise_db_message(db_error_statement, msg_schema_changed_meanwhile, {});
    }
}

// Runs the statement for no rows, just to learn its column names, and resolves each requested key
// from the name of its column. The keys keep the order in which they were given, which becomes
// their order in ORDER BY.
void KeysetCursor::prepareKeys() {
    const core::wstring& text = shape_.text;
    // TOP 0 goes in just before the select list, so SELECT Ref turns into SELECT TOP 0 Ref. A
    // statement that already has it is put back together unchanged.
    core::wstring probe = text.substr(0, shape_.selectListStart);
    if (!shape_.hasTopZero) probe += u"TOP 0 ";
    probe += text.substr(shape_.selectListStart);
    core::InterfacePtr<IRecordReader> rows = rowsOf(probe);
    const std::vector<core::wstring> names = rows ? rows->columnNames() : std::vector<core::wstring>();

    for (const KeySpec& spec : keySpecs_) {
        // When the probe gives no table, names is empty and any requested key fails here, before
        // the index is used.
        if (spec.column < 0 || static_cast<size_t>(spec.column) >= names.size())
            throw DataBaseException(db_error_statement, u"The key column " + core::decimal(spec.column) +
                                                            u" of a keyset cursor is not a column of its statement's "
                                                            u"result");
        const core::wstring& name = names[static_cast<size_t>(spec.column)];
        KeyColumnResolution resolved = resolveKeyColumn(name, schema_.get());
        keyColumns_.push_back({resolved.expression(name), spec.direction, spec.column, std::move(resolved.field)});
    }
    appendRecordIdKey(names);
}

// Must run after the given keys are in place, because it looks at them first and adds at most one
// more behind them. With no keys given, a record id found in the result becomes the only key.
void KeysetCursor::appendRecordIdKey(const std::vector<core::wstring>& names) {
    // Rows whose keys tie at a page end would be passed over by the next page; a record id in the
    // result, ordered after the given keys, tells them apart without changing the result.
    for (const CursorKey& key : keyColumns_)
        if (key.field && key.field->isSelfRef()) return;
    for (size_t c = 0; c < names.size(); ++c) {
        KeyColumnResolution resolved;
        try {
            resolved = resolveKeyColumn(names[c], schema_.get());
        } catch (const DataBaseException&) {
            continue;  // a column that names no field (an expression) cannot be the record id
        }
        if (!is_record_id(resolved)) continue;
        // Direction 0 makes the added key ascending. The column index is stored as for the given
        // keys, so its boundary values are copied from the page in the same way.
        keyColumns_.push_back({resolved.expression(names[c]), 0, static_cast<int32_t>(c), std::move(resolved.field)});
        return;
    }
}

// Puts the page size before the select list: for 20 rows, SELECT Ref begins as SELECT TOP 20. The
// fetches return early for a statement with TOP 0, so a second TOP is not written beside it.
core::wstring KeysetCursor::head(uint32_t n) const {
    return shape_.text.substr(0, shape_.selectListStart) + u"TOP " + core::decimal(n) + u" ";
}

core::wstring KeysetCursor::plainTail() const { return shape_.text.substr(shape_.selectListStart); }

core::wstring KeysetCursor::splicedTail(const core::wstring& predicate) const {
    const core::wstring& text = shape_.text;
    if (!shape_.hasWhere) return plainTail() + u"\nWHERE " + predicate;
    // Both sides need their brackets because AND binds tighter than OR. With the condition A = 1
    // OR B = 2, the result is (predicate) AND (A = 1 OR B = 2); without brackets, rows with B = 2
    // would escape the predicate.
    return text.substr(shape_.selectListStart, shape_.conditionStart - shape_.selectListStart) + u"(" + predicate +
           u")" + u" AND (" + text.substr(shape_.conditionStart, shape_.conditionEnd - shape_.conditionStart) + u")";
}

core::wstring KeysetCursor::orderByText(Order order) const {
    if (keyColumns_.empty()) return {};
    core::wstring text = u"\nORDER BY ";
    for (size_t i = 0; i < keyColumns_.size(); ++i) {
        if (i > 0) text += u", ";
        // Reversing flips every key, not just the first, so the order is an exact mirror. Keys
        // with directions 0 and 1 read ASC, DESC going forward and DESC, ASC in reverse.
        const bool ascending = (keyColumns_[i].direction == 0) == (order == Order::forward);
        text += keyColumns_[i].expression + (ascending ? u" ASC" : u" DESC");
    }
    return text;
}

core::wstring KeysetCursor::pageText(uint32_t n, const KeyPredicate& predicate, Order order) const {
    return head(n) + (predicate.isCondition() ? splicedTail(predicate.text) : plainTail()) + orderByText(order);
}

// The batch is a reader whose first row holds the statement's result table in column 0. An empty
// pointer means there was no such table; a table without rows is still returned, which the probe
// relies on for its column names.
core::InterfacePtr<IRecordReader> KeysetCursor::rowsOf(const core::wstring& text) {
    core::InterfacePtr<IRecordReader> batch;
    database_->executeString(batch, text);
    // The page was read by the names as they are now; rows of another table are never returned.
    refuseRenamedTables();
    if (!batch) return {};
    batch->reset();
    if (!batch->next()) return {};
    core::InterfacePtr<IRecordReader> rows;
    if (!batch->getTable(0, rows)) return {};
    return rows;
}

// Returns a page in key order whichever way it was read, and moves the boundary keys to it. With
// keys 1 to 10 and three rows wanted before 7, the reversed query reads 6, 5, 4 and the caller
// gets 4, 5, 6.
core::InterfacePtr<IRecordReader> KeysetCursor::runPage(const core::wstring& text, Order order) {
    core::InterfacePtr<IRecordReader> rows = rowsOf(text);
    if (!rows) return {};
    rows->reset();
    // An empty page leaves here before the boundary keys are touched, so the callers decide
    // whether the old ones still stand.
    if (!rows->next()) return {};
    if (order == Order::reversed) {
        // Back into key order.
        if (auto writer = rows.query<IRecordWriter>()) {
            writer->reverseRows();
        } else {
            auto copy = RecordBuffer::create();
            copy->begin(rows->columnNames());
            for (int32_t row = rows->rowCount() - 1; row >= 0; --row) {
                rows->seek(row);
                for (int32_t c = 0; c < rows->columnCount(); ++c) copy->copyValue(rows.get(), c, 0);
                copy->endRow();
            }
            rows = core::InterfacePtr<IRecordReader>(copy.get());
        }
        rows->reset();
        // rememberBoundaryKeys takes the current row for the first one, so the reader must stand
        // on the first row again after the reversal.
        rows->next();
    }
    rememberBoundaryKeys(rows.get());
    // Saving the boundaries left the reader on the last row; the caller gets it rewound.
    rows->reset();
    return rows;
}

// Makes a one-row buffer in which value i belongs to keyColumns_[i], whatever column it had in the
// page. The predicates and currentPosition rely on this numbering, and the buffer is left standing
// on its row so that it can be read at once.
core::InterfacePtr<IRecordReader> KeysetCursor::keyValuesOfCurrentRow(IRecordReader* rows) const {
    auto values = RecordBuffer::create();
    values->begin(std::vector<core::wstring>(keyColumns_.size()));
    for (const CursorKey& key : keyColumns_) values->copyValue(rows, key.column, 0);
    values->endRow();
    values->reset();
    values->next();
    return core::InterfacePtr<IRecordReader>(values.get());
}

void KeysetCursor::rememberBoundaryKeys(IRecordReader* rows) {
    firstRowKeys_ = keyValuesOfCurrentRow(rows);
    rows->seek(rows->rowCount() - 1);
    lastRowKeys_ = keyValuesOfCurrentRow(rows);
}

// Builds the same one-row layout from a saved position, matching values by result column and not
// by their place in the position. If a column appears twice the first one counts, and a key the
// position lacks, or a null position, gives null. The saved directions are not compared.
core::InterfacePtr<IRecordReader> KeysetCursor::keysFromPosition(ICursorPosition* position) const {
    IRecordReader* values = position != nullptr ? position->values() : nullptr;
    auto keys = RecordBuffer::create();
    keys->begin(std::vector<core::wstring>(keyColumns_.size()));
    for (const CursorKey& key : keyColumns_) {
        int32_t found = -1;
        if (values != nullptr) {
            const std::vector<KeySpec>& descriptors = position->descriptors();
            for (size_t j = 0; j < descriptors.size() && found < 0; ++j)
                if (descriptors[j].column == key.column) found = static_cast<int32_t>(j);
        }
        if (found >= 0) keys->copyValue(values, found, 0);
        else keys->putNull();
    }
    keys->endRow();
    keys->reset();
    keys->next();
    return core::InterfacePtr<IRecordReader>(keys.get());
}

void KeysetCursor::fetchFirst(core::InterfacePtr<IRecordReader>& out, uint32_t n) {
    requireOpen();
    out = nullptr;
    if (shape_.hasTopZero) return;
    out = runPage(pageText(n, KeyPredicate::unconstrained(), Order::forward), Order::forward);
    // Without any rows there is no page to go on from, so both boundaries are dropped and a later
    // fetchNext starts from the beginning again.
    if (!out) {
        firstRowKeys_ = nullptr;
        lastRowKeys_ = nullptr;
    }
}

void KeysetCursor::fetchLast(core::InterfacePtr<IRecordReader>& out, uint32_t n) {
    requireOpen();
    out = nullptr;
    if (shape_.hasTopZero) return;
    out = runPage(pageText(n, KeyPredicate::unconstrained(), Order::reversed), Order::reversed);
    if (!out) {
        firstRowKeys_ = nullptr;
        lastRowKeys_ = nullptr;
    }
}

// Continues after the last row of the current page. At the end of the data the result is empty but
// the boundaries stay, so calling again later can find rows added behind that row.
void KeysetCursor::fetchNext(core::InterfacePtr<IRecordReader>& out, uint32_t n) {
    requireOpen();
    out = nullptr;
    if (shape_.hasTopZero) return;
    if (!lastRowKeys_) return fetchFirst(out, n);
    const KeyPredicate predicate = KeysetPredicates(keyColumns_, lastRowKeys_.get()).after();
    if (predicate.kind == KeyPredicate::Kind::none) return;
    out = runPage(pageText(n, predicate, Order::forward), Order::forward);
}

// Expects an open cursor and a set firstRowKeys_, which both callers see to. The reversed order
// matters: TOP n then takes the rows nearest the boundary and not the first rows of the whole
// result.
void KeysetCursor::fetchBefore(core::InterfacePtr<IRecordReader>& out, uint32_t n, bool inclusive) {
    const KeyPredicate predicate = KeysetPredicates(keyColumns_, firstRowKeys_.get()).before(inclusive);
    if (predicate.kind == KeyPredicate::Kind::none) return;
    out = runPage(pageText(n, predicate, Order::reversed), Order::reversed);
}

void KeysetCursor::fetchPrevious(core::InterfacePtr<IRecordReader>& out, uint32_t n) {
    requireOpen();
    out = nullptr;
    if (shape_.hasTopZero) return;
    if (!firstRowKeys_) return fetchLast(out, n);
    fetchBefore(out, n, false);
}

// Reads again from the first row of the current page, that row included. If it has been deleted
// meanwhile, the page starts with the next row in key order.
void KeysetCursor::fetchCurrent(core::InterfacePtr<IRecordReader>& out, uint32_t n) {
    requireOpen();
    out = nullptr;
    if (shape_.hasTopZero) return;
    if (!firstRowKeys_) return fetchFirst(out, n);
    const KeyPredicate predicate = KeysetPredicates(keyColumns_, firstRowKeys_.get()).from();
    out = runPage(pageText(n, predicate, Order::forward), Order::forward);
}

void KeysetCursor::fetchFromPosition(core::InterfacePtr<IRecordReader>& out, ICursorPosition* position, uint32_t n) {
    requireOpen();
    out = nullptr;
    if (shape_.hasTopZero) return;
    // fetchCurrent starts from firstRowKeys_, so the position's keys are put there for the call.
    // They are a buffer even for a null position, so fetchCurrent does not fall back to
    // fetchFirst.
    auto first = std::exchange(firstRowKeys_, keysFromPosition(position));
    auto last = lastRowKeys_;
    fetchCurrent(out, n);
    if (out) return;
    // An empty page leaves the cursor where it was.
    firstRowKeys_ = std::move(first);
    lastRowKeys_ = std::move(last);
}

void KeysetCursor::fetchToPosition(core::InterfacePtr<IRecordReader>& out, ICursorPosition* position, uint32_t n) {
    requireOpen();
    out = nullptr;
    if (shape_.hasTopZero) return;
    auto first = std::exchange(firstRowKeys_, keysFromPosition(position));
    auto last = lastRowKeys_;
    // The page ends with the position's own row: for keys 1 to 10, position 7 and three rows, it
    // holds 5, 6, 7.
    fetchBefore(out, n, true);
    if (out) return;
    firstRowKeys_ = std::move(first);
    lastRowKeys_ = std::move(last);
}

void KeysetCursor::currentPosition(core::InterfacePtr<ICursorPosition>& out) {
    requireOpen();
    auto position = core::make_object<CursorPosition, ICursorPosition>();
    // Before any page has been read, the caller gets a position without keys and not a null
    // pointer. Otherwise it describes the first row of the page, including an added record id, so
    // keysFromPosition can find a value for every key.
    if (firstRowKeys_) {
        for (size_t i = 0; i < keyColumns_.size(); ++i)
            position->addFromReader(keyColumns_[i].column, keyColumns_[i].direction, firstRowKeys_.get(),
                                    static_cast<int32_t>(i));
    }
    out = std::move(position);
}

}  // namespace korvane
