// The type-domain service the host creates by class id: whether a value is empty for its type,
// and notifications passed to the services of an infobase in the filter-criterion category.
#pragma once

#include "platform/core/typed_value.h"
#include "platform/core/unknown.h"

namespace korvane {

inline constexpr core::GUID CLSID_TypeDomainService = core::make_guid("{384CF76F-5724-4C0D-BE68-CBD4D1F75A19}");

// What hands a notification to the service: operation 4 of the object handed over gives the
// infobase (IInfoBase); the service calls it without asking for an id (this id is this system's).
class INotificationSource : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{5E1D7C40-2B9A-4F36-8C05-9A7E3B1D6F24}");
    virtual void reservedSlot3() = 0;                           // slot 3
    virtual core::InterfacePtr<core::IUnknown> infoBase() = 0;  // slot 4
};

class ITypeDomainService : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{AC4B403F-D4EC-4A62-829D-28751CEE083E}");
    // slot 3: operation 3 of every attached service of the infobase in the filter-criterion
    // category receives (source, argument).
    virtual void notifyServices(core::IUnknown* source, core::IUnknown* argument) = 0;
    // slot 4: Undefined and Null; the default value of its primitive type; a reference with a null id.
    virtual bool isEmptyValue(const core::TypedValue& value) = 0;
};

}  // namespace korvane
