// The module's exported entry: the host calls SCOM_Main(process, mode) after loading the library.
#include "platform/core/result.h"

extern "C" __attribute__((visibility("default"))) core::HRESULT SCOM_Main(void* process, int mode) {
    (void)process;
    (void)mode;
    return core::S_OK;
}
