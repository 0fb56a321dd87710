// Container file: named streams survive a save and an attach, names ignore letter case, masks
// select names, and files that are not containers or are damaged are reported by code.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/container_file.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/storage_exception.h"

namespace {

using core::InterfacePtr;

constexpr int mode_read = core::open_read | core::open_share_read;                     // 264
// Includes the create flag, so opening a missing stream for writing makes it.
constexpr int mode_write = core::open_write | core::open_read | core::open_create;      // 26

// Rewinds first, so the result does not depend on where the file stood, and leaves the position at
// the end. Appending by length keeps zero bytes.
std::string contents(core::IFile* file) {
    file->seek(0, core::seek_begin);
    std::string bytes;
    char block[4096];
    while (uint32_t n = file->read(block, sizeof block)) bytes.append(block, n);
    return bytes;
}

InterfacePtr<core::IFile> file_with(const std::string& bytes) {
    auto file = core::create_memory_file();
    file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file->seek(0, core::seek_begin);
    return file;
}

// The stream is let go on return, so the data is written through the container and no handle stays
// open.
void write_stream(core::IContainerFile& c, const core::wstring& name, const std::string& bytes) {
    auto stream = c.openStream(name, mode_write);
    stream->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Answers -1 when the action ends without an exception. Exceptions other than StorageException go
// on to the caller.
int storage_code(const std::function<void()>& action) {
    try {
        action();
    } catch (const core::StorageException& e) {
        return e.code();
    }
    return -1;
}

std::string saved_container() {
    auto work = core::create_memory_file();
    auto container = core::make_container_file();
    container->create(work.get(), mode_write, 1, 512);
    write_stream(*container, u"root", "{1}");
    // The explicit length of 2 is needed: built from the literal alone, the string would end at
    // its leading zero byte.
    write_stream(*container, u"1e87fc1e-f03c-44d3-b87e-1db84ef2c70c", std::string("\0\xFF", 2));
    write_stream(*container, u"empty", "");
    write_stream(*container, u"\x0422\x0435\x043A\x0441\x0442", std::string(100000, 'x'));
    auto out = core::create_memory_file();
    // Saves into a second file and returns its bytes, so the tests can attach a copy or damage it
    // first.
    container->saveTo(out.get(), 512);
    return contents(out.get());
}

TEST(ContainerFile, StreamsSurviveSaveAndAttach) {
    auto file = file_with(saved_container());
    auto container = core::make_container_file();
    container->attach(file.get(), 1);
    // The names are asked for in another letter case than they were written in. The Cyrillic one
    // is stored with a capital and opened in lower case, so ignoring case is not limited to Latin
    // letters.
    EXPECT_EQ(contents(container->openStream(u"ROOT", mode_read).get()), "{1}");
    EXPECT_EQ(contents(container->openStream(u"1E87FC1E-F03C-44D3-B87E-1DB84EF2C70C", mode_read).get()),
              std::string("\0\xFF", 2));
    EXPECT_EQ(contents(container->openStream(u"empty", mode_read).get()), "");
    EXPECT_EQ(contents(container->openStream(u"\x0442\x0435\x043A\x0441\x0442", mode_read).get()),
              std::string(100000, 'x'));
}

TEST(ContainerFile, ListsStreamsMatchingAMask) {
    auto file = file_with(saved_container());
    auto container = core::make_container_file();
    container->attach(file.get(), 1);
    // A star stands for a run of characters and a question mark for one. "*e*" finds two, the GUID
    // name and "empty"; an empty mask matches nothing.
    const std::pair<core::wstring, size_t> cases[] = {
        {u"*", 4}, {u"root", 1}, {u"RO?T", 1}, {u"r*", 1}, {u"*e*", 2}, {u"1E87*", 1}, {u"nothing", 0},
        {u"", 0},
    };
    for (const auto& [mask, count] : cases)
        EXPECT_EQ(container->listStreams(mask).size(), count) << core::to_utf8(mask);
    // The listed name keeps the spelling it was created with.
    EXPECT_TRUE(container->listStreams(u"r*").front() == u"root");
}

TEST(ContainerFile, MissingStreamsAndReadOnlyStreams) {
    auto work = core::create_memory_file();
    auto container = core::make_container_file();
    container->create(work.get(), mode_write, 1, 512);
    EXPECT_EQ(storage_code([&] { container->openStream(u"absent", mode_read); }), 3);
    write_stream(*container, u"info", "abc");
    // Stays open while a second writer changes the stream below, and then shows the new bytes.
    auto readOnly = container->openStream(u"info", mode_read);
    // Writing to a read-only stream is a FileException, which storage_code does not turn into a
    // code, so it is caught here directly.
    try {
        readOnly->write("x", 1);
        ADD_FAILURE() << "wrote into a read-only stream";
    } catch (const core::FileException& e) {
        EXPECT_EQ(e.code(), 4);
    }
    // No mode truncates: a second writer overwrites from the start and keeps the rest.
    write_stream(*container, u"INFO", "X");
    EXPECT_EQ(contents(readOnly.get()), "Xbc");
    // Removal ignores letter case as well; the second call returns false because the stream is
    // already gone.
    EXPECT_TRUE(container->removeStream(u"Info"));
    EXPECT_FALSE(container->removeStream(u"info"));
    EXPECT_EQ(storage_code([&] { container->openStream(u"info", mode_read); }), 3);
}

TEST(ContainerFile, NotAContainerAndDamagedContainersAreReported) {
    const std::string good = saved_container();
    std::string flipped = good;
    // Changes one bit and keeps the length, so the size alone cannot give the damage away.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 1);
    std::string hugeCount = good;
    hugeCount[20] = '\x7F';
    // Code 1 means the bytes do not begin as a container, and 2 that they do but are cut short or
    // altered. Just the first eight bytes of a good container already count as damaged.
    const std::pair<std::string, int> cases[] = {
        {"", 1},
        {"{1,\"plain text\"}", 1},
        {std::string("\x89K5C\r\n\x1a", 7), 1},
        {good.substr(0, 8), 2},
        {good.substr(0, good.size() - 1), 2},
        {flipped, 2},
        {hugeCount, 2},
    };
    for (const auto& [bytes, code] : cases) {
        auto file = file_with(bytes);
        // Checking alone (0) and binding (1) must give the same code. Both attach the same file,
        // so the second run also starts from wherever the first left it.
        for (int use : {0, 1}) {
            auto container = core::make_container_file();
            EXPECT_EQ(storage_code([&] { container->attach(file.get(), use); }), code) << bytes.size();
        }
    }
}

TEST(ContainerFile, ValidatingDoesNotBindAndFlushWritesBack) {
    auto file = file_with(saved_container());
    auto container = core::make_container_file();
    // With 0 the file is checked but not taken over, so the container lists no streams, and it can
    // still be attached with 1 afterwards.
    container->attach(file.get(), 0);
    EXPECT_TRUE(container->listStreams(u"*").empty());

    container->attach(file.get(), 1);
    write_stream(*container, u"new", "data");
    container.reset();  // released without a flush: the file keeps the old container
    auto again = core::make_container_file();
    again->attach(file.get(), 1);
    EXPECT_EQ(again->listStreams(u"new").size(), 0u);

    write_stream(*again, u"new", "data");
    again->removeStream(u"root");
    // Writes the added and the removed stream back into the attached file, which the third
    // container then reads anew.
    again->flush();
    auto third = core::make_container_file();
    third->attach(file.get(), 1);
    EXPECT_EQ(contents(third->openStream(u"new", mode_read).get()), "data");
    EXPECT_EQ(third->listStreams(u"root").size(), 0u);
}

}  // namespace
