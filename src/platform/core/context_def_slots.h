// The definition slots 3-15 of IContextDefBase (icontext.h) as overrides: a class that answers them
// itself (ContextCore, ContextDefCore, ContextDefExternBase) declares all thirteen with
// CORE_CONTEXT_DEF_SLOTS in its public part and defines them in its source.
#pragma once

#include <cstdint>

#include "platform/core/icontext.h"

#define CORE_CONTEXT_DEF_SLOTS                                                        \
    int32_t getNProps() override;                                                     \
    const char16_t* getPropName(int32_t prop, int32_t lang) override;                 \
    bool isPropReadable(int32_t prop) override;                                       \
    bool isPropWritable(int32_t prop) override;                                       \
    int32_t findProp(wstring_view name) override;                                     \
    int32_t getNMethods() override;                                                   \
    const char16_t* getMethodName(int32_t method, int32_t lang) override;             \
    int32_t getNParams(int32_t method) override;                                      \
    bool isParamIn(int32_t method, int32_t param) override;                           \
    bool isParamOut(int32_t method, int32_t param) override;                          \
    bool getParamDefValue(int32_t method, int32_t param, GenericValue* out) override; \
    bool hasRetVal(int32_t method) override;                                          \
    int32_t findMethod(wstring_view name) override;
