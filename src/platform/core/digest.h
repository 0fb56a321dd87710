// core::IDigest and the digest class: a 16-byte digest of a sequence of texts.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace core {

using DigestResult = std::array<uint8_t, 16>;

// A running digest. Each update adds one text, framed by its length, so that the texts "ab", "c"
// and "a", "bc" digest differently. result() gives the digest of every text added so far and does
// not reset: later updates continue the same sequence. The algorithm is SHA-256 (cut to its first
// 16 bytes) over, per text, its length in UTF-16 units (8 bytes, little-endian) and its units
// (2 bytes each, little-endian); stored data depends on it, so it never changes.
class IDigest : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{0BAB5781-51AA-4BDB-A109-3E5673BFEA2F}");
    virtual void update(const wstring& text) = 0;  // slot 3
    virtual DigestResult result() = 0;             // slot 4
};

inline constexpr GUID CLSID_Digest = make_guid("{1B1819DD-4948-42A6-B1A1-0161BB30FB89}");

// The class record's creator, and a convenience maker of a new digest.
HRESULT create_digest_instance(IUnknown* outer, const GUID& riid, void** out);
InterfacePtr<IDigest> create_digest();

}  // namespace core
