// The names and presentation shared by table and column descriptors.
#include "dataaccess/descriptor_names.h"

namespace korvane {

// Decides between a descriptor's own names and those of its owner. setup() asks the owner once for
// IMDOwnerNames, and name() and presentation() then rely on the kept result.
void DescriptorNames::setup(const core::wstring (&names)[3], const core::wstring& presentation,
                            const core::InterfacePtr<core::IUnknown>& owner) {
    for (int i = 0; i < 3; ++i) names_[i] = names[i];
    presentation_ = presentation;
    owner_ = owner;
    ownerNames_ = core::query_interface<IMDOwnerNames>(owner_.get());
}

// An empty name0 switches name() over to the owner, whatever name1 and name2 hold.
void DescriptorNames::rename(const core::wstring& name0, const core::wstring& name1, const core::wstring& name2) {
    names_[0] = name0;
    names_[1] = name1;
    names_[2] = name2;
}

core::wstring DescriptorNames::name(int32_t i) const {
    // Any index other than 0 and 1 answers name 2, so name(7) equals name(2).
    if (!names_[0].empty()) return i == 0 || i == 1 ? names_[i] : names_[2];
    // An empty name 0: the names are the owner's.
    if (!ownerNames_ || (i != 0 && i != 1)) return {};
    return ownerNames_->objectName();
}

void DescriptorNames::presentation(core::wstring& out, int32_t lang) const {
    if (!ownerNames_) {
        out = presentation_;
        return;
    }
    ownerNames_->presentation(out, lang);
    // An owner's "Order" and an own "Date" give "Order Date"; lang affects only the owner's part.
    if (!presentation_.empty()) {
        out += u" ";
        out += presentation_;
    }
}

}  // namespace korvane
