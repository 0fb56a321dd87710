// The enciphering writer and deciphering reader: round trips across chunk sizes, and every kind of
// wrong key, damage, cut-off or foreign data refused with FileException 8.
#include "platform/core/cipher_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/digest.h"
#include "platform/core/exception.h"
#include "platform/core/file.h"

namespace {

using core::FileException;
using core::IFile;
using core::InterfacePtr;
using Bytes = std::vector<uint8_t>;

// Sends patterned bytes through the enciphering writer into a memory file and back through the
// deciphering reader, then repeats this with damaged data, other keys and misuse. A writer has to
// be released, or detached, before its target is read, since that is when the final chunk is
// written. Content is cut into chunks of this size, so the test sizes lie on and around its
// multiples.
constexpr uint32_t chunk = 64 * 1024;
const std::string key = std::string(64, 'k');
// Differs from key in the last byte alone, so a filter that ignored the end of the key would be
// caught.
const std::string otherKey = std::string(63, 'k') + 'K';

Bytes pattern(size_t size) {
    Bytes out(size);
    // The second term breaks the period of 256: byte 0 is 0, but byte 256 is 1792 + 1, stored as
    // 1. Chunks differ as well: the second one begins with 5, so swapped or repeated chunks would
    // show.
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return out;
}

Bytes all_bytes(IFile* file) {
    file->seek(0, core::seek_begin);
    Bytes out;
    // 1000 does not divide the chunk size, so with a deciphering reader some reads run across a
    // chunk boundary.
    uint8_t buffer[1000];
    while (uint32_t n = file->read(buffer, sizeof buffer)) out.insert(out.end(), buffer, buffer + n);
    return out;
}

InterfacePtr<IFile> memory(const Bytes& bytes) {
    InterfacePtr<IFile> file = core::create_memory_file();
    if (!bytes.empty()) file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Rewound because a reader takes its source from the current position.
    file->seek(0, core::seek_begin);
    return file;
}

// Enciphers `plain` written in pieces of `piece` bytes, flushing after each when asked.
Bytes encipher(const Bytes& plain, uint32_t piece, bool flushEach, const std::string& k = key) {
    InterfacePtr<IFile> target = core::create_memory_file();
    {
        InterfacePtr<IFile> writer = core::open_cipher_writer(target.get(), k.data(), static_cast<uint32_t>(k.size()));
        for (size_t at = 0; at < plain.size(); at += piece) {
            // The last piece may be shorter: 65537 bytes in pieces of 7 end with one of 3.
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(piece, plain.size() - at));
            writer->write(plain.data() + at, n);
            if (flushEach) writer->flush();
        }
        // The position counts plain bytes, not the larger number that reaches the target.
        EXPECT_EQ(writer->position(), plain.size());
    }  // the last release completes the data
    return all_bytes(target.get());
}

Bytes decipher(const Bytes& enciphered, const std::string& k = key) {
    InterfacePtr<IFile> source = memory(enciphered);
    InterfacePtr<IFile> reader = core::open_decipher_reader(source.get(), k.data(), static_cast<uint32_t>(k.size()));
    Bytes out;
    uint8_t buffer[1000];
    while (uint32_t n = reader->read(buffer, sizeof buffer)) out.insert(out.end(), buffer, buffer + n);
    return out;
}

// The FileException code that reading the whole of `enciphered` raises, or 0.
int decipher_error(const Bytes& enciphered, const std::string& k = key) {
    try {
        // Opening and reading are both inside the try, as damage may surface at either point. The
        // content itself is not needed.
        decipher(enciphered, k);
    } catch (const FileException& e) {
        return e.code();
    }
    return 0;
}

TEST(CipherStreamTest, RoundTripsAcrossChunkSizes) {
    struct Case {
        size_t size;
        uint32_t piece;
        bool flushEach;
    } cases[] = {
        {0, 1, false},
        {1, 1, false},
        {1, 1, true},
        {chunk - 1, chunk, false},
        {chunk, chunk, false},
        {chunk, 1000, true},
        {chunk + 1, 7, false},
        {3 * chunk + 5, chunk, true},
        {3 * chunk + 5, 3 * chunk + 5, false},
        {2 * chunk, 4096, true},
    };
    for (const Case& c : cases) {
        const Bytes plain = pattern(c.size);
        const Bytes enciphered = encipher(plain, c.piece, c.flushEach);
        EXPECT_EQ(decipher(enciphered), plain) << c.size << " in pieces of " << c.piece;
    }
}

