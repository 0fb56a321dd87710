// IContextDefExt: the type information a script-object definition may give about itself.
#pragma once

#include <cstdint>

#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace core {

// What is known of a property, a method's result or a collection's elements.
struct ContextValueInfo {
    wstring englishName;
    wstring russianName;  // empty where the definition gives no name
    TypeDomainPattern type;
    bool anyType = true;  // no type is given
};

// Slots without information keep the fixed answers of ContextDefExtCore (context_def_ext_core.h).
class IContextDefExt : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{D74E91C1-6F7C-4D4F-A8C8-6C109BDAA941}");

    virtual bool isCollection() = 0;                                               // slot 3
    virtual void getElementInfo(ContextValueInfo& info) = 0;                       // slot 4
    virtual bool reserved5() = 0;                                                  // slot 5: false
    virtual bool getPropInfo(int32_t prop, ContextValueInfo& info) = 0;            // slot 6
    virtual bool getMethodReturnInfo(int32_t method, ContextValueInfo& info) = 0;  // slot 7
    virtual bool reserved8(int32_t index, void** out) = 0;                         // slot 8: → 14
    virtual void reserved9(void** out) = 0;                                        // slot 9: clears
    virtual bool reserved10(int32_t prop, TypeDomainPattern& out) = 0;             // slot 10: → 15
    virtual bool reserved11(int32_t index) = 0;                                    // slot 11: → 16
    virtual bool getPropType(int32_t prop, TypeDomainPattern& out) = 0;            // slot 12
    virtual bool getMethodReturnType(int32_t method, TypeDomainPattern& out) = 0;  // slot 13
    virtual bool reserved14(int32_t index, void** out) = 0;                        // slot 14: clears
    // The type of the values of an enumeration property.
    virtual bool getPropEnumType(int32_t prop, TypeDomainPattern& out) = 0;  // slot 15
    virtual bool reserved16(int32_t index) = 0;                              // slot 16: false
};

}  // namespace core
