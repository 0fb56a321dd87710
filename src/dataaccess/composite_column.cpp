// The composite column descriptor.
#include "dataaccess/composite_column.h"

namespace korvane {

void CompositeColumn::setup(const ColumnSetup& core, const ColumnList& subColumns) {
    core_.setup(core);
    index_.assign(subColumns);
}

}  // namespace korvane
