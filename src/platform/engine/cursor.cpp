// Cursor moves are single ordered queries ("the first record after this one in the order"), so
// a cursor holds no storage statement between calls and sees other changes as they commit.
// Every value reaches SQLite as a bound parameter; the texts hold only generated names.
#include "platform/engine/cursor.h"

#include <cassert>

#include "platform/engine/bookmark.h"
#include "platform/engine/database_core.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/index.h"
#include "platform/engine/record_exchange.h"
#include "platform/engine/table.h"
#include "platform/engine/text_compare.h"
#include "platform/engine/value_codec.h"

namespace lodrix {

namespace {

// Builds the SQL by which a cursor moves over a table, and the inserts, updates and deletes that
// change its records. A move joins the select list, the range condition and a comparison with the
// current place, then take runs it, takeRow stores the row and tellBinder hands it to the caller's
// binder. The place is orderValues_, the index columns' values followed by the record id, so it
// outlives the record itself. Condition builders append their values to one params vector as they
// write each "?", so text and values must be built in the same order. post and remove work inside
// a ChangeScope and update the cursor's state only after its commit.
enum class Compare { less, less_equal, equal, greater_equal, greater };

// A comparison with "=" is never true for a null in SQL, so a null value becomes IS NULL. That
// form has no "?", and therefore nothing may be pushed to params for it.
std::string equal_to(const std::string& e, const SqlValue& v, std::vector<SqlValue>& params) {
    if (v.isNull()) return e + " IS NULL";
    params.push_back(v);
    return e + " = ?";
}

// Nulls order first, as SQLite orders them.
std::string beyond(const std::string& e, const SqlValue& v, bool greater, std::vector<SqlValue>& params) {
    // Every non-null value lies above null, so "greater than null" is IS NOT NULL and needs no
    // parameter.
    if (greater) {
        if (v.isNull()) return e + " IS NOT NULL";
        params.push_back(v);
        return e + " > ?";
    }
    // Nothing orders below null, so the condition is the constant false.
    if (v.isNull()) return "0";
    params.push_back(v);
    // The IS NULL part is needed because NULL < ? gives null, not true, and records with a null
    // would drop out of a backward move or a range with only an upper bound.
    return "(" + e + " IS NULL OR " + e + " < ?)";
}

// The lexicographic comparison of a tuple of expressions with a tuple of values.
std::string compare_tuple(const std::vector<std::string>& exprs, const std::vector<SqlValue>& values, Compare how,
                          std::vector<SqlValue>& params) {
    // One term is made for each position: the earlier expressions are equal and this one lies
    // beyond. For C1 and rid with the values 'a' and 7, greater gives ((C1 > ?) OR (C1 = ? AND rid
    // > ?)) with the parameters 'a', 'a', 7. Values are pushed again for each term that repeats
    // them, since the placeholders are positional.
    assert(exprs.size() == values.size());
    size_t n = values.size();
    auto all_equal = [&](size_t count) {
        std::string out;
        for (size_t j = 0; j < count; ++j) out += (j ? " AND " : "") + equal_to(exprs[j], values[j], params);
        return out;
    };
    // An empty tuple equals everything, so equal and the two inclusive comparisons give "1" for
    // it, while the strict ones give "0".
    if (how == Compare::equal) return n == 0 ? "1" : "(" + all_equal(n) + ")";
    bool greater = how == Compare::greater || how == Compare::greater_equal;
    bool orEqual = how == Compare::greater_equal || how == Compare::less_equal;
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // The equalities must be written before the call of beyond, because both push parameters
        // and the order of the pushes has to follow the text.
        std::string term = all_equal(i);
        term += (i ? " AND " : "") + beyond(exprs[i], values[i], greater, params);
        out += (out.empty() ? "(" : " OR (") + term + ")";
    }
    if (orEqual) {
        if (n == 0) return "1";
        out += " OR (" + all_equal(n) + ")";
    }
    return out.empty() ? "0" : "(" + out + ")";
}

// The cursor keeps only the index's id, so an index dropped in the meantime is noticed here, when
// the id is looked up in the table's present definition.
const IndexInfo& index_of(const TableInfo& table, int64_t indexId) {
    const IndexInfo* index = table.index(indexId);
    if (index == nullptr) raise(error_not_found, "the cursor's index no longer exists");
    return *index;
}

// The expressions and values of a key as they are compared: whole columns, then the first
// characters of the next column under that column's collation.
void key_terms(const TableInfo& table, const KeyValues& key, std::vector<std::string>& exprs,
               std::vector<SqlValue>& values) {
    // With index columns {2, 0}, whole 1 and characters 3, the expressions are C2 and lx_left(C0,
    // 3) with a collation, and the values are the key's first value and the first 3 characters of
    // its second. The key may cover fewer columns than the index has; the rest are then left out
    // of the comparison.
    const IndexInfo& index = index_of(table, key.indexId);
    for (int i = 0; i < key.whole; ++i) exprs.push_back(TableInfo::columnName(index.columns[static_cast<size_t>(i)]));
    values.assign(key.values.begin(), key.values.begin() + key.whole);
    if (key.characters == 0) return;
    int position = index.columns[static_cast<size_t>(key.whole)];
    const ColumnDefinition& column = table.definition.columns[static_cast<size_t>(position)];
    // The count is a number, so it can stand in the text itself. The collation is named because
    // the expression is a function result and not a plain column, which would bring its own
    // collation.
    exprs.push_back("lx_left(" + TableInfo::columnName(position) + ", " + std::to_string(key.characters) +
                    ") COLLATE " + (column.nocase ? "LX_NOCASE" : "LX_FOLD"));
    SqlValue prefix = key.values[static_cast<size_t>(key.whole)];
    // The value is cut to the same number of characters as the column side, or a longer value
    // could never equal the shortened column text. A null has no text to cut and is compared as
    // null.
    if (!prefix.isNull()) prefix.bytes = utf8_prefix(prefix.bytes, static_cast<size_t>(key.characters));
    values.push_back(std::move(prefix));
}

}  // namespace

