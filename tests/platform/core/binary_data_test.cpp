// The binary-data value class: stored form in files, value equality, creation.
#include "platform/core/binary_data.h"

#include <gtest/gtest.h>

#include "platform/core/ivalue.h"
#include "platform/core/value.h"

namespace {

using namespace core;

// Passes byte strings through the binary-data value, its file form and the generic Value wrapper,
// and checks that the content survives unchanged. The file tests use memory files, where saving
// and loading work from the current position, so the order of seeks matters. This helper rewinds,
// reads the whole file and leaves the position at the end; a caller that loads afterwards must
// rewind again.
std::vector<uint8_t> stored_bytes(IFile* file) {
    file->seek(0, seek_begin);
    std::vector<uint8_t> out(static_cast<size_t>(file->size()));
    if (!out.empty()) file->read(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

TEST(BinaryDataTest, StoredFormIsTheBytes) {
    // Covers empty content, zero bytes at the start and in the middle, which must not end the
    // data, and a long run.
    const std::vector<std::vector<uint8_t>> cases = {{}, {0}, {1, 2, 3, 0, 255}, std::vector<uint8_t>(40000, 7)};
    for (const std::vector<uint8_t>& bytes : cases) {
        InterfacePtr<IBinaryData> value = make_binary_data(bytes);
        InterfacePtr<IFile> file = create_memory_file();
        value->saveToFile(file.get());
        EXPECT_EQ(stored_bytes(file.get()), bytes);

        file->seek(0, seek_begin);
        // Starts with other bytes so that loading must replace them, not append; for the empty
        // case it must clear them.
        InterfacePtr<IBinaryData> loaded = make_binary_data({9, 9});
        loaded->loadFromFile(file.get());
        EXPECT_EQ(loaded->bytes(), bytes);
        EXPECT_EQ(loaded->size(), bytes.size());
    }
}

TEST(BinaryDataTest, LoadsFromTheFilePosition) {
    InterfacePtr<IFile> file = create_memory_file();
    const uint8_t content[] = {1, 2, 3, 4, 5};
    file->write(content, sizeof content);
    file->seek(2, seek_begin);
    InterfacePtr<IBinaryData> value = make_binary_data();
    value->loadFromFile(file.get());
    // Loading runs from position 2 to the end, so 1 and 2 are left out.
    EXPECT_EQ(value->bytes(), (std::vector<uint8_t>{3, 4, 5}));
    EXPECT_THROW(value->loadFromFile(nullptr), Exception);
    EXPECT_THROW(value->saveToFile(nullptr), Exception);
}

TEST(BinaryDataTest, IsAValue) {
    InterfacePtr<IBinaryData> a = make_binary_data({1, 2}), b = make_binary_data({1, 2}), c = make_binary_data({1});
    Value va(a), vb(b), vc(c);
    EXPECT_TRUE(va.isObject());
    // Separate objects with the same bytes, so equality goes by content and not by identity.
    EXPECT_EQ(va, vb);
    EXPECT_FALSE(va == vc);
    EXPECT_FALSE(va.getNumeric());
    EXPECT_EQ(va.getObject<IBinaryData>()->bytes(), (std::vector<uint8_t>{1, 2}));
}

TEST(BinaryDataTest, CreatorRefusesAggregation) {
    InterfacePtr<IValue> value;
    EXPECT_EQ(create_binary_data(nullptr, IValue::iid, value.putVoid()), S_OK);
    ASSERT_TRUE(value);
    EXPECT_TRUE(query_interface<IBinaryData>(value.get()));
    InterfacePtr<IUnknown> inner;
    // A non-null outer object is refused and the result pointer stays empty.
    EXPECT_EQ(create_binary_data(value.get(), IUnknown::iid, inner.putVoid()), CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(inner);
    EXPECT_EQ(create_binary_data(nullptr, IValue::iid, nullptr), E_POINTER);
}

}  // namespace
