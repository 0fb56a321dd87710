// Column: one column of an engine table as IColumn.
#pragma once

#include <memory>

#include "platform/core/object.h"
#include "platform/engine/definition.h"
#include "platform/engine/interfaces.h"

namespace lodrix {

class DatabaseCore;

class Column : public core::Implements<IColumn> {
public:
    Column(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary, int position,
           ColumnDefinition definition);

    void name(core::wstring& out) override { out = definition_.name; }
    int32_t number() override { return position_; }
    int32_t kind() override { return definition_.kind; }
    int32_t length() override { return definition_.length; }
    int32_t scale() override { return definition_.scale; }
    bool isNullable() override { return definition_.nullable; }
    bool isNoCase() override { return definition_.nocase; }

    // Whether this column belongs to the table (a column object of another table is refused).
    bool belongsTo(int64_t tableId, bool temporary) const { return tableId_ == tableId && temporary_ == temporary; }

private:
    std::shared_ptr<DatabaseCore> core_;
    int64_t tableId_;
    bool temporary_;
    int position_;
    ColumnDefinition definition_;
};

// The column number of a column object of the table; error_bad_usage for a foreign object.
int column_number_of(IColumn* column, int64_t tableId, bool temporary);

}  // namespace lodrix
