// The data column descriptor.
#include "dataaccess/data_column.h"

namespace korvane {

// Passes the shared part of the setup to core_ and keeps the flag, id record and second id beside
// it.
void DataColumn::setup(const ColumnSetup& core, uint8_t flag, const DataColumnIds& ids,
                       const core::CompositeID& secondId) {
    core_.setup(core);
    flag_ = flag;
    ids_ = ids;
    secondId_ = secondId;
}

}  // namespace korvane
