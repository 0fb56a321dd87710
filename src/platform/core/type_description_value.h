// core::ITypeDomainPatternValue: a type description held as a value (the "type description" type).
#pragma once

#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"

namespace core {

// The value object also answers IValue, of type type_id_type_description; two such values are
// equal when their descriptions are. The description never changes after creation.
class ITypeDomainPatternValue : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{FD3A880B-FDA8-4D71-8C8A-5A8A6A9C2CAB}");

    virtual const TypeDomainPattern& pattern() = 0;  // slot 3: valid while the value lives
};

// A new value holding a copy of `pattern`.
InterfacePtr<ITypeDomainPatternValue> create_type_domain_val(const TypeDomainPattern& pattern);

}  // namespace core
