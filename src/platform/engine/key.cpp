// Keys: the binder fills one value per index column; the length decides how much of it counts.
#include "platform/engine/key.h"

#include "platform/engine/database_core.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/index.h"
#include "platform/engine/record_exchange.h"

namespace lodrix {

Key::Key(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary, int64_t indexId)
    : core_(std::move(core)), tableId_(tableId), temporary_(temporary), indexId_(indexId) {}

// Made from the stored ids without a lookup; a dropped index is reported once the new object is
// asked for its name or columns.
void Key::index(core::InterfacePtr<IIndex>& out) {
    out = core::InterfacePtr<IIndex>(new Index(core_, tableId_, temporary_, indexId_));
}

void Key::setLength(int32_t wholeColumns, int32_t characters) {
    // The upper limit depends on the index's column count, so evaluate checks it; a refused call
    // leaves the former length in place.
    if (wholeColumns < 0 || characters < 0) raise(error_bad_usage, "a negative key length");
    whole_ = wholeColumns;
    characters_ = characters;
}

void Key::setBinder(IKeyBinder* binder) { binder_ = core::InterfacePtr<IKeyBinder>(binder); }

KeyValues Key::evaluate() {
    std::shared_ptr<const TableInfo> table = core_->table(tableId_, temporary_);
    const IndexInfo* index = table->index(indexId_);
    if (index == nullptr) raise(error_not_found, "the key's index no longer exists");
    int count = static_cast<int>(index->columns.size());
    int whole = whole_ < 0 ? count : whole_;
    int characters = characters_;
    if (whole > count) raise(error_bad_usage, "a key longer than its index");
    // No column follows the last one; clearing this also keeps `index->columns[whole]` below
    // within range.
    if (whole == count) characters = 0;
    if (characters > 0) {
        int32_t kind = table->definition.columns[static_cast<size_t>(index->columns[static_cast<size_t>(whole)])].kind;
        if (kind != kind_nchar && kind != kind_nvarchar && kind != kind_ntext)
            raise(error_bad_usage, "characters of a key column that is not a string");
    }
    // One slot for every index column, whatever the key's length, so the binder may fill them all
    // before the cut.
    std::vector<SqlValue> values(index->columns.size());
    if (binder_) {
        core::InterfacePtr<IRecordExchange> exchange(new RecordExchange(*table, *index, values));
        // The exchange fills the local `values`, so the binder must not use it after bind returns.
        binder_->bind(exchange.get());
    }
    // With a three-column index, setLength(1, 4) leaves two values, the second counting for 4
    // characters; setLength(3, 4) leaves three values and `characters` 0.
    values.resize(static_cast<size_t>(whole + (characters > 0 ? 1 : 0)));
    return KeyValues{indexId_, std::move(values), whole, characters};
}

}  // namespace lodrix
