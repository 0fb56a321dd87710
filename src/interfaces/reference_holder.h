// IReferenceHolder: an object that reports the GUIDs of the objects it refers to and renames them.
#pragma once

#include "platform/core/unknown.h"

namespace korvane {

// The visitor of metadata object references; its id is also the kind of reference asked for.
class IReferenceVisitor : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{AC946F5C-8B2A-11D5-B99C-0050BAE0A95D}");
    virtual void reference(const core::GUID& objectId, int flags) = 0;  // slot 3
    // slot 4: may change the id in place; true when it did.
    virtual bool rename(core::GUID& objectId) = 0;
};

class IReferenceHolder : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21B0E690-F3B8-4C04-BF23-C52D13FEF6EB}");
    // slot 3: tells the visitor of every object referred to, when `kind` is IReferenceVisitor's id.
    virtual void reportReferences(core::IUnknown* visitor, const core::GUID& kind) = 0;
    // slot 4: lets the visitor rename every object referred to, under the same condition.
    virtual void renameReferences(core::IUnknown* visitor, const core::GUID& kind) = 0;
};

}  // namespace korvane
