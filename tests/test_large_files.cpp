// test_large_files.cpp -- every build has 64-bit file offsets, inode
// numbers and times, which 32-bit targets do not have by default: without
// them readdir fails (EOVERFLOW) on a 64-bit file system and directory
// listings and clean-ups silently come back empty.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "support/temp_dir.h"

namespace {

TEST(LargeFiles, TheBuildAsksForSixtyFourBitOffsetsAndTimes)
{
#if defined(_FILE_OFFSET_BITS) && _FILE_OFFSET_BITS == 64
    SUCCEED();
#else
    ADD_FAILURE() << "built without -D_FILE_OFFSET_BITS=64";
#endif
#if defined(_TIME_BITS) && _TIME_BITS == 64
    SUCCEED();
#else
    ADD_FAILURE() << "built without -D_TIME_BITS=64";
#endif
    EXPECT_EQ(sizeof(off_t), 8u);
    EXPECT_EQ(sizeof(ino_t), 8u);
    EXPECT_EQ(sizeof(time_t), 8u);
}

// What the scratch-directory clean-ups rely on: every entry listed, and
// the listing ending without an error.
TEST(LargeFiles, ReaddirListsEveryEntryWithoutAnError)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    for (int k = 0; k < 20; k++)
        fclose(fopen(("f" + std::to_string(k)).c_str(), "w"));
    DIR* d = opendir(".");
    ASSERT_NE(d, nullptr);
    int found = 0;
    errno = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] == 'f')
            found++;
    EXPECT_EQ(errno, 0);
    closedir(d);
    EXPECT_EQ(found, 20);
}

}  // namespace
