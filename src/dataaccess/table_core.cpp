// The shared part of the table sources.
#include "dataaccess/table_core.h"

namespace korvane {

void TableCore::setup(const TableSetup& setup) {
    for (int i = 0; i < 3; ++i) names_[i] = setup.names[i];
    presentation_ = setup.presentation;
    owner_ = setup.owner;
    ownerNames_ = core::query_interface<IMDOwnerNames>(owner_.get());
    kind_ = setup.kind;
    extra_ = setup.extra;
    if (names_[0].empty() && ownerNames_) {
        // "Class.Object" in each language, so the table is named as scripts name its owner.
        const core::wstring object = ownerNames_->objectName();
        names_[0] = ownerNames_->className(0) + u"." + object;
        names_[1] = ownerNames_->className(1) + u"." + object;
        names_[2].clear();
    }
    index_.assign(setup.columns);
}

core::wstring TableCore::name(int32_t i) const {
    if (!names_[0].empty()) return i == 0 || i == 1 ? names_[i] : names_[2];
    if (!ownerNames_ || (i != 0 && i != 1)) return {};
    return ownerNames_->objectName();
}

void TableCore::presentation(core::wstring& out, int32_t lang) const {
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

}  // namespace korvane
