// k5boot: loads the module with dlopen as the platform's host does, and calls its entry.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/core/result.h"

int main(int argc, char** argv) {
    std::string dir = argv[0];
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    std::string path = argc > 1 ? argv[1] : dir + "libkorvane.so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load the module: %s\n", dlerror());
        return 1;
    }
    using Entry = core::HRESULT (*)(void*, int);
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "SCOM_Main"));
    if (entry == nullptr) {
        std::fprintf(stderr, "the module exports no SCOM_Main\n");
        return 1;
    }
    core::HRESULT hr = entry(nullptr, 0);
    std::printf("SCOM_Main(0) = 0x%08X\n", static_cast<unsigned>(hr));
    hr = entry(nullptr, 1);
    std::printf("SCOM_Main(1) = 0x%08X\n", static_cast<unsigned>(hr));
    dlclose(handle);
    return 0;
}
