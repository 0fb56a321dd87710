// IInfoBaseMaintenance: the maintenance operations of an infobase's data file, run under exclusive
// mode.
#pragma once

#include "platform/core/unknown.h"

namespace korvane {

class IInfoBaseMaintenance : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{E5EE0005-5932-46C9-9577-12ADC7F0B4CD}");
    virtual void check() = 0;    // slot 3: the engine's maintenance 1
    virtual void compact() = 0;  // slot 4: the engine's maintenance 2
};

}  // namespace korvane