TEST(CipherStreamTest, EncipheredDataHidesTheTextAndDiffersEachTime) {
    const std::string text = "the configuration's protected module text";
    const Bytes plain(text.begin(), text.end());
    const Bytes first = encipher(plain, 1000, false);
    const Bytes second = encipher(plain, 1000, false);
    // The same text and key give different bytes on each run, so enciphered data cannot be
    // compared to find equal content.
    EXPECT_NE(first, second);
    EXPECT_EQ(std::search(first.begin(), first.end(), plain.begin(), plain.end()), first.end());
    EXPECT_EQ(decipher(first), plain);
    EXPECT_EQ(decipher(second), plain);
}

TEST(CipherStreamTest, WrongKeyDamageAndCutOffDataAreRefused) {
    const Bytes plain = pattern(chunk + 100);
    const Bytes good = encipher(plain, chunk, false);  // a full chunk, then a final one of 100 bytes
    // The head takes 8 + 24 bytes; a chunk takes 4 for its length, its content and 17 more. The
    // first chunk thus ends at 65589, and the whole is 65589 + 4 + 100 + 17 = 65710 bytes.
    const size_t firstChunkEnd = 8 + 24 + 4 + chunk + 17;
    ASSERT_EQ(good.size(), firstChunkEnd + 4 + 100 + 17);
    struct Case {
        const char* what;
        Bytes data;
    };
    std::vector<Case> cases;
    // The places hit are the 24-byte part of the head, the first chunk's length and content, the
    // final chunk's length, and the very last byte.
    for (size_t at : {size_t(10), size_t(8 + 24 + 1), size_t(8 + 24 + 4 + 5), firstChunkEnd + 2, good.size() - 1}) {
        Bytes bad = good;
        bad[at] ^= 0x20;
        cases.push_back({"a changed byte", bad});
    }
    // The cut falls exactly between chunks, so what is left is intact. It is refused because the
    // reader insists on a final chunk.
    cases.push_back({"the final chunk missing", Bytes(good.begin(), good.begin() + firstChunkEnd)});
    cases.push_back({"the last byte missing", Bytes(good.begin(), good.end() - 1)});
    // Empty content round-trips, so it must store more than a head; a bare head counts as cut off.
    cases.push_back({"only the header", Bytes(good.begin(), good.begin() + 8 + 24)});
    Bytes longer = good;
    longer.push_back(0);
    cases.push_back({"a byte after the end", longer});
    Bytes chunks = good;
    // This is the last byte of the length field. Read as little-endian, the length becomes at
    // least 0x7F000000, which must be refused and not allocated or waited for.
    chunks[8 + 24 + 3] = 0x7F;  // a chunk length far beyond any chunk
    cases.push_back({"a huge chunk length", chunks});
    for (const Case& c : cases) EXPECT_EQ(decipher_error(c.data), 8) << c.what;
    EXPECT_EQ(decipher_error(good, otherKey), 8) << "another key";
    // The untouched data reads without error, so the refusals above come from the changes made.
    EXPECT_EQ(decipher_error(good), 0);
}

TEST(CipherStreamTest, DataThatIsNotEncipheredIsRefusedWhereItStands) {
    const std::string text = "plain text, not enciphered";
    InterfacePtr<IFile> source = memory(Bytes(text.begin(), text.end()));
    source->seek(6, core::seek_begin);
    InterfacePtr<IFile> reader;
    // Created unattached, so that the reader survives the failed attach and can be examined
    // afterwards.
    ASSERT_EQ(core::create_decipher_reader(nullptr, IFile::iid, reader.putVoid()), core::S_OK);
    try {
        reader.query<core::ICipherStream>()->attach(source.get(), key.data(), 64);
        FAIL() << "attached to plain text";
    } catch (const FileException& e) {
        EXPECT_EQ(e.code(), 8);
    }
    // The failed attach has put the source back at 6, where a caller can go on to read it as plain
    // data.
    EXPECT_EQ(source->position(), 6u);
    // A refused source is not kept, and even a read of no bytes is an error.
    EXPECT_THROW(reader->read(nullptr, 0), FileException) << "nothing attached";
}

