// core::ContextDefExtCore: the IContextDefExt part of a definition, with the answers that give no
// information and the records built from getPropType/getMethodReturnType.
#pragma once

#include "platform/core/icontext.h"
#include "platform/core/icontext_def_ext.h"

namespace core {

// List it in core::Implements<...> next to the definition part, which gives the names of the
// information records. A class that knows types
// overrides getPropType / getMethodReturnType / getPropEnumType (and isCollection with
// elementType for a collection).
class ContextDefExtCore : public IContextDefExt {
public:
    static constexpr GUID iid = IContextDefExt::iid;

    bool isCollection() override { return false; }
    void getElementInfo(ContextValueInfo& info) override;
    bool reserved5() override { return false; }
    bool getPropInfo(int32_t prop, ContextValueInfo& info) override;
    bool getMethodReturnInfo(int32_t method, ContextValueInfo& info) override;
    bool reserved8(int32_t index, void** out) override { return reserved14(index, out); }
    void reserved9(void** out) override;
    bool reserved10(int32_t prop, TypeDomainPattern& out) override { return getPropEnumType(prop, out); }
    bool reserved11(int32_t index) override { return reserved16(index); }
    bool getPropType(int32_t, TypeDomainPattern&) override { return false; }
    bool getMethodReturnType(int32_t, TypeDomainPattern&) override { return false; }
    bool reserved14(int32_t index, void** out) override;
    bool getPropEnumType(int32_t, TypeDomainPattern&) override { return false; }
    bool reserved16(int32_t) override { return false; }

protected:
    ~ContextDefExtCore() = default;
    // A collection's element type (asked only when isCollection answers true).
    virtual TypeDomainPattern elementType() { return {}; }
};

}  // namespace core
