// Table objects: catalogue changes run in a transaction of their own unless one is open.
#include "platform/engine/table.h"

#include "platform/engine/bulk_insert.h"
#include "platform/engine/column.h"
#include "platform/engine/cursor.h"
#include "platform/engine/database_core.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/index.h"
#include "platform/engine/text_compare.h"

namespace lodrix {

// Serves one table of the engine through an object that holds nothing but the shared core, the
// table's id and its temporary flag. Methods look the table up again in the core by that id and
// flag, so answers come from the description the core gives at that moment and not from a copy
// taken at construction. Methods that change the catalogue make this lookup first, then open a
// ChangeScope, call the catalogue and commit the scope. Columns, indexes and cursors are handed
// out as new objects built on the same core, id and flag.
Table::Table(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary)
    : core_(std::move(core)), tableId_(tableId), temporary_(temporary) {}

void Table::name(core::wstring& out) { out = core_->table(tableId_, temporary_)->definition.name; }

bool Table::isRecordLocked() { return core_->table(tableId_, temporary_)->definition.recordLock; }

int32_t Table::columnCount() {
    return static_cast<int32_t>(core_->table(tableId_, temporary_)->definition.columns.size());
}

// A name that matches no column leaves out null; it does not raise.
void Table::column(core::InterfacePtr<IColumn>& out, const core::wstring& name) {
    // Holding the shared pointer keeps the description alive while columns refers into it.
    std::shared_ptr<const TableInfo> table = core_->table(tableId_, temporary_);
    out = nullptr;
    const auto& columns = table->definition.columns;
    for (size_t i = 0; i < columns.size(); ++i)
        if (same_name(columns[i].name, name))
            out = core::InterfacePtr<IColumn>(new Column(core_, tableId_, temporary_, static_cast<int>(i), columns[i]));
}

void Table::column(core::InterfacePtr<IColumn>& out, int32_t number) {
    std::shared_ptr<const TableInfo> table = core_->table(tableId_, temporary_);
    out = nullptr;
    const auto& columns = table->definition.columns;
    // With three columns the numbers 0 to 2 pass, while -1 and 3 leave out null as set above.
    if (number < 0 || static_cast<size_t>(number) >= columns.size()) return;
    out = core::InterfacePtr<IColumn>(
        new Column(core_, tableId_, temporary_, number, columns[static_cast<size_t>(number)]));
}

void Table::definition(core::wstring& out) {
    out = print_table_definition(core_->table(tableId_, temporary_)->definition);
}

int32_t Table::indexCount() { return static_cast<int32_t>(core_->table(tableId_, temporary_)->indexes.size()); }

void Table::index(core::InterfacePtr<IIndex>& out, const core::wstring& name) {
    out = nullptr;
    for (const IndexInfo& i : core_->table(tableId_, temporary_)->indexes)
        if (same_name(i.definition.name, name))
            out = core::InterfacePtr<IIndex>(new Index(core_, tableId_, temporary_, i.id));
}

void Table::index(core::InterfacePtr<IIndex>& out, int32_t number) {
    std::shared_ptr<const TableInfo> table = core_->table(tableId_, temporary_);
    out = nullptr;
    if (number < 0 || static_cast<size_t>(number) >= table->indexes.size()) return;
    // The number serves only to find the entry: the Index object is given the id stored there, not
    // its position in the list.
    out = core::InterfacePtr<IIndex>(
        new Index(core_, tableId_, temporary_, table->indexes[static_cast<size_t>(number)].id));
}

void Table::createIndex(core::InterfacePtr<IIndex>& out, const core::wstring& definition) {
    core_->table(tableId_, temporary_);
    // Parsed before the scope opens, so a failure in the text happens with no change begun.
    IndexDefinition parsed = parse_index_definition(definition);
    ChangeScope scope(*core_);
    int64_t id = core_->catalogue().createIndex(tableId_, temporary_, parsed);
    scope.commit();
    // Assigned only after the commit, so an exception on the way leaves the caller's out as it
    // was.
    out = core::InterfacePtr<IIndex>(new Index(core_, tableId_, temporary_, id));
}

void Table::dropIndex(IIndex* index) {
    // The cast gives null both for a null pointer and for an IIndex that is not an Index, so one
    // test refuses these together with the indexes of other tables.
    auto* own = dynamic_cast<Index*>(index);
    if (own == nullptr || own->tableId() != tableId_ || own->temporary() != temporary_)
        raise(error_bad_usage, "an index of another table");
    core_->table(tableId_, temporary_);
    ChangeScope scope(*core_);
    core_->catalogue().dropIndex(tableId_, temporary_, own->indexId());
    scope.commit();
}

void Table::reset() {
    core_->table(tableId_, temporary_);
    ChangeScope scope(*core_);
    core_->catalogue().reset(tableId_, temporary_);
    scope.commit();
}

int64_t Table::recordCount() {
    std::shared_ptr<const TableInfo> table = core_->table(tableId_, temporary_);
    // SQLite keeps no stored row count, so this walks the table or one of its indexes and takes
    // longer as the table grows.
    auto count = core_->sql().prepare("SELECT count(*) FROM " + table->storageName());
    // A count without GROUP BY gives exactly one row, 0 for an empty table, so the result of the
    // step needs no test.
    count->step();
    return count->integer(0);
}

void Table::openCursor(core::InterfacePtr<ICursor>& out) {
    core_->table(tableId_, temporary_);
    out = core::InterfacePtr<ICursor>(new Cursor(core_, tableId_, temporary_));
}

void Table::lock(int32_t mode) {
    std::shared_ptr<const TableInfo> table = core_->table(tableId_, temporary_);
    // Mode 0 takes no lock, though the table has been looked up by then; all other modes lead to
    // the same lockTable call, which is not told the mode.
    if (mode == 0) return;
    core_->lockTable(*table);
}

int64_t Table::appendRecords(IRecordFeed* feed) {
    // The feed is passed on by reference, so a null pointer has to be refused before that.
    if (feed == nullptr) raise(error_bad_usage, "records appended without a feed");
    BulkInsert insert(*core_, core_->table(tableId_, temporary_));
    return insert.run(*feed);
}

}  // namespace lodrix
