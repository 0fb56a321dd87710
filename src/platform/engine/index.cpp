// Index objects look their index up in the catalogue on every call, so a dropped index is
// reported instead of being used.
#include "platform/engine/index.h"

#include "platform/engine/column.h"
#include "platform/engine/database_core.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/key.h"
#include "platform/engine/table.h"

namespace lodrix {

namespace {
// The reference points into `table`, so a caller must keep that TableInfo alive while using the
// result.
const IndexInfo& find_index(const TableInfo& table, int64_t indexId) {
    const IndexInfo* index = table.index(indexId);
    if (index == nullptr) raise(error_not_found, "the index no longer exists");
    return *index;
}
}  // namespace

Index::Index(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary, int64_t indexId)
    : core_(std::move(core)), tableId_(tableId), temporary_(temporary), indexId_(indexId) {}

void Index::name(core::wstring& out) {
    out = find_index(*core_->table(tableId_, temporary_), indexId_).definition.name;
}

void Index::table(core::InterfacePtr<ITable>& out) {
    // The result is not used; if the lookup raises, `out` keeps its old value.
    core_->table(tableId_, temporary_);
    out = core::InterfacePtr<ITable>(new Table(core_, tableId_, temporary_));
}

int32_t Index::columnCount() {
    return static_cast<int32_t>(find_index(*core_->table(tableId_, temporary_), indexId_).columns.size());
}

void Index::column(core::InterfacePtr<IColumn>& out, int32_t number) {
    // Held in a local because `index` and the column definition passed below are read from it over
    // several statements.
    std::shared_ptr<const TableInfo> table = core_->table(tableId_, temporary_);
    const IndexInfo& index = find_index(*table, indexId_);
    // Cleared only after both lookups: a number out of range answers null, while a dropped index
    // raises and leaves `out` as it was.
    out = nullptr;
    if (number < 0 || static_cast<size_t>(number) >= index.columns.size()) return;
    // Turns a place in the index into a place in the table: for an index over table columns 2 and
    // 0, number 0 gives 2.
    int position = index.columns[static_cast<size_t>(number)];
    out = core::InterfacePtr<IColumn>(
        new Column(core_, tableId_, temporary_, position, table->definition.columns[static_cast<size_t>(position)]));
}

void Index::definition(core::wstring& out) {
    out = print_index_definition(find_index(*core_->table(tableId_, temporary_), indexId_).definition);
}

void Index::newKey(core::InterfacePtr<IKey>& out) {
    // Refuses a key for a dropped index at once; the Key keeps only ids and looks the index up
    // again in evaluate.
    find_index(*core_->table(tableId_, temporary_), indexId_);
    out = core::InterfacePtr<IKey>(new Key(core_, tableId_, temporary_, indexId_));
}

}  // namespace lodrix
