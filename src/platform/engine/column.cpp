// Column objects: a snapshot of the column's definition and its place in the table.
#include "platform/engine/column.h"

#include "platform/engine/database_exception.h"

namespace lodrix {

Column::Column(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary, int position,
               ColumnDefinition definition)
    : core_(std::move(core)),
      tableId_(tableId),
      temporary_(temporary),
      position_(position),
      definition_(std::move(definition)) {}

int column_number_of(IColumn* column, int64_t tableId, bool temporary) {
    auto* own = dynamic_cast<Column*>(column);
    if (own == nullptr || !own->belongsTo(tableId, temporary))
        raise(error_bad_usage, "a column object of another table");
    return own->number();
}

}  // namespace lodrix
