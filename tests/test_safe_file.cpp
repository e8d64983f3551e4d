// test_safe_file.cpp -- a file written bit by bit over a long time (a demo
// as it is recorded): the old file whole until the new one is, the
// temporary beside it holding what was written, refusals at once.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "frontend/safe_file.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> entries()
{
    std::vector<std::string> names;
    DIR* d = opendir(".");
    while (dirent* e = d ? readdir(d) : nullptr)
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    if (d)
        closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void write_text(const char* path, const char* text)
{
    FILE* f = fopen(path, "w");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
}

// Until the commit the old file is as it was (it was truncated when a
// recording began) and the temporary beside it holds every byte written;
// after it the file is the new one and nothing else is left.
TEST(SafeStream, TheOldFileStaysWholeUntilTheNewOneIsComplete)
{
    for (int existing : {0, 1}) {
        SCOPED_TRACE(existing ? "over an existing file" : "a new file");
        TempDir dir;
        ASSERT_TRUE(dir.entered());
        if (existing)
            write_text("r.tdm", "the old demo");
        SafeStream s;
        ASSERT_EQ(safe_stream_open(&s, "r.tdm"), 1) << strerror(errno);
        ASSERT_EQ(safe_stream_write(&s, "first ", 6), 1);
        ASSERT_EQ(safe_stream_write(&s, "second", 6), 1);
        EXPECT_EQ(read_file("r.tdm"), existing ? "the old demo" : "");
        EXPECT_EQ(read_file(s.temp), "first second");
        const std::string temp = s.temp;
        EXPECT_EQ(temp.rfind("./.r.tdm.tumbix-tmp-", 0), 0u) << temp << " is not beside the file";
        ASSERT_EQ(safe_stream_commit(&s), 1);
        EXPECT_EQ(read_file("r.tdm"), "first second");
        EXPECT_EQ(entries(), std::vector<std::string>{"r.tdm"});
        EXPECT_EQ(safe_stream_write(&s, "x", 1), 0) << "written after the commit";
    }
}

// A stream closed without its commit (a recording that could not finish)
// leaves the old file; kept, its temporary holds what was written.
TEST(SafeStream, AnAbandonedStreamLeavesTheOldFileAndKeepsItsTemporaryWhenAsked)
{
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep ? "kept" : "removed");
        TempDir dir;
        ASSERT_TRUE(dir.entered());
        write_text("r.tdm", "old");
        SafeStream s;
        ASSERT_EQ(safe_stream_open(&s, "r.tdm"), 1);
        ASSERT_EQ(safe_stream_write(&s, "new", 3), 1);
        const std::string temp = s.temp;
        safe_stream_abandon(&s, keep);
        EXPECT_EQ(read_file("r.tdm"), "old");
        EXPECT_EQ(access(temp.c_str(), F_OK) == 0, keep == 1);
        if (keep) {
            EXPECT_EQ(read_file(temp), "new");
        }
    }
}

// What must not be replaced is refused at once, before anything is
// made: a FIFO (whose open for writing waited for a reader for ever), a
// directory, a file the player made read-only, a directory that is not
// there.
TEST(SafeStream, WhatMustNotBeReplacedIsRefusedAtOnce)
{
    struct Case {
        const char* name;
        int (*make)();
        const char* path;
        int err;
    };
    const Case cases[] = {
        {"fifo", [] { return mkfifo("r.tdm", 0600); }, "r.tdm", EINVAL},
        {"directory", [] { return mkdir("r.tdm", 0700); }, "r.tdm", EISDIR},
        {"read_only", [] {
             FILE* f = fopen("r.tdm", "w");
             fclose(f);
             return chmod("r.tdm", 0444);
         },
         "r.tdm", EACCES},
        {"missing_directory", [] { return 0; }, "gone/r.tdm", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(dir.entered());
        ASSERT_EQ(c.make(), 0);
        const std::vector<std::string> before = entries();
        SafeStream s;
        errno = 0;
        EXPECT_EQ(safe_stream_open(&s, c.path), 0);
        EXPECT_EQ(errno, c.err) << strerror(errno);
        EXPECT_EQ(entries(), before) << "a temporary was left";
        EXPECT_EQ(s.fd, -1);
    }
}

}  // namespace
