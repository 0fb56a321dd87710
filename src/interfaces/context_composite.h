// IContextComposite: a script object made of the properties and methods of other script objects.
#pragma once

#include <vector>

#include "platform/core/icontext.h"

namespace korvane {

using ContextList = std::vector<core::InterfacePtr<core::IContext>>;

class IContextComposite : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{F1404D6F-6C62-492F-8CB4-2BEA64B5EF17}");
    // Of two contexts that share a name, the one later in the list wins.
    virtual void addContexts(const ContextList& contexts) = 0;  // slot 3
    virtual void clearContexts() = 0;                           // slot 4
};

inline constexpr core::GUID CLSID_InformationBaseContext = core::make_guid("{6808F4FB-9D9A-4639-A567-DFE0C453AE18}");
inline constexpr core::GUID type_id_information_base_context =
    core::make_guid("{196EE22E-2B72-4A7F-B29E-48D3ECBE9477}");

}  // namespace korvane
