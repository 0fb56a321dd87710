// core::IPicture and the picture class: an image kept as opaque bytes that saves itself in a list.
#pragma once

#include "platform/core/unknown.h"

namespace core {

class ListInStream;
class ListOutStream;

// A picture saves itself as one item of a list stream and loads itself back from that item.
class IPicture : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{61F287A8-F668-40BF-A0F8-7436EC867985}");
    virtual void save(ListOutStream& out) = 0;  // slot 3
    // Raises ListStreamException for an item that is not a saved picture; the picture then keeps
    // what it held.
    virtual void load(ListInStream& in) = 0;  // slot 4
};

// The picture class. Its bytes (the image file as it is; this system draws nothing) are read and
// set through IBinaryData. Saved item: a string holding the bytes in Base64 ("" when empty).
inline constexpr GUID CLSID_Picture = make_guid("{29568DDF-1B3B-4588-9242-DF388D387434}");
HRESULT create_picture_instance(IUnknown* outer, const GUID& riid, void** out);

}  // namespace core
