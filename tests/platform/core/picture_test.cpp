// The picture: its saved list item (compared whole), loading it back, and refused items.
#include "platform/core/picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/binary_data.h"
#include "platform/core/file.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"

namespace {

using core::InterfacePtr;
using core::IPicture;

// Checks that a picture's bytes survive a trip through the list text and that a refused item
// leaves them unchanged. The helpers fill a picture from a memory file and read it back through
// IBinaryData. The tests feed text to a ListInStream and compare the bytes the picture then holds.
InterfacePtr<IPicture> new_picture(const std::vector<uint8_t>& bytes) {
    InterfacePtr<IPicture> picture;
    EXPECT_EQ(core::create_picture_instance(nullptr, IPicture::iid, picture.putVoid()), core::S_OK);
    InterfacePtr<core::IFile> file = core::create_memory_file();
    if (!bytes.empty()) file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Goes back to the start, since the write moved the position past the bytes to be loaded.
    file->seek(0, core::seek_begin);
    picture.query<core::IBinaryData>()->loadFromFile(file.get());
    return picture;
}

std::vector<uint8_t> bytes_of(IPicture* picture) { return core::query_interface<core::IBinaryData>(picture)->bytes(); }

TEST(PictureTest, SavesOneBase64ItemAndLoadsItBack) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char16_t* saved;
    } cases[] = {
        {{}, u"{\"\"}"},
        {{0x01, 0x02, 0xFF, 0x10}, u"{\"AQL/EA==\"}"},
        {{'G', 'I', 'F'}, u"{\"R0lG\"}"},
    };
    for (const Case& c : cases) {
        InterfacePtr<IPicture> picture = new_picture(c.bytes);
        core::ListOutStream out;
        out.putBeginOfList();
        picture->save(out);
        out.putEndOfList();
        EXPECT_EQ(out.text(), c.saved);

        // Starts with two other bytes, so the empty case also proves that load replaces what was
        // there.
        InterfacePtr<IPicture> loaded = new_picture({9, 9});
        core::ListInStream in(out.text());
        in.getBeginOfList();
        loaded->load(in);
        in.getEndOfList();
        EXPECT_EQ(bytes_of(loaded.get()), c.bytes);
    }
}

TEST(PictureTest, ItemsThatAreNotPicturesAreRefused) {
    // Two texts have 3 and 7 characters where padded base64 needs a multiple of 4, two hold
    // characters outside its alphabet, and 12 and {} are not strings.
    for (const char16_t* text : {u"\"AQL\"", u"\"A QL/\"", u"\"Ж\"", u"12", u"{}", u"\"AQL/EA=\""}) {
        InterfacePtr<IPicture> picture = new_picture({7});
        core::ListInStream in(text);
        EXPECT_THROW(picture->load(in), core::ListStreamException) << core::to_utf8(text);
        EXPECT_EQ(bytes_of(picture.get()), std::vector<uint8_t>{7}) << "kept what it held";
    }
}

}  // namespace