TEST(CipherStreamTest, MisuseRaisesFileExceptions) {
    InterfacePtr<IFile> target = core::create_memory_file();
    EXPECT_THROW(core::open_cipher_writer(target.get(), key.data(), 0), FileException);
    EXPECT_THROW(core::open_cipher_writer(target.get(), nullptr, 64), FileException);
    InterfacePtr<IFile> writer = core::open_cipher_writer(target.get(), key.data(), 64);
    uint8_t byte = 0;
    // The writer goes one way: it can neither read back nor move, since chunks already written are
    // final.
    EXPECT_THROW(writer->read(&byte, 1), FileException);
    EXPECT_THROW(writer->seek(0, core::seek_begin), FileException);
    writer.query<core::ICipherStream>()->attach(nullptr, nullptr, 0);  // completes the data
    EXPECT_THROW(writer->write("x", 1), FileException);

    InterfacePtr<IFile> source = memory(encipher(pattern(10), 10, false));
    InterfacePtr<IFile> reader = core::open_decipher_reader(source.get(), key.data(), 64);
    try {
        reader->write("x", 1);
        FAIL();
    } catch (const FileException& e) {
        // Writing to a reader has its own code, so callers can tell misuse from bad data, which is
        // 8.
        EXPECT_EQ(e.code(), 4);
    }
}

TEST(CipherStreamTest, ReaderSeeksInTheDecipheredContent) {
    const Bytes plain = pattern(2 * chunk + 10);
    InterfacePtr<IFile> source = memory(encipher(plain, 5000, true));
    InterfacePtr<IFile> reader = core::open_decipher_reader(source.get(), key.data(), 64);
    // The size is that of the plain content, 131082 bytes, without head and chunk overhead.
    EXPECT_EQ(reader->size(), plain.size());
    EXPECT_EQ(reader->seek(chunk + 3, core::seek_begin), chunk + 3);
    uint8_t byte = 0;
    ASSERT_EQ(reader->read(&byte, 1), 1u);
    EXPECT_EQ(byte, plain[chunk + 3]);
    // The read moved the position to chunk + 4, so two back is chunk + 2.
    EXPECT_EQ(reader->seek(-2, core::seek_current), chunk + 2u);
    ASSERT_EQ(reader->read(&byte, 1), 1u);
    EXPECT_EQ(byte, plain[chunk + 2]);
    EXPECT_EQ(reader->seek(-1, core::seek_end), plain.size() - 1);
    EXPECT_EQ(reader->seek(5, 3), plain.size() - 1) << "an unknown origin leaves the position";
    // A target before the start is held at 0 instead of wrapping or failing.
    EXPECT_EQ(reader->seek(-100, core::seek_begin), 0u);
    // Reading everything after these jumps shows that seeking leaves the reader able to start
    // over.
    EXPECT_EQ(all_bytes(reader.get()), plain);
}

// The key of a protected text is the digest of the password and the salt as 32 hexadecimal
// digits, handed to the filters as the bytes of its UTF-16 units: 64 bytes.
TEST(CipherStreamTest, KeyTextFromADigest) {
    auto keyOf = [](const core::wstring& password) {
        auto digest = core::create_digest();
        digest->update(password);
        for (int i = 0; i < 1000; ++i) digest->update(u"saltsalt");
        std::u16string text;
        for (uint8_t b : digest->result()) {
            char two[3];
            // Two digits with a leading zero, so 0x0a gives 0a. Without the padding the key length
            // would vary with the digest. The third char of the buffer holds the terminator.
            std::snprintf(two, sizeof two, "%02x", b);
            text += char16_t(two[0]);
            text += char16_t(two[1]);
        }
        return text;
    };
    // The passwords differ in letter case alone, which must be enough to give another key.
    const std::u16string right = keyOf(u"secret"), wrong = keyOf(u"Secret");
    ASSERT_EQ(right.size() * sizeof(char16_t), 64u);
    const Bytes plain = pattern(500);
    InterfacePtr<IFile> target = core::create_memory_file();
    {
        InterfacePtr<IFile> writer = core::open_cipher_writer(target.get(), right.data(), 64);
        writer->write(plain.data(), static_cast<uint32_t>(plain.size()));
    }
    const Bytes enciphered = all_bytes(target.get());
    InterfacePtr<IFile> source = memory(enciphered);
    EXPECT_EQ(all_bytes(core::open_decipher_reader(source.get(), right.data(), 64).get()), plain);
    source = memory(enciphered);
    // Opening with the wrong key raises nothing here; the error comes with the first byte read.
    InterfacePtr<IFile> reader = core::open_decipher_reader(source.get(), wrong.data(), 64);
    uint8_t byte = 0;
    EXPECT_THROW(reader->read(&byte, 1), FileException);
}

}  // namespace
