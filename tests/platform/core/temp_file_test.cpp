// The temporary file: memory up to its threshold, a disk file beyond it, and the file behind its URL.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "platform/core/temp_file.h"

namespace {

using core::ITempFile;

std::string contents_of(core::IFile* file) {
    std::string text(file->size(), '\0');
    file->seek(0, core::seek_begin);
    file->read(text.data(), static_cast<uint32_t>(text.size()));
    return text;
}

TEST(TempFileTest, StaysInMemoryUpToTheThresholdAndSpillsBeyondIt) {
    struct Case {
        uint32_t threshold;
        size_t written;
        bool inMemory;
    } cases[] = {{32768, 32768, true}, {32768, 32769, false}, {65536, 1000, true}, {0, 1, false}, {16, 0, true}};
    for (const Case& c : cases) {
        auto file = core::create_temp_file();
        auto temp = file.query<ITempFile>();
        ASSERT_TRUE(temp);
        temp->setMemoryThreshold(c.threshold);
        std::string data(c.written, 'x');
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
        file->write(data.data(), static_cast<uint32_t>(data.size()));
        EXPECT_EQ(temp->inMemory(), c.inMemory) << c.threshold << " / " << c.written;
        EXPECT_EQ(contents_of(file.get()), data);
        file->seek(1, core::seek_begin);
        file->setEndOfFile();
        EXPECT_EQ(file->size(), 1u) << "cut (or, for an empty file, extended) at the position";
    }
}

TEST(TempFileTest, LoweringTheThresholdMovesContentsToDisk) {
    auto file = core::create_temp_file();
    auto temp = file.query<ITempFile>();
    file->write("0123456789", 10);
    EXPECT_TRUE(temp->inMemory());
    file->seek(3, core::seek_begin);
    temp->setMemoryThreshold(4);
    EXPECT_FALSE(temp->inMemory());
    EXPECT_EQ(file->position(), 3u);
    file->write("xy", 2);
    EXPECT_EQ(contents_of(file.get()), "012xy56789");
}

TEST(TempFileTest, FileBehindAGivenUrlOutlivesTheObject) {
    core::URL url;
    {
        auto file = core::create_temp_file();
        file->write("kept", 4);
        file.query<ITempFile>()->fileURL(url);
        EXPECT_FALSE(file.query<ITempFile>()->inMemory()) << "the URL shows the contents";
        std::ifstream in(url.nativePath());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    }
    EXPECT_TRUE(std::filesystem::exists(url.nativePath()));
    EXPECT_EQ(url.folder().nativePath(),
              std::filesystem::temp_directory_path().string() + "/");
    std::filesystem::remove(url.nativePath());
}

TEST(TempFileTest, AnswersBothFileIdsAndTheClassCreator) {
    core::InterfacePtr<core::IFile> file;
    ASSERT_EQ(core::create_temp_file_instance(nullptr, core::IFile::iid_alias, file.putVoid()), core::S_OK);
    file->write("a", 1);
    EXPECT_EQ(file->size(), 1u);
    EXPECT_TRUE(file.query<ITempFile>());
}

}  // namespace
