// Persistence storages: the exact bytes of a new writer, the reader over them, binary objects,
// and damaged files.
#include "platform/core/persistence_storage.h"

#include <gtest/gtest.h>

#include <string>

#include "memory_file_support.h"
#include "platform/core/exception.h"
#include "platform/core/list_stream_exception.h"

namespace {

using core::InterfacePtr;

using core_test::file_bytes;

// Writes storages into memory files, closes them, and reads them back or compares their exact
// bytes. A storage combines a text stream of list items with binary objects, which are handed out
// as files of their own, in the order they were created. Closing completes the file, so the tests
// look at the bytes or open a reader only afterwards. Opening starts at the file's current
// position, which is why files are moved back to the start of the storage first.
std::string read_whole(core::IFile* file) {
    std::string bytes(file->seek(0, core::seek_end), '\0');
    file->seek(0, core::seek_begin);
    file->read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

TEST(PersistenceStorage, NewWriterWritesMarkThenTopLevelItems) {
    auto file = core::create_memory_file();
    auto storage = core::open_out_persistence_storage(file.get());
    core::ListOutStream& out = storage->stream();
    // Items at the top level stand outside braces, and the stream itself puts the commas between
    // them.
    out.put(0);
    out.putBeginOfList();
    out.put(
        u"\x0436"
        u"ok");
    out.put(true);
    out.putEndOfList();
    core::close_persistence_storage(storage.get());
    // The exact match also shows that nothing follows the text when no binary object was made. The
    // literal is split after the mark because the hex escape would otherwise take the 0 as one
    // more digit.
    EXPECT_EQ(file_bytes(file.get()),
              "\xEF\xBB\xBF"
              "0,{\"\xD0\xB6ok\",true}");
}

TEST(PersistenceStorage, ReaderReadsTopLevelItemsAfterTheMark) {
    // The mark is optional, and spaces around items are skipped.
    const std::string texts[] = {
        "\xEF\xBB\xBF"
        "0,{\"a\",1}",
        "0,{\"a\",1}", " 0 , { \"a\" , 1 } \n"};
    for (const auto& text : texts) {
        auto file = core::create_memory_file();
        file->write(text.data(), static_cast<uint32_t>(text.size()));
        file->seek(0, core::seek_begin);
        auto storage = core::open_in_persistence_storage(file.get());
        core::ListInStream& in = storage->stream();
        EXPECT_EQ(in.getInt(), 0);
        in.getBeginOfList();
        EXPECT_TRUE(in.getString() == u"a");
        // A 1 is read as true here, although the writer spells the value out as a word.
        EXPECT_TRUE(in.getBool());
        in.getEndOfList();
        // The end is recognised even with a space and a line break left over.
        EXPECT_TRUE(in.atEnd());
    }
}

TEST(PersistenceStorage, BinaryObjectsComeBackInOrder) {
    // The set covers an empty object, one with a zero byte and a byte of FF, and a large one. The
    // explicit length of 8 keeps the zero byte from ending the string.
    const std::string payloads[] = {"",
                                    std::string("\0\xFF"
                                                "binary",
                                                8),
                                    std::string(200000, 'x'), "K5BLOB"};
    auto file = core::create_memory_file();
    file->write("head", 4);  // a storage may start anywhere in a file
    {
        auto storage = core::open_out_persistence_storage(file.get());
        storage->stream().putBeginOfList();
        for (const auto& payload : payloads) {
            // The size goes into the text just before its object is made, so the reading loop can
            // check that text and objects keep the same order.
            storage->stream().put(static_cast<unsigned>(payload.size()));
            auto object = storage->newBinaryObject();
            object->write(payload.data(), static_cast<uint32_t>(payload.size()));
        }
        storage->stream().putEndOfList();
        core::close_persistence_storage(storage.get());
    }
    // Back to the first byte after "head", where the storage begins.
    file->seek(4, core::seek_begin);
    auto storage = core::open_in_persistence_storage(file.get());
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    for (const auto& payload : payloads) {
        EXPECT_EQ(in.getUnsigned(), payload.size());
        auto object = storage->nextBinaryObject();
        // Reading the whole object measures it by seeking to its end, so each object must have its
        // own size and its own position 0, apart from the surrounding file.
        EXPECT_EQ(read_whole(object.get()), payload);
        // Objects obtained from a reader cannot be written to.
        EXPECT_THROW(object->write("x", 1), core::FileException);
    }
    in.getEndOfList();
    EXPECT_TRUE(in.atEnd());  // the directory behind the text is not read as text
    try {
        // Asking for an object after the last one raises code 1 instead of returning an empty
        // pointer.
        storage->nextBinaryObject();
        ADD_FAILURE() << "a seventh object";
    } catch (const core::FileException& e) {
        EXPECT_EQ(e.code(), 1);
    }
}

TEST(PersistenceStorage, DamagedDirectoryIsReported) {
    auto file = core::create_memory_file();
    {
        auto storage = core::open_out_persistence_storage(file.get());
        storage->stream().put(1);
        // The object's pointer lives only for this statement; its bytes must still be part of the
        // storage when it is closed.
        storage->newBinaryObject()->write("abc", 3);
        core::close_persistence_storage(storage.get());
    }
    const std::string good = file_bytes(file.get());
    // Change the object count, the text length, or one object length.
    const size_t tail = good.size() - 20;
    // The offsets are counted from the start of the last 20 bytes. The lengths are hit in more
    // than one byte, at tail + 4 and tail + 11 and at tail - 8 and tail - 1, so a check of just
    // one end of a number would not pass.
    const size_t offsets[] = {tail, tail + 4, tail + 11, tail - 8, tail - 1};
    for (size_t offset : offsets) {
        std::string bad = good;
        // Flips a single bit, so the byte is certain to differ.
        bad[offset] = static_cast<char>(bad[offset] ^ 0x40);
        auto damaged = core::create_memory_file();
        damaged->write(bad.data(), static_cast<uint32_t>(bad.size()));
        damaged->seek(0, core::seek_begin);
        // The directory is checked while opening, before an item or object is asked for, and the
        // error has the type used for list streams, not for files.
        EXPECT_THROW(core::open_in_persistence_storage(damaged.get()), core::ListStreamException) << offset;
    }
}

TEST(PersistenceStorage, UnattachedStorageRaises) {
    InterfacePtr<core::IOutPersistenceStorage> writer;
    // Creation succeeds without a file; using the storage before one is attached is what raises.
    ASSERT_EQ(core::create_out_persistence_storage(nullptr, core::IOutPersistenceStorage::iid, writer.putVoid()),
              core::S_OK);
    EXPECT_THROW(writer->stream(), core::Exception);
    EXPECT_THROW(writer->newBinaryObject(), core::Exception);
    InterfacePtr<core::IInPersistenceStorage> reader;
    ASSERT_EQ(core::create_in_persistence_storage(nullptr, core::IInPersistenceStorage::iid, reader.putVoid()),
              core::S_OK);
    EXPECT_THROW(reader->stream(), core::Exception);
}

TEST(PersistenceStorage, ReattachingStartsAFreshStream) {
    auto first = core::create_memory_file();
    auto second = core::create_memory_file();
    auto storage = core::open_out_persistence_storage(first.get());
    storage->stream().putBeginOfList();
    storage->stream().put(1);
    // Attaches the second file in the middle of a list, without closing the first.
    storage.query<core::IPersistenceStorageAttach>()->attach(second.get());
    storage->stream().put(2);
    core::close_persistence_storage(storage.get());
    // The first file keeps what was written so far, with its list still open. The second gets a
    // mark of its own, and its item has neither a leading comma nor a closing brace carried over
    // from the first.
    EXPECT_EQ(file_bytes(first.get()), "\xEF\xBB\xBF{1");
    EXPECT_EQ(file_bytes(second.get()),
              "\xEF\xBB\xBF"
              "2");
}

}  // namespace
