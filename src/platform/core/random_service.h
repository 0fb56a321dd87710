// core::IRandom and the random-number service: numbers from the system's cryptographic source.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"

namespace core {

// Every number is drawn from a cryptographic source, so that salts and keys made of them cannot
// be guessed; nothing seeds it and no sequence repeats.
class IRandom : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A6F7133E-7E6C-481E-9D43-3FE3AA9A2D15}");
    virtual uint32_t random() = 0;  // slot 3: uniform over all 32-bit values
};

// The class of the random-number service (a process service reached by the category IRandom::iid).
inline constexpr GUID CLSID_Random = make_guid("{3C0F5A52-8D7E-4B4F-9E61-0B7A4D1C95E3}");
HRESULT create_random_instance(IUnknown* outer, const GUID& riid, void** out);

}  // namespace core
