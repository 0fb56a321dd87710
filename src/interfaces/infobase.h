// IInfoBase: the main interface of an open infobase. Only the operations that callers use so far
// are declared (slot numbers in comments); the infobase folder completes the interface.
#pragma once

#include <cstdint>

#include "interfaces/data_base.h"
#include "interfaces/object_numbers.h"
#include "platform/core/unknown.h"

namespace korvane {

class IInfoBase : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{D1344594-BE0C-4135-BF15-753C1C75D554}");
    virtual void openDatabase(int32_t mode) = 0;                      // slot 31
    virtual void closeDatabase() = 0;                                 // slot 32
    virtual core::InterfacePtr<IDataBase> database() = 0;             // slot 40: null when closed
    virtual core::InterfacePtr<IObjectNumbers> objectNumbers() = 0;   // slot 41
};

}  // namespace korvane