Cursor::Cursor(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary)
    : core_(std::move(core)), tableId_(tableId), temporary_(temporary) {}

// The cursor holds the table's id and not its definition, so each operation works with the
// definition the core gives at that moment. The returned pointer keeps that definition alive for
// the length of the call.
std::shared_ptr<const TableInfo> Cursor::info() const { return core_->table(tableId_, temporary_); }

void Cursor::table(core::InterfacePtr<ITable>& out) {
    info();
    out = core::InterfacePtr<ITable>(new Table(core_, tableId_, temporary_));
}

// A null key fails the cast and is refused in the same way as a key of another table. The
// temporary flag is compared too, since an id alone does not tell a "#" table from a table of the
// data file.
Key& Cursor::ownKey(IKey* key) const {
    auto* own = dynamic_cast<Key*>(key);
    if (own == nullptr || own->tableId() != tableId_ || own->temporary() != temporary_)
        raise(error_bad_usage, "a key of another table");
    return *own;
}

// A null index means insertion order, kept as 0.
void Cursor::setOrder(IIndex* index) {
    std::shared_ptr<const TableInfo> table = info();
    int64_t order = 0;
    if (index != nullptr) {
        auto* own = dynamic_cast<Index*>(index);
        if (own == nullptr || own->tableId() != tableId_ || own->temporary() != temporary_)
            raise(error_bad_usage, "an index of another table");
        index_of(*table, own->indexId());
        order = own->indexId();
    }
    if (order != orderIndex_) {
        // A bound is expressed in the columns of its own index, so a change of order drops the
        // bounds that belong to another one. Setting the same order again keeps the range.
        if (from_ && from_->key.indexId != order) from_.reset();
        if (to_ && to_->key.indexId != order) to_.reset();
    }
    orderIndex_ = order;
    // The place is worked out again in the new order, so that next and previous go on from the
    // same record. orderIndex_ must be set first, because orderValuesOf reads it.
    if (positioned_) orderValues_ = orderValuesOf(record_, *table);
}

// Both keys are checked and evaluated into local bounds before a member changes, so a refused key
// leaves the old range in force. Two null keys remove the range but keep the order.
void Cursor::setRange(IKey* from, bool fromInclusive, IKey* to, bool toInclusive) {
    std::shared_ptr<const TableInfo> table = info();
    std::optional<Bound> lower;
    std::optional<Bound> upper;
    if (from != nullptr) lower = Bound{ownKey(from).evaluate(), fromInclusive};
    if (to != nullptr) upper = Bound{ownKey(to).evaluate(), toInclusive};
    if (lower && upper && lower->key.indexId != upper->key.indexId) raise(error_bad_usage, "range keys of two indexes");
    // The range decides the order: its index replaces the one set before.
    if (lower || upper) orderIndex_ = lower ? lower->key.indexId : upper->key.indexId;
    from_ = std::move(lower);
    to_ = std::move(upper);
    valid_ = false;
    // The old place may lie outside the new range, so the next move starts from an end of it.
    positioned_ = false;
}

