// IContextDefBase and IContext: the definition and the face of an object that scripts can see.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace core {

class GenericValue;

// The definition of a script object: its properties and methods by index (from 0, in the order of
// the object's own tables; one index serves the names in both languages). Language 0 is English,
// 1 Russian; any other language, and any index out of range, gives a null name and false.
class IContextDefBase : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{FD7B6CC1-DC8E-11D2-B8D0-008048DA0335}");

    virtual int32_t getNProps() = 0;                                          // slot 3
    virtual const char16_t* getPropName(int32_t prop, int32_t lang) = 0;      // slot 4: null if none
    virtual bool isPropReadable(int32_t prop) = 0;                            // slot 5
    virtual bool isPropWritable(int32_t prop) = 0;                            // slot 6
    virtual int32_t findProp(wstring_view name) = 0;                          // slot 7: -1 if none
    virtual int32_t getNMethods() = 0;                                        // slot 8
    virtual const char16_t* getMethodName(int32_t method, int32_t lang) = 0;  // slot 9
    virtual int32_t getNParams(int32_t method) = 0;                           // slot 10
    virtual bool isParamIn(int32_t method, int32_t param) = 0;                // slot 11
    virtual bool isParamOut(int32_t method, int32_t param) = 0;               // slot 12
    // True when the parameter has a default value, which is stored in *out (out may be null).
    virtual bool getParamDefValue(int32_t method, int32_t param, GenericValue* out) = 0;  // slot 13
    virtual bool hasRetVal(int32_t method) = 0;                                           // slot 14
    virtual int32_t findMethod(wstring_view name) = 0;                                    // slot 15: -1 if none
};

// The script object itself: slots 3-15 as its definition, then its values and methods.
class IContext : public IContextDefBase {
public:
    static constexpr GUID iid = make_guid("{FD7B6CC2-DC8E-11D2-B8D0-008048DA0335}");

    // The definition answering slots 3-15 when it is a separate object (no new reference); null
    // when the object defines itself.
    virtual IContextDefBase* getContextDef() = 0;  // slot 16
    // True when the property exists and out was set.
    virtual bool getPropVal(int32_t prop, GenericValue& out) = 0;          // slot 17
    virtual bool setPropVal(int32_t prop, const GenericValue& value) = 0;  // slot 18
    // True when the method exists and ran; result may be null (a procedure call). Errors meant for
    // the script author are raised as ContextException (parameter_reports.h).
    virtual bool call(int32_t method, GenericValue* result, std::vector<GenericValue*>& params) = 0;  // slot 19
};

}  // namespace core
