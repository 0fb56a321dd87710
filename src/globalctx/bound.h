// The script type Bound (one end of an interval: a value and a BoundType) and the enumeration
// BoundType.
#pragma once

#include <cstdint>

#include "platform/core/enum_val_item.h"
#include "platform/core/value.h"

namespace korvane {

inline constexpr core::GUID CLSID_BoundTypeObject = core::make_guid("{6733E851-EBD2-484A-ACFC-6009B6D1EC2D}");
inline constexpr core::GUID type_id_bound = CLSID_BoundTypeObject;

enum BoundTypeOrdinal : int32_t { bound_including = 0, bound_excluding = 1 };
// Its value type is named Bound/Граница, as the Bound type.
extern const core::EnumerationDef bound_type_enumeration;

// The value and kind of a Bound, for components that do not go through its script face.
class IBound : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{CF6B8ADF-3BD9-4DC5-A6B2-D04EA7582353}");
    virtual void init(const core::Value& value, int32_t kind) = 0;  // slot 3
    virtual const core::Value* value() = 0;                         // slot 4
    virtual int32_t kind() = 0;                                     // slot 5
};

}  // namespace korvane