// The record id comes last to break ties. Without it, records with equal index values would have
// no fixed order, and a move past one of them would skip the others.
std::vector<std::string> Cursor::orderExpressions(const TableInfo& table) const {
    std::vector<std::string> exprs;
    if (orderIndex_ != 0)
        for (int position : index_of(table, orderIndex_).columns) exprs.push_back(TableInfo::columnName(position));
    exprs.push_back("rid");
    return exprs;
}

// The values must match orderExpressions one for one, as compare_tuple pairs them by position.
// recordId_ has to be up to date before the call.
std::vector<SqlValue> Cursor::orderValuesOf(const std::vector<SqlValue>& record, const TableInfo& table) const {
    std::vector<SqlValue> values;
    if (orderIndex_ != 0)
        for (int position : index_of(table, orderIndex_).columns)
            values.push_back(record[static_cast<size_t>(position)]);
    values.push_back(SqlValue::ofInteger(recordId_));
    return values;
}

// Starts from "1" so that each further condition can be added with AND, even with no bounds. A key
// of one column on a two-column index compares only that column: an inclusive upper bound takes in
// all records that share the value, and an exclusive one leaves them all out.
std::string Cursor::rangeCondition(const TableInfo& table, std::vector<SqlValue>& params) const {
    std::string out = "1";
    for (const std::optional<Bound>* bound : {&from_, &to_}) {
        if (!*bound) continue;
        std::vector<std::string> exprs;
        std::vector<SqlValue> values;
        key_terms(table, (*bound)->key, exprs, values);
        bool lower = bound == &from_;
        Compare how = lower ? ((*bound)->inclusive ? Compare::greater_equal : Compare::greater)
                            : ((*bound)->inclusive ? Compare::less_equal : Compare::less);
        out += " AND " + compare_tuple(exprs, values, how, params);
    }
    return out;
}

// The id is first and the columns follow in table order, so column i of the table is value i + 1
// of the row; takeRow and post rely on this.
std::string Cursor::selectList(const TableInfo& table) const {
    std::string out = "SELECT rid";
    for (size_t i = 0; i < table.definition.columns.size(); ++i)
        out += ", " + TableInfo::columnName(static_cast<int>(i));
    return out + " FROM " + table.storageName();
}

bool Cursor::take(const std::string& sql, const std::vector<SqlValue>& params, const TableInfo& table) {
    std::vector<SqlValue> row;
    {
        // The row is copied out and the statement ends with this block, before the binder is
        // called, so the caller's code runs with no open query of this cursor.
        auto statement = core_->sql().prepare(sql);
        for (size_t i = 0; i < params.size(); ++i) statement->bind(static_cast<int>(i + 1), params[i]);
        if (!statement->step()) {
            // Only valid_ is cleared. The place stays, so after next runs off the end, another
            // next can find a record added beyond it since.
            valid_ = false;
            return false;
        }
        for (int i = 0; i < statement->columnCount(); ++i) row.push_back(statement->column(i));
    }
    takeRow(row, table);
    tellBinder(false, table);
    return true;
}

// Taking a row also ends an unposted addNew, whose values in record_ are overwritten here.
void Cursor::takeRow(const std::vector<SqlValue>& row, const TableInfo& table) {
    assert(!row.empty());
    recordId_ = row[0].number;
    record_.assign(row.begin() + 1, row.end());
    orderValues_ = orderValuesOf(record_, table);
    valid_ = true;
    positioned_ = true;
    adding_ = false;
}

void Cursor::tellBinder(bool toRecord, const TableInfo& table) {
    if (!binder_) return;
    core::InterfacePtr<IRecordExchange> exchange(new RecordExchange(table, record_, !toRecord));
    binder_->bind(exchange.get(), toRecord);
}

