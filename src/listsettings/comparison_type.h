// The ComparisonType enumeration: its items, presentations and the factory that gives them.
#pragma once

#include <cstdint>

#include "interfaces/comparison_type.h"
#include "platform/core/enum_val_factory_base.h"
#include "platform/core/enum_val_item.h"

namespace korvane {

// Value type, factory type and factory class (interfaces/comparison_type.h), the names
// ComparisonType / ВидСравнения and the fifteen items in ordinal order.
extern const core::EnumerationDef comparison_type_enumeration;

// One row of the presentation table: the message whose text presents the value of `ordinal`.
struct ComparisonPresentation {
    int32_t ordinal;
    unsigned messageId;  // 0 ends the table
};
// In ordinal order, ended by a row whose message id is 0. Less takes 603, not a 700s neighbour.
extern const ComparisonPresentation comparison_presentations[];

// The factory: the platform's enumeration factory whose values also carry their presentations,
// loaded from the message table when the factory is built. Every factory has its own values.
class ComparisonTypeFactory : public core::EnumValFactoryBase {
public:
    ComparisonTypeFactory();
};

}  // namespace korvane
