// The operations of metadata objects that the rights catalogue uses to find a role's rights table.
// The metadata folder owns these interfaces and completes them; slot numbers in comments are those
// of the whole interfaces.
#pragma once

#include "platform/core/unknown.h"

namespace korvane {

class IRoleRights;

// The metadata class of Role objects.
inline constexpr core::GUID CLSID_MDRole =
    core::make_guid("{09736B02-9CAC-4E3F-B4F7-D3E9576AB948}");

// The common interface of metadata objects.
class IMDObject : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{12BFDDD0-36CC-11D4-940F-008048DA11F9}");
    // slot 19: the child of that metadata class with that id, or null.
    virtual core::InterfacePtr<IMDObject> findChild(const core::GUID& classId,
                                                    const core::GUID& id) = 0;
};

// A Role metadata object.
class IMDRole : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{979A7E45-5C60-4A36-9CD1-3C50B6D3C46C}");
    // slot 38: the role's rights table, a new one when `create`, else the stored one, stamped
    // with the role's id.
    virtual core::InterfacePtr<IRoleRights> rights(bool create) = 0;
};

}  // namespace korvane
