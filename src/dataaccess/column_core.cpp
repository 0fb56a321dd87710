// The shared part of the column descriptors.
#include "dataaccess/column_core.h"

#include "interfaces/object_numbers.h"

namespace korvane {

// Copies a column's setup record into the descriptor, with the names, presentation and owner going
// to names_, and later derives the physical name from the stored name or from a registry.
void ColumnCore::setup(const ColumnSetup& setup) {
    names_.setup(setup.names, setup.presentation, setup.owner);
    id_ = setup.id;
    types_ = setup.types;
    physicalName_ = setup.physicalName;
    metadataId_ = setup.metadataId;
    suffix_ = setup.suffix;
}

void ColumnCore::physicalName(core::wstring& out, IObjectNumbers* registry) const {
    if (core::is_null(metadataId_)) {
        out = physicalName_;
        return;
    }
    // Cleared before the registry check, so that without a registry the caller gets an empty name
    // and not whatever out held before.
    out.clear();
    if (registry == nullptr) return;
    registry->nameOf(out, metadataId_, physicalName_);
    out += suffix_;
}

}  // namespace korvane
