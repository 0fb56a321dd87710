// The temporary file: memory up to its threshold, a disk file beyond it, and the file behind its URL.
#include "platform/core/temp_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "support/child_process.h"
#include "support/temporary_directory_setting.h"

namespace {

using core::ITempFile;

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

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
    EXPECT_EQ(url.folder().nativePath(), std::filesystem::temp_directory_path().string() + "/");
    std::filesystem::remove(url.nativePath());
}

// The disk file has no name in the temporary folder until its URL is asked for: a process killed
// with its contents on disk leaves nothing there, and the URL asked for after the move to disk
// names a file with the contents.
TEST(TempFileTest, ContentsOnDiskHaveNoNameUntilTheUrlIsAskedFor) {
    core_test::TempFolder folder;
    const std::string data(100000, 'z');
    {
        test_support::ChildProcess child([&] {
            ::setenv("TMPDIR", folder.path().c_str(), 1);
            auto file = core::create_temp_file();
            file->write(data.data(), static_cast<uint32_t>(data.size()));
            test_support::child_say(file.query<ITempFile>()->inMemory() ? "in memory" : "on disk");
            ::pause();
        });
        EXPECT_EQ("on disk", child.readLine());
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{}) << "nothing named";
        child.kill();
    }
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{}) << "nothing left by the kill";

    core::URL url;
    {
        const test_support::TemporaryDirectorySetting temporary(folder.path());
        auto file = core::create_temp_file();
        file->write(data.data(), static_cast<uint32_t>(data.size()));
        ASSERT_FALSE(file.query<ITempFile>()->inMemory());
        file->seek(7, core::seek_begin);
        file.query<ITempFile>()->fileURL(url);
        std::ifstream in(url.nativePath());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);
        // The object goes on with the named file where it stood.
        EXPECT_EQ(file->seek(0, core::seek_current), 7u);
        file->write("y", 1);
        EXPECT_EQ(contents_of(file.get()), data.substr(0, 7) + "y" + data.substr(8));
    }
    EXPECT_EQ(names_in(folder.path()).size(), 1u) << "the named file outlives the object";
}

// The file operation url, which any holder may ask (an error message names the file it was
// given), names the disk file only once its URL was given through the temporary file's own
// interface; it gives no file a name, so nothing is left behind the object.
TEST(TempFileTest, TheFileOperationsUrlGivesTheFileNoName) {
    core_test::TempFolder folder;
    const std::string data(100000, 'z');
    core::URL given;
    {
        const test_support::TemporaryDirectorySetting temporary(folder.path());
        auto small = core::create_temp_file();
        small->write("abc", 3);
        auto large = core::create_temp_file();
        large->write(data.data(), static_cast<uint32_t>(data.size()));
        auto named = core::create_temp_file();
        named->write("named", 5);
        core::URL url = small->url();
        EXPECT_TRUE(url.empty()) << core::to_utf8(url.text());
        EXPECT_TRUE(small.query<ITempFile>()->inMemory());
        url = large->url();
        EXPECT_TRUE(url.empty()) << core::to_utf8(url.text());
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{}) << "nothing named";
        named.query<ITempFile>()->fileURL(given);
        url = named->url();
        EXPECT_EQ(given.text(), url.text()) << "a URL once given is the file's";
        EXPECT_EQ(contents_of(large.get()), data);
    }
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{given.nativePath().substr(folder.path().size() + 1)})
        << "only the file whose URL was given outlives its object";
}

TEST(TempFileTest, AnswersBothFileIdsAndTheClassCreator) {
    core::InterfacePtr<core::IFile> file;
    ASSERT_EQ(core::create_temp_file_instance(nullptr, core::IFile::iid_alias, file.putVoid()), core::S_OK);
    file->write("a", 1);
    EXPECT_EQ(file->size(), 1u);
    EXPECT_TRUE(file.query<ITempFile>());
}

}  // namespace