bool Cursor::move(Move how) {
    std::shared_ptr<const TableInfo> table = info();
    // Without a place there is nothing to compare with, so next starts at the first record and
    // previous at the last.
    if ((how == Move::next || how == Move::previous) && !positioned_)
        return move(how == Move::next ? Move::first : Move::last);
    // The range's parameters come first because its condition is written first; the place's
    // parameters follow.
    std::vector<SqlValue> params;
    std::string sql = selectList(*table) + " WHERE " + rangeCondition(*table, params);
    bool ascending = how == Move::first || how == Move::next;
    std::vector<std::string> order = orderExpressions(*table);
    if (how == Move::next || how == Move::previous)
        sql += " AND " + compare_tuple(order, orderValues_, ascending ? Compare::greater : Compare::less, params);
    sql += " ORDER BY ";
    // Each expression, the record id included, turns to DESC for a backward move, so previous is
    // the exact mirror of next among equal index values.
    for (size_t i = 0; i < order.size(); ++i) sql += (i ? ", " : "") + order[i] + (ascending ? " ASC" : " DESC");
    sql += " LIMIT 1";
    bool found = take(sql, params, *table);
    // An empty range leaves no place to move on from; a failed next or previous keeps the old one.
    if (!found && (how == Move::first || how == Move::last)) positioned_ = false;
    return found;
}

bool Cursor::first() { return move(Move::first); }
bool Cursor::last() { return move(Move::last); }
bool Cursor::next() { return move(Move::next); }
bool Cursor::previous() { return move(Move::previous); }

bool Cursor::seek(IKey* key) {
    Key& own = ownKey(key);
    KeyValues values = own.evaluate();
    std::shared_ptr<const TableInfo> table = info();
    // The search switches to the key's index, also when nothing is found, and drops bounds of
    // other indexes. A bound on the same index stays, so a matching record outside the range is
    // not found.
    if (values.indexId != orderIndex_) {
        orderIndex_ = values.indexId;
        if (from_ && from_->key.indexId != orderIndex_) from_.reset();
        if (to_ && to_->key.indexId != orderIndex_) to_.reset();
    }
    std::vector<SqlValue> params;
    std::string sql = selectList(*table) + " WHERE " + rangeCondition(*table, params);
    std::vector<std::string> exprs;
    std::vector<SqlValue> keyValues;
    key_terms(*table, values, exprs, keyValues);
    // A key may match several records, above all when it gives only leading columns or first
    // characters; the ascending order with LIMIT 1 then picks the first.
    sql += " AND " + compare_tuple(exprs, keyValues, Compare::equal, params);
    std::vector<std::string> order = orderExpressions(*table);
    sql += " ORDER BY ";
    for (size_t i = 0; i < order.size(); ++i) sql += (i ? ", " : "") + order[i] + " ASC";
    sql += " LIMIT 1";
    bool found = take(sql, params, *table);
    if (!found) positioned_ = false;
    return found;
}

// The row is returned with the id still in front. No value means that the record is gone.
std::optional<std::vector<SqlValue>> Cursor::readRecord(const TableInfo& table, int64_t recordId) {
    auto statement = core_->sql().prepare(selectList(table) + " WHERE rid = ?");
    statement->bindInteger(1, recordId);
    if (!statement->step()) return std::nullopt;
    std::vector<SqlValue> row;
    for (int i = 0; i < statement->columnCount(); ++i) row.push_back(statement->column(i));
    return row;
}

bool Cursor::go(IBookmark* bookmark) {
    auto* own = dynamic_cast<Bookmark*>(bookmark);
    if (own == nullptr || own->tableId() != tableId_ || own->temporary() != temporary_)
        raise(error_bad_usage, "a bookmark of another table");
    std::shared_ptr<const TableInfo> table = info();
    // The record is read by its id alone, so a bookmark can lead outside the range; the moves that
    // follow apply the range again.
    std::optional<std::vector<SqlValue>> row = readRecord(*table, own->recordId());
    if (!row) {
        valid_ = false;
        positioned_ = false;
        return false;
    }
    takeRow(*row, *table);
    tellBinder(false, *table);
    return true;
}

void Cursor::bookmark(core::InterfacePtr<IBookmark>& out) {
    info();
    if (!valid_) raise(error_not_open, "the cursor is not on a record");
    out = core::InterfacePtr<IBookmark>(new Bookmark(core_, tableId_, temporary_, recordId_));
}

