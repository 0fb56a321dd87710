// The shared part of the table sources.
#include "dataaccess/table_core.h"

namespace korvane {

void TableCore::setup(const TableSetup& setup) {
    names_.setup(setup.names, setup.presentation, setup.owner);
    kind_ = setup.kind;
    extra_ = setup.extra;
    if (IMDOwnerNames* ownerNames = names_.ownerNames(); !names_.hasOwnName() && ownerNames) {
        // "Class.Object" in each language, so the table is named as scripts name its owner.
        const core::wstring object = ownerNames->objectName();
        names_.rename(ownerNames->className(0) + u"." + object, ownerNames->className(1) + u"." + object, {});
    }
    index_.assign(setup.columns);
}

}  // namespace korvane
