// Packing filters: round trips at every level through both unpacking classes, the header, input
// that is not packed, damaged and truncated data, and positions of the unpacked content.
#include "platform/core/packing_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "memory_file_support.h"
#include "platform/core/exception.h"

namespace {

using core::InterfacePtr;

// Drives the packing filters over in-memory files and compares the bytes that come out. Packed
// content is made by pushing a payload through a packing writer, then undone in two ways: pulled
// through an unpacking reader laid over the packed file, or pushed through an unpacking writer
// into a target file. The reading helpers loop until a read returns 0, so data errors that appear
// only at the end are reached as well. A pushed stream has no such end of its own, so the tests
// mark it by flushing, by releasing the writer or by attaching null.
std::string rest_of(core::IFile* file) {
    std::string bytes;
    char block[4096];
    while (uint32_t n = file->read(block, sizeof block)) bytes.append(block, n);
    return bytes;
}

std::string whole_file(core::IFile* file) {
    file->seek(0, core::seek_begin);
    return rest_of(file);
}

using core_test::file_with;

// Returns the complete packed bytes. The flush has to come before the file is read back, because
// the writer is still alive and attached at that point.
std::string pack(const std::string& payload, int level) {
    auto file = core::create_memory_file();
    auto writer = core::open_packing_writer(file.get(), level);
    // Odd pieces, so no write lines up with the filter's blocks.
    for (size_t at = 0; at < payload.size(); at += 7777)
        writer->write(payload.data() + at, static_cast<uint32_t>(std::min<size_t>(7777, payload.size() - at)));
    writer->flush();
    return whole_file(file.get());
}

// Turns an expected failure into a number to compare. -1 means that no FileException was raised;
// an exception of another type passes through and fails the test.
int raised_file_code(const std::function<void()>& action) {
    try {
        action();
    } catch (const core::FileException& e) {
        return e.code();
    }
    return -1;
}

// Fills the string from a fixed linear congruential sequence, so each run sees the same bytes. The
// top byte of each state is taken because the low bits of such a sequence repeat after short
// periods.
std::string sample(size_t size) {
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (auto& c : s) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

TEST(PackingFilters, RoundTripThroughBothUnpackers) {
    // The last payload equals the four bytes that packed data starts with, so it shows that
    // content resembling a header is still handled as content.
    const std::string payloads[] = {"", "a", std::string(300000, 'z'), sample(200000), std::string("\x89K5Z", 4)};
    for (int level : {-1, 0, 1, 9}) {
        for (const auto& payload : payloads) {
            const std::string packed = pack(payload, level);
            ASSERT_EQ(packed.compare(0, 4, "\x89K5Z"), 0);

            auto source = file_with(packed);
            auto reader = core::open_unpacking_reader(source.get());
            EXPECT_EQ(rest_of(reader.get()), payload) << level << " " << payload.size();

            auto target = core::create_memory_file();
            auto unpacker = core::open_unpacking_writer(target.get());
            // Pieces of three bytes split even the four-byte mark, into bytes 0 to 2 and byte 3,
            // so the unpacker has to keep its state between writes.
            for (size_t at = 0; at < packed.size(); at += 3)
                unpacker->write(packed.data() + at, static_cast<uint32_t>(std::min<size_t>(3, packed.size() - at)));
            // Attaching null tells the unpacker that its input has ended; the target is compared
            // only after that.
            unpacker.query<core::IStreamFilterAttach>()->attach(nullptr);
            EXPECT_EQ(whole_file(target.get()), payload) << level << " " << payload.size();
        }
    }
    // 300000 equal bytes must shrink at least 150 times, which a filter that merely stored its
    // input would fail while still passing the round trips.
    EXPECT_LT(pack(std::string(300000, 'z'), 9).size(), 2000u);
}

TEST(PackingFilters, WriterAnswersBothAttachInterfacesAndCompletesOnRelease) {
    InterfacePtr<core::IFile> writer;
    // Created this way the writer has no file yet; the attach below supplies one, without naming a
    // level.
    ASSERT_EQ(core::create_packing_writer(nullptr, core::IFile::iid, writer.putVoid()), core::S_OK);
    EXPECT_TRUE(writer.query<core::IStreamFilterAttach>());
    EXPECT_TRUE(writer.query<core::IPackingAttach>());
    auto file = core::create_memory_file();
    writer.query<core::IStreamFilterAttach>()->attach(file.get());
    writer->write("released", 8);
    // The position counts the bytes given to the writer, not the packed bytes that reach the file.
    EXPECT_EQ(writer->position(), 8u);
    // Dropping the last reference completes the packed data without a flush, so the file must not
    // be read before this line.
    writer = nullptr;
    auto source = file_with(whole_file(file.get()));
    EXPECT_EQ(rest_of(core::open_unpacking_reader(source.get()).get()), "released");
}

TEST(PackingFilters, WritingAfterFlushAddsAMemberThatReadersFollow) {
    auto file = core::create_memory_file();
    auto writer = core::open_packing_writer(file.get());
    writer->write("first,", 6);
    // The flush closes the first member, and the next write opens another behind it. The reader
    // has to go on past the end of a member to return both parts as one content.
    writer->flush();
    writer->write("second", 6);
    writer = nullptr;
    auto source = file_with(whole_file(file.get()));
    EXPECT_EQ(rest_of(core::open_unpacking_reader(source.get()).get()), "first,second");
}

TEST(PackingFilters, InputThatIsNotPackedIsRefusedAndLeftWhereItWas) {
    for (const std::string& raw : {std::string(), std::string("{1,\"text\"}"), std::string("\x89K5Z\r\n\x1a", 7)}) {
        // The two leading bytes put the start at 2, so a refusal that rewound to the beginning of
        // the file instead of to the starting position would be noticed.
        auto source = file_with("xx" + raw);
        source->seek(2, core::seek_begin);
        InterfacePtr<core::IFile> reader;
        ASSERT_EQ(core::create_unpacking_reader(nullptr, core::IFile::iid, reader.putVoid()), core::S_OK);
        // The header is examined during the attach, so unsuitable input is refused before the
        // first read.
        EXPECT_EQ(raised_file_code([&] { reader.query<core::IStreamFilterAttach>()->attach(source.get()); }), 8);
        EXPECT_EQ(source->position(), 2u);
        EXPECT_EQ(rest_of(source.get()), raw);

        auto target = core::create_memory_file();
        auto unpacker = core::open_unpacking_writer(target.get());
        if (!raw.empty()) {
            // A header cut short is only known to be wrong when the input ends.
            EXPECT_EQ(raised_file_code([&] {
                          // Either call may raise: text can be refused on the write, while the
                          // seven header bytes may wait for the null attach. One action holds both
                          // so that the place does not matter.
                          unpacker->write(raw.data(), static_cast<uint32_t>(raw.size()));
                          unpacker.query<core::IStreamFilterAttach>()->attach(nullptr);
                      }),
                      8);
        }
    }
}

TEST(PackingFilters, DamagedOrTruncatedDataRaises) {
    const std::string packed = pack(sample(50000), -1);
    std::string flipped = packed;
    // XOR with a nonzero value is certain to change the byte, whatever it was.
    flipped[packed.size() / 2] = static_cast<char>(flipped[packed.size() / 2] ^ 0x55);
    std::string badCheck = packed;
    badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
    // Besides the altered bytes, the cases lose the last byte, keep just 12 bytes, or carry extra
    // bytes. Since a reader follows further members, what stands behind a finished one must itself
    // be a member, and "trailing" is not.
    const std::string cases[] = {flipped, packed.substr(0, packed.size() - 1), packed.substr(0, 12), badCheck,
                                 packed + "trailing"};
    for (const auto& damaged : cases) {
        auto source = file_with(damaged);
        // Opening stands outside the checked action, so it has to succeed even for the 12-byte
        // case; the damage is reported by the reads.
        auto reader = core::open_unpacking_reader(source.get());
        EXPECT_EQ(raised_file_code([&] { rest_of(reader.get()); }), 8) << damaged.size();

        auto target = core::create_memory_file();
        auto unpacker = core::open_unpacking_writer(target.get());
        EXPECT_EQ(raised_file_code([&] {
                      unpacker->write(damaged.data(), static_cast<uint32_t>(damaged.size()));
                      unpacker.query<core::IStreamFilterAttach>()->attach(nullptr);
                  }),
                  8)
            << damaged.size();
    }
}

TEST(PackingFilters, RefusesWhatTheyCannotDo) {
    auto file = core::create_memory_file();
    InterfacePtr<core::IFile> writer;
    ASSERT_EQ(core::create_packing_writer(nullptr, core::IFile::iid, writer.putVoid()), core::S_OK);
    // Level 10 lies just above the 9 used elsewhere. The refused attach must not leave the writer
    // usable, so the write after it raises too, yet a later attach with a valid level is accepted.
    EXPECT_EQ(raised_file_code([&] { writer.query<core::IPackingAttach>()->attach(file.get(), 10); }), 8);
    EXPECT_EQ(raised_file_code([&] { writer->write("x", 1); }), 8);
    writer.query<core::IPackingAttach>()->attach(file.get(), 9);
    char c;
    EXPECT_EQ(raised_file_code([&] { writer->read(&c, 1); }), 8);
    EXPECT_EQ(raised_file_code([&] { writer->seek(0, core::seek_begin); }), 8);

    auto source = file_with(pack("abc", -1));
    auto reader = core::open_unpacking_reader(source.get());
    // Writing to a reader gives code 4, unlike the 8 raised when a packing writer is read or
    // moved.
    EXPECT_EQ(raised_file_code([&] { reader->write("x", 1); }), 4);
}

TEST(PackingFilters, ReaderSeeksInTheUnpackedContent) {
    const std::string payload = sample(100000);
    auto source = file_with(pack(payload, -1));
    auto reader = core::open_unpacking_reader(source.get());
    // The unpacked size is asked for before anything is read, and the seeks and reads after it
    // must still deliver the right bytes.
    EXPECT_EQ(reader->size(), payload.size());
    EXPECT_EQ(reader->seek(-10, core::seek_end), payload.size() - 10);
    EXPECT_EQ(rest_of(reader.get()), payload.substr(payload.size() - 10));
    // The reader stands at 100000 after the previous read, so this is a move backwards in the
    // unpacked content.
    EXPECT_EQ(reader->seek(70000, core::seek_begin), 70000u);
    char block[5];
    ASSERT_EQ(reader->read(block, 5), 5u);
    EXPECT_EQ(std::string(block, 5), payload.substr(70000, 5));
    // Reading 5 bytes at 70000 left the position at 70005, so this step lands exactly on 0.
    EXPECT_EQ(reader->seek(-70005, core::seek_current), 0u);
    EXPECT_EQ(rest_of(reader.get()), payload);
    // A target before the beginning is held at 0 and does not raise.
    EXPECT_EQ(reader->seek(-1, core::seek_begin), 0u);
}

}  // namespace
