// The shared part of the column descriptors.
#include "dataaccess/column_core.h"

#include "interfaces/object_numbers.h"

namespace korvane {

void ColumnCore::setup(const ColumnSetup& setup) {
    for (int i = 0; i < 3; ++i) names_[i] = setup.names[i];
    presentation_ = setup.presentation;
    owner_ = setup.owner;
    ownerNames_ = core::query_interface<IMDOwnerNames>(owner_.get());
    id_ = setup.id;
    types_ = setup.types;
    physicalName_ = setup.physicalName;
    metadataId_ = setup.metadataId;
    suffix_ = setup.suffix;
}

core::wstring ColumnCore::name(int32_t i) const {
    if (!names_[0].empty()) return i == 0 || i == 1 ? names_[i] : names_[2];
    // An empty name 0: the names are the owner's.
    if (!ownerNames_ || (i != 0 && i != 1)) return {};
    return ownerNames_->objectName();
}

void ColumnCore::presentation(core::wstring& out, int32_t lang) const {
    if (!ownerNames_) {
        out = presentation_;
        return;
    }
    ownerNames_->presentation(out, lang);
    if (!presentation_.empty()) {
        out += u" ";
        out += presentation_;
    }
}

void ColumnCore::physicalName(core::wstring& out, IObjectNumbers* registry) const {
    if (core::is_null(metadataId_)) {
        out = physicalName_;
        return;
    }
    out.clear();
    if (registry == nullptr) return;
    registry->nameOf(out, metadataId_, physicalName_);
    out += suffix_;
}

}  // namespace korvane
