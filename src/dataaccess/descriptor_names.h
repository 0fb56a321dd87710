// korvane::DescriptorNames: the names, presentation and owner that table and column descriptors
// share; an empty name 0 stands for the owner's names.
#pragma once

#include "interfaces/table_source.h"

namespace korvane {

class DescriptorNames {
public:
    void setup(const core::wstring (&names)[3], const core::wstring& presentation,
               const core::InterfacePtr<core::IUnknown>& owner);
    // Replaces the three names (a table named after its owner's class and object).
    void rename(const core::wstring& name0, const core::wstring& name1, const core::wstring& name2);

    // Names 0 and 1 by language, 2 for any other index; with an empty name 0, the owner's object
    // name for 0 and 1 and nothing otherwise.
    core::wstring name(int32_t i) const;
    // The owner's presentation followed by this one's, or this one's alone without an owner.
    void presentation(core::wstring& out, int32_t lang) const;
    bool hasOwnName() const { return !names_[0].empty(); }
    core::IUnknown* owner() const { return owner_.get(); }
    IMDOwnerNames* ownerNames() const { return ownerNames_.get(); }

private:
    core::wstring names_[3];
    core::wstring presentation_;
    core::InterfacePtr<core::IUnknown> owner_;
    core::InterfacePtr<IMDOwnerNames> ownerNames_;
};

}  // namespace korvane
