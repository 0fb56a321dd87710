// The memory file: reads, writes, seeks with the platform's origins, and cutting.
#include <gtest/gtest.h>

#include "platform/core/file.h"

namespace {

using namespace core;

// Walks one memory file through writing, seeking, reading and cutting; each step relies on the
// position and size left by the step before.
TEST(MemoryFileTest, ReadWriteSeekCut) {
    auto f = create_memory_file();
    f->write("hello world", 11);
    EXPECT_EQ(f->size(), 11u);
    EXPECT_EQ(f->seek(6, seek_begin), 6u);
    char buf[16] = {};
    EXPECT_EQ(f->read(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(f->read(buf, sizeof buf), 0u);
    EXPECT_EQ(f->seek(-5, seek_end), 6u);
    EXPECT_EQ(f->seek(3, 0), 6u) << "an unknown origin leaves the position";
    f->seek(5, seek_begin);
    // Cuts at the current position, so 11 bytes become 5.
    f->setEndOfFile();
    EXPECT_EQ(f->size(), 5u);
    // Position 8 lies beyond the 5 bytes left: writing one byte there makes the size 9, and the
    // gap starts with a zero byte.
    f->seek(8, seek_begin);
    f->write("!", 1);
    EXPECT_EQ(f->size(), 9u);
    f->seek(5, seek_begin);
    char gap[4];
    EXPECT_EQ(f->read(gap, 4), 4u);
    EXPECT_EQ(gap[0], 0);
    EXPECT_EQ(gap[3], '!');
    EXPECT_TRUE(f.query<IUnknown>());
    void* alias = nullptr;
    ASSERT_EQ(f->queryInterface(IFile::iid_alias, &alias), S_OK);
    static_cast<IFile*>(alias)->release();
}

}  // namespace
