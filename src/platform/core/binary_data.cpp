// The binary-data value class: a byte vector answering IBinaryData and IValue.
#include "platform/core/binary_data.h"

#include <algorithm>

#include "platform/core/date.h"
#include "platform/core/exception.h"
#include "platform/core/ivalue.h"
#include "platform/core/numeric.h"
#include "platform/core/object.h"
#include "platform/core/type.h"
#include "platform/core/type_ids.h"

namespace core {

namespace {

// Holds bytes in one vector and offers them both as binary data and as a generic value. As a value
// it has a type and an equality test, but it refuses conversion to boolean, number, string or date
// by returning false. Both creation functions at the end build this class: one serves class-id
// creation, the other fills the vector directly.
class BinaryDataValue final : public Implements<IBinaryData, IValue> {
public:
    std::vector<uint8_t> data;

    uint64_t size() override { return data.size(); }
    const std::vector<uint8_t>& bytes() override { return data; }

    void saveToFile(IFile* file) override {
        if (file == nullptr) throw Exception(u"no file to save binary data into");
        // With 2.5 GiB of data the loop writes 1 GiB, 1 GiB and 0.5 GiB; with no data it writes
        // nothing.
        constexpr size_t piece = 1u << 30;  // writes take a 32-bit count
        for (size_t at = 0; at < data.size(); at += piece)
            file->write(data.data() + at, static_cast<uint32_t>(std::min(piece, data.size() - at)));
    }

    void loadFromFile(IFile* file) override {
        if (file == nullptr) throw Exception(u"no file to load binary data from");
        std::vector<uint8_t> read;
        // Reading stops at the first call that returns 0. If a read throws, the partial bytes are
        // dropped with the local vector.
        uint8_t buffer[16384];
        while (uint32_t n = file->read(buffer, sizeof buffer)) read.insert(read.end(), buffer, buffer + n);
        data = std::move(read);  // only a complete read replaces the contents
    }

    InterfacePtr<IType> getIType() override { return Type(type_id_binary_data).getIType(); }
    void* getDataPtr() override { return nullptr; }
    bool getBoolean(bool&) override { return false; }
    bool getNumeric(Numeric&) override { return false; }
    bool getString(wstring& out) override {
        out.clear();
        return false;
    }
    bool getDate(Date&) override { return false; }
    bool isEqual(IValue* other) override {
        // Equality depends on the interface, not the class: another object offering IBinaryData
        // with the same bytes is equal, and one without it is not.
        InterfacePtr<IBinaryData> b = query_interface<IBinaryData>(other);
        return b && b->bytes() == data;
    }
};

}  // namespace

HRESULT create_binary_data(IUnknown* outer, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The result is already null here, so a refused aggregation leaves the caller no stale
    // pointer.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return create_instance<BinaryDataValue>(nullptr, riid, out);
}

InterfacePtr<IBinaryData> make_binary_data(std::vector<uint8_t> bytes) {
    InterfacePtr<IBinaryData> result = make_object<BinaryDataValue, IBinaryData>();
    // The downcast holds because make_object has just created this very class.
    if (result) static_cast<BinaryDataValue*>(result.get())->data = std::move(bytes);
    return result;
}

}  // namespace core