// Only the values are replaced. The id and the place stay those of the record before, so a move
// after addNew goes on from there.
void Cursor::addNew() {
    std::shared_ptr<const TableInfo> table = info();
    record_.clear();
    for (const ColumnDefinition& column : table->definition.columns) record_.push_back(default_value(column));
    adding_ = true;
}

void Cursor::post(ILockHandle* lock) {
    // The handle need not be named: a connection may always change a record it has locked, and
    // lockForChange refuses a record that another connection holds.
    (void)lock;
    std::shared_ptr<const TableInfo> table = info();
    if (!adding_ && !valid_) raise(error_not_open, "the cursor is not on a record");
    ChangeScope scope(*core_);
    std::vector<SqlValue> values;
    if (adding_) {
        values = record_;
    } else {
        // The record is read again instead of using record_, so columns that the binder leaves
        // alone keep what is stored now and not what was there when the cursor arrived.
        std::optional<std::vector<SqlValue>> fresh = readRecord(*table, recordId_);
        if (!fresh) raise(error_not_found, "the record no longer exists");
        values.assign(fresh->begin() + 1, fresh->end());
        core_->lockForChange(*table, recordId_);
    }
    if (binder_) {
        // The binder writes into the local copy, so a failure before the commit leaves record_ and
        // adding_ as they were.
        core::InterfacePtr<IRecordExchange> exchange(new RecordExchange(*table, values, false));
        binder_->bind(exchange.get(), true);
    }
    // The stamp comes after the binder and replaces whatever it put in such a column. One number
    // is drawn for each post and goes into all the row version columns.
    if (table->hasRowVersion()) {
        int64_t version = core_->nextRowVersion(table->temporary);
        for (size_t i = 0; i < values.size(); ++i)
            if (table->definition.columns[i].kind == kind_rowversion) values[i] = SqlValue::ofInteger(version);
    }
    size_t n = values.size();
    std::string sql;
    if (adding_) {
        sql = "INSERT INTO " + table->storageName() + "(";
        for (size_t i = 0; i < n; ++i) sql += (i ? ", " : "") + TableInfo::columnName(static_cast<int>(i));
        sql += ") VALUES(";
        for (size_t i = 0; i < n; ++i) sql += i ? ", ?" : "?";
        sql += ")";
    } else {
        sql = "UPDATE " + table->storageName() + " SET ";
        for (size_t i = 0; i < n; ++i) sql += (i ? ", " : "") + TableInfo::columnName(static_cast<int>(i)) + " = ?";
        sql += " WHERE rid = ?";
    }
    {
        auto statement = core_->sql().prepare(sql);
        for (size_t i = 0; i < n; ++i) statement->bind(static_cast<int>(i + 1), values[i]);
        // The id is the parameter after the n column values, as WHERE stands last in the UPDATE.
        if (!adding_) statement->bindInteger(static_cast<int>(n + 1), recordId_);
        statement->run();
    }
    int64_t recordId = adding_ ? core_->sql().lastInsertId() : recordId_;
    core_->notePendingChange();
    scope.commit();
    recordId_ = recordId;
    record_ = std::move(values);
    // A change may have moved the record in the order, so its place is taken from the new values.
    // After an insert the cursor stands on the new record, even one outside the range.
    orderValues_ = orderValuesOf(record_, *table);
    valid_ = true;
    positioned_ = true;
    adding_ = false;
}

void Cursor::remove(ILockHandle* lock) {
    (void)lock;
    std::shared_ptr<const TableInfo> table = info();
    if (!valid_) raise(error_not_open, "the cursor is not on a record");
    ChangeScope scope(*core_);
    core_->lockForChange(*table, recordId_);
    {
        auto statement = core_->sql().prepare("DELETE FROM " + table->storageName() + " WHERE rid = ?");
        statement->bindInteger(1, recordId_);
        statement->run();
    }
    // A record that is already gone deletes nothing and raises before the commit is reached.
    if (core_->sql().changes() == 0) raise(error_not_found, "the record no longer exists");
    core_->notePendingChange();
    scope.commit();
    // positioned_ and orderValues_ stay, so next goes to the record after the removed one.
    valid_ = false;
}

void Cursor::setBinder(IRowBinder* binder) { binder_ = core::InterfacePtr<IRowBinder>(binder); }

}  // namespace lodrix
