// test_settings.cpp -- loading and saving ".tumbix-levels": the range
// repairs, the messages, and saves that never leave a broken file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/safe_file.h"
#include "frontend/settings.h"
#include "support/child_run.h"
#include "support/game_env.h"
#include "support/temp_dir.h"
#include "world/world.h"
#include "frontend/frontend_seams.h"

namespace {

struct Values {
    int max_level, start_level, player_count, game_mode, difficulty;
};

bool operator==(const Values& a, const Values& b)
{
    return a.max_level == b.max_level && a.start_level == b.start_level &&
           a.player_count == b.player_count && a.game_mode == b.game_mode &&
           a.difficulty == b.difficulty;
}

std::ostream& operator<<(std::ostream& os, const Values& v)
{
    return os << "{" << v.max_level << ", " << v.start_level << ", " << v.player_count << ", "
              << v.game_mode << ", " << v.difficulty << "}";
}

const Values initial = {0, 0, 1, 1, 2};

Values current()
{
    return {max_level, start_level, world.player_count, world.game_mode, world.difficulty};
}

void set_current(const Values& v)
{
    max_level = v.max_level;
    start_level = v.start_level;
    world.player_count = v.player_count;
    world.game_mode = v.game_mode;
    world.difficulty = v.difficulty;
}

std::string encode(const std::vector<int32_t>& fields)
{
    std::string bytes;
    for (int32_t f : fields)
        for (int k = 0; k < 4; k++)
            bytes += (char)(((uint32_t)f >> (8 * k)) & 0xff);
    return bytes;
}

void write_bytes(const std::string& bytes)
{
    FILE* f = fopen(".tumbix-levels", "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::vector<std::string> directory_entries()
{
    std::vector<std::string> names;
    DIR* d = opendir(".");
    if (!d)
        return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    closedir(d);
    return names;
}

// What an operation wrote on standard output and standard error.
struct Output {
    std::string out, err;
};

Output run_capturing(void (*operation)())
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    operation();
    Output o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

const char save_skipped[] =
    "Saving rc files..\ncould not open save file:.tumbix-levels\nsaving of controls skipped\n";

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_test_world();
        set_current(initial);
        ASSERT_FALSE(dir.path().empty());
        safe_file_set_before_rename_hook(nullptr);
    }
    TempDir dir;
};

// --- Loading -------------------------------------------------------------

struct LoadCase {
    const char* name;
    bool file;
    std::vector<int32_t> fields;
    Values before;  // the globals before loading
    Values after;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadSettings : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadSettings, RepairsEveryFieldSilently)
{
    const LoadCase& c = GetParam();
    if (c.file)
        write_bytes(encode(c.fields));
    set_current(c.before);
    const auto [out, err] = run_capturing(load_settings);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(current(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadSettings,
    ::testing::Values(
        LoadCase{"no_file", false, {}, initial, initial},
        LoadCase{"all_valid", true, {40, 12, 3, 0, 4}, initial, {40, 12, 3, 0, 4}},
        // The menu offers five players; a stored five stays five.
        LoadCase{"five_players", true, {10, 3, 5, 1, 2}, initial, {10, 3, 5, 1, 2}},
        LoadCase{"six_players", true, {10, 3, 6, 1, 2}, initial, {10, 3, 1, 1, 2}},
        LoadCase{"no_players", true, {10, 3, 0, 1, 2}, initial, {10, 3, 1, 1, 2}},
        LoadCase{"negative_players", true, {10, 3, -2, 1, 2}, initial, {10, 3, 1, 1, 2}},
        LoadCase{"max_level_100", true, {100, 5, 2, 1, 2}, initial, {0, 0, 2, 1, 2}},
        LoadCase{"max_level_negative", true, {-1, 5, 2, 1, 2}, initial, {0, 0, 2, 1, 2}},
        LoadCase{"max_level_99", true, {99, 99, 2, 1, 2}, initial, {99, 99, 2, 1, 2}},
        LoadCase{"start_above_max", true, {10, 12, 2, 1, 2}, initial, {10, 0, 2, 1, 2}},
        LoadCase{"start_negative", true, {10, -3, 2, 1, 2}, initial, {10, 0, 2, 1, 2}},
        LoadCase{"difficulty_9", true, {10, 3, 2, 1, 9}, initial, {10, 3, 2, 1, 1}},
        LoadCase{"difficulty_negative", true, {10, 3, 2, 1, -1}, initial, {10, 3, 2, 1, 1}},
        LoadCase{"mode_2", true, {10, 3, 2, 2, 2}, initial, {10, 3, 2, 1, 2}},
        // Three fields only: the missing mode and difficulty take 1 and 2,
        // not whatever the game held before.
        LoadCase{"twelve_bytes", true, {20, 4, 2}, {0, 0, 1, 0, 4}, {20, 4, 2, 1, 2}},
        LoadCase{"empty_file", true, {}, {0, 0, 1, 0, 4}, {0, 0, 1, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that exists but cannot be opened: both lines on stdout, the
// perror line on stderr, and the settings stay as they were.
void expect_unreadable_file_reported()
{
    const Values before = {7, 3, 2, 0, 4};
    set_current(before);
    const auto [out, err] = run_capturing(load_settings);
    EXPECT_EQ(out, "could not open save file:.tumbix-levels\nusing default values\n");
    EXPECT_EQ(err.rfind("error: ", 0), 0u) << err;
    EXPECT_GT(err.size(), 8u);
    EXPECT_EQ(current(), before);
}

TEST_F(SettingsTest, LoadReportsFileWithoutReadPermission)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    write_bytes(encode({40, 12, 3, 0, 4}));
    ASSERT_EQ(chmod(".tumbix-levels", 0), 0);
    expect_unreadable_file_reported();
}

TEST_F(SettingsTest, LoadReportsFileThatCannotBeOpened)
{
    // A link to itself cannot be opened by anyone, root included.
    ASSERT_EQ(symlink(".tumbix-levels", ".tumbix-levels"), 0);
    expect_unreadable_file_reported();
}

// --- Saving --------------------------------------------------------------

TEST_F(SettingsTest, SaveWritesTwentyLittleEndianBytesAndLoadsBack)
{
    write_bytes(std::string(7, 'x'));  // an older, damaged file is replaced
    const Values saved = {41, 40, 5, 0, 3};
    set_current(saved);
    testing::internal::CaptureStdout();
    save_settings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saving rc files..\n");

    std::string bytes = read_file(".tumbix-levels");
    EXPECT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes, encode({41, 40, 5, 0, 3}));
    // Only the settings file is left behind, readable like any other file.
    EXPECT_EQ(directory_entries(), std::vector<std::string>{".tumbix-levels"});
    struct stat st;
    ASSERT_EQ(stat(".tumbix-levels", &st), 0);
    EXPECT_NE(st.st_mode & 0044, 0u);

    set_current(initial);
    load_settings();
    EXPECT_EQ(current(), saved);
}

TEST_F(SettingsTest, SaveWritesNegativeValuesAsTwosComplement)
{
    set_current({3, 1, 2, 1, -1});
    testing::internal::CaptureStdout();
    save_settings();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_file(".tumbix-levels").substr(16), std::string(4, '\xff'));
}

std::string file_before_rename;
std::string temp_before_rename;
int abandon_before_rename(const char* temp_path)
{
    file_before_rename = read_file(".tumbix-levels");
    temp_before_rename = read_file(temp_path);
    return 1;  // as if the game died right here
}

TEST_F(SettingsTest, SaveInterruptedBeforeRenameLeavesOldFileWhole)
{
    const std::string old_bytes = encode({30, 20, 2, 1, 2});
    write_bytes(old_bytes);
    set_current({31, 31, 2, 1, 2});
    safe_file_set_before_rename_hook(abandon_before_rename);
    const auto [out, err] = run_capturing(save_settings);

    // At the moment of the interruption the new data was complete in the
    // temporary file and the settings file was untouched.
    EXPECT_EQ(file_before_rename, old_bytes);
    EXPECT_EQ(temp_before_rename, encode({31, 31, 2, 1, 2}));
    // Afterwards: the old file whole, the temporary file gone.
    EXPECT_EQ(read_file(".tumbix-levels"), old_bytes);
    EXPECT_EQ(directory_entries(), std::vector<std::string>{".tumbix-levels"});
    EXPECT_EQ(out, save_skipped);
    EXPECT_EQ(err.rfind("error: ", 0), 0u);
}

TEST_F(SettingsTest, SaveIntoReadOnlyDirectoryReportsAndCarriesOn)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories";
    ASSERT_EQ(chmod(".", 0555), 0);
    const auto [out, err] = run_capturing(save_settings);
    chmod(".", 0700);
    EXPECT_EQ(out, save_skipped);
    EXPECT_EQ(err, "error: .tumbix-levels: Permission denied\n");
    EXPECT_TRUE(directory_entries().empty());
}

TEST_F(SettingsTest, SaveIntoVanishedDirectoryReportsAndCarriesOn)
{
    // Nobody can create a file in a directory that no longer exists.
    ASSERT_EQ(rmdir(dir.path().c_str()), 0);
    const auto [out, err] = run_capturing(save_settings);
    EXPECT_EQ(out, save_skipped);
    EXPECT_EQ(err, "error: .tumbix-levels: No such file or directory\n");
}

TEST_F(SettingsTest, DirectoryInPlaceOfTheFileIsSurvivedBothWays)
{
    ASSERT_EQ(mkdir(".tumbix-levels", 0755), 0);
    // It opens but reads nothing: every field falls back.
    set_current({0, 0, 1, 0, 4});
    load_settings();
    EXPECT_EQ(current(), initial);

    // The rename onto it fails: reported, and the temporary file is gone.
    const auto [out, err] = run_capturing(save_settings);
    EXPECT_EQ(out, save_skipped);
    EXPECT_EQ(err.rfind("error: ", 0), 0u);
    EXPECT_EQ(directory_entries(), std::vector<std::string>{".tumbix-levels"});
}

// A settings file the user keeps elsewhere behind a link: the save
// replaces the link's target, and the link stays a link.
TEST_F(SettingsTest, SaveThroughALinkKeepsTheLinkAndReplacesItsTarget)
{
    TempDir elsewhere(false);
    const std::string target = elsewhere.path() + "/levels";
    write_bytes(encode({1, 1, 1, 1, 1}));
    ASSERT_EQ(rename(".tumbix-levels", target.c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), ".tumbix-levels"), 0);
    set_current({12, 3, 2, 0, 4});
    testing::internal::CaptureStdout();
    save_settings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saving rc files..\n");
    struct stat st;
    ASSERT_EQ(lstat(".tumbix-levels", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(target), encode({12, 3, 2, 0, 4}));
    // Nothing left beside the link or beside the target.
    EXPECT_EQ(directory_entries(), std::vector<std::string>{".tumbix-levels"});
    std::vector<std::string> there;
    DIR* d = opendir(elsewhere.path().c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            there.push_back(e->d_name);
    closedir(d);
    EXPECT_EQ(there, std::vector<std::string>{"levels"});
}

// A file the user made read-only is not replaced behind their back.
TEST_F(SettingsTest, SaveSkipsAReadOnlyFileWithTheUsualMessage)
{
    const std::string old_bytes = encode({30, 20, 2, 1, 2});
    write_bytes(old_bytes);
    ASSERT_EQ(chmod(".tumbix-levels", 0444), 0);
    set_current({31, 31, 2, 1, 2});
    const auto [out, err] = run_capturing(save_settings);
    EXPECT_EQ(out, save_skipped);
    EXPECT_EQ(err, "error: .tumbix-levels: Permission denied\n");
    EXPECT_EQ(read_file(".tumbix-levels"), old_bytes);
    EXPECT_EQ(directory_entries(), std::vector<std::string>{".tumbix-levels"});
}

// Temporaries of saves killed before their rename, and look-alikes that
// are not theirs.
void plant(const char* name)
{
    FILE* f = fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    fputs("half a save", f);
    fclose(f);
}

std::vector<std::string> sorted_entries()
{
    std::vector<std::string> names = directory_entries();
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SettingsTest, StaleTemporariesAreRemovedAtTheNextLoadOrSave)
{
    for (void (*operation)() : {load_settings, save_settings}) {
        SCOPED_TRACE(operation == load_settings ? "load" : "save");
        write_bytes(encode({5, 5, 1, 1, 2}));
        plant(".tumbix-levels.tumbix-tmp-a1B2c3~");
        plant(".tumbix-levels.tumbix-tmp-ZZZZZZ~");
        // The player's own copies, however much they look like one of
        // ours: never touched.
        const std::vector<std::string> theirs = {
            ".tumbix-levels.saved1", ".tumbix-levels.a1B2c3", ".tumbix-levels.bak",
            ".tumbix-levels.tumbix-tmp-a1B2c~", ".tumbix-levels.tumbix-tmp-a1B2c3",
            "..tumbix-levels.tumbix-tmp-a1B2c3~", "other.tumbix-tmp-a1B2c3~"};
        for (const std::string& n : theirs)
            plant(n.c_str());
        // A save still running in another game holds its temporary.
        plant(".tumbix-levels.tumbix-tmp-Held00~");
        int held = open(".tumbix-levels.tumbix-tmp-Held00~", O_RDONLY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        run_capturing(operation);
        close(held);
        std::vector<std::string> want = theirs;
        want.push_back(".tumbix-levels");
        want.push_back(".tumbix-levels.tumbix-tmp-Held00~");
        std::sort(want.begin(), want.end());
        EXPECT_EQ(sorted_entries(), want);
        for (const std::string& n : directory_entries())
            unlink(n.c_str());
    }
}

// A link to something that is not a regular file: the save reports it and
// leaves it as it is, instead of renaming a file over it (as root, a link
// to /dev/null would have replaced the device).
TEST_F(SettingsTest, SaveNeverReplacesWhatIsNotARegularFile)
{
    struct Case {
        const char* name;
        const char* error;
        int (*make)(const char* path);
        mode_t kind;
    };
    const Case cases[] = {
        {"fifo", "error: .tumbix-levels: not a regular file\n", [](const char* p) { return mkfifo(p, 0600); },
         S_IFIFO},
        {"directory", "error: .tumbix-levels: Is a directory\n", [](const char* p) { return mkdir(p, 0700); },
         S_IFDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir elsewhere(false);
        const std::string target = elsewhere.path() + "/thing";
        ASSERT_EQ(c.make(target.c_str()), 0);
        ASSERT_EQ(symlink(target.c_str(), ".tumbix-levels"), 0);
        set_current({12, 3, 2, 0, 4});
        const auto [out, err] = run_capturing(save_settings);
        EXPECT_EQ(out, save_skipped);
        EXPECT_EQ(err, c.error);
        struct stat st;
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        ASSERT_EQ(lstat(".tumbix-levels", &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        DIR* d = opendir(elsewhere.path().c_str());
        ASSERT_NE(d, nullptr);
        int entries = 0;
        while (dirent* e = readdir(d))
            entries += strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0;
        closedir(d);
        EXPECT_EQ(entries, 1) << "something was left beside the target";
        unlink(".tumbix-levels");
    }
}

// A link whose text is longer than any fixed little buffer: the save must
// reach the real target, not a file at a cut-off path.
TEST_F(SettingsTest, SaveFollowsALinkOfAnyLength)
{
    std::string target = dir.path();
    const std::string part(200, 'd');
    for (int k = 0; k < 4; k++) {
        target += "/" + part;
        ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    }
    target += "/levels";
    ASSERT_GT(target.size(), 800u);
    ASSERT_EQ(symlink(target.c_str(), ".tumbix-levels"), 0);
    set_current({12, 3, 2, 0, 4});
    testing::internal::CaptureStdout();
    save_settings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saving rc files..\n");
    EXPECT_EQ(read_file(target), encode({12, 3, 2, 0, 4}));
    const std::string last_dir = target.substr(0, target.rfind('/'));
    DIR* d = opendir(last_dir.c_str());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> there;
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            there.push_back(e->d_name);
    closedir(d);
    EXPECT_EQ(there, std::vector<std::string>{"levels"});
    remove_tree(dir.path() + "/" + part);
}

// Two or three games in one game directory, each saving and clearing
// stale temporaries at the same time: every save must succeed (a clean-up
// once took another game's temporary between its creation and its lock).
TEST_F(SettingsTest, ConcurrentSavesAllSucceed)
{
    const int writers = 3, saves = 600;
    std::vector<pid_t> pids;
    for (int w = 0; w < writers; w++) {
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            for (int k = 0; k < saves; k++) {
                unsigned char data[20];
                memset(data, w + 1, sizeof data);
                remove_stale_temporaries(".tumbix-levels");
                failed += !write_file_atomically(".tumbix-levels", data, sizeof data);
            }
            _exit(failed > 250 ? 250 : failed);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed in one writer";
    }
    // One whole file of one writer, and nothing else.
    const std::string bytes = read_file(".tumbix-levels");
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes, std::string(20, bytes[0]));
    EXPECT_EQ(directory_entries(), std::vector<std::string>{".tumbix-levels"});
}

// A FIFO in the file's place blocked the load in open() for ever: now it
// is reported and the defaults stand. Run in a child so a hang is caught.
TEST_F(SettingsTest, FifoInPlaceOfTheFileIsReportedAndTheDefaultsStand)
{
    ASSERT_EQ(mkfifo(".tumbix-levels", 0644), 0);
    ChildResult r = run_in_child([] {
        set_current({3, 2, 4, 0, 0});
        load_settings();
        fflush(stdout);
        return current() == Values{3, 2, 4, 1, 2} ? 0 : 1;
    }, 10000, true);
    EXPECT_FALSE(r.timed_out) << "load_settings hung";
    EXPECT_EQ(r.status, 0) << "the fields that need stored bytes did not fall back";
    EXPECT_NE(r.output.find("could not open save file:.tumbix-levels\nusing default values\n"),
              std::string::npos) << r.output;
}

}  // namespace
