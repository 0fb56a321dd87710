// core::IBinaryData and the binary-data value class: bytes held as a value, kept in files as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/unknown.h"

namespace core {

// The stored form of a binary value is its bytes, nothing else: what saveToFile writes,
// loadFromFile reads back whole, and the empty value stores nothing.
class IBinaryData : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{CAE98E5F-6CD0-4A0C-8AE5-625635B60AD1}");

    virtual uint64_t size() = 0;                      // slot 3
    virtual const std::vector<uint8_t>& bytes() = 0;  // slot 4: valid until the value changes
    virtual void saveToFile(IFile* file) = 0;         // slot 5: writes at the file's position
    virtual void loadFromFile(IFile* file) = 0;       // slot 6: reads from the position to the end
};

// The binary-data value class; its values are also IValue objects of the type type_id_binary_data.
inline constexpr GUID CLSID_BinaryData = make_guid("{F4E9FC61-758B-4CE8-9DA5-51AC6DCD87D8}");

// The class record's creator (no aggregation), and a convenience maker.
HRESULT create_binary_data(IUnknown* outer, const GUID& riid, void** out);
InterfacePtr<IBinaryData> make_binary_data(std::vector<uint8_t> bytes = {});

}  // namespace core
