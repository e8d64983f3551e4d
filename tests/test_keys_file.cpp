// test_keys_file.cpp -- the key file: missing, damaged, written atomically,
// loaded at start, and the desktop default file steering two players apart.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "frontend/input.h"
#include "frontend/keys_file.h"
#include "frontend/prefs.h"
#include "frontend/safe_file.h"
#include "frontend/title.h"
#include "platform/buttons.h"
#include "sim/sim.h"
#include "support/temp_dir.h"
#include "world/world.h"
#include "frontend/frontend_seams.h"

namespace {

using Table = std::vector<int>;  // player_keys then player_alt_keys, 40 numbers

Table tables()
{
    Table t;
    for (int p = 0; p < 5; p++)
        for (int k = 0; k < 4; k++)
            t.push_back(player_keys[p][k]);
    for (int p = 0; p < 5; p++)
        for (int k = 0; k < 4; k++)
            t.push_back(player_alt_keys[p][k]);
    return t;
}

// Today's start-up table, written out by hand.
Table todays_table()
{
    Table t = {0, 4, 2, 6, 0, 4, 2, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    t.resize(40, -1);
    return t;
}

void scramble()
{
    for (int p = 0; p < 5; p++)
        for (int k = 0; k < 4; k++)
            player_keys[p][k] = player_alt_keys[p][k] = 300 + p;
}

std::vector<std::string> directory_entries()
{
    std::vector<std::string> v;
    DIR* d = opendir(".");
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            v.push_back(e->d_name);
    closedir(d);
    return v;
}

void write_text(const char* path, const std::string& text)
{
    FILE* f = fopen(path, "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

class KeysFileTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override
    {
        set_default_keys();
        title_notice_count = 0;
    }
    void TearDown() override { safe_file_set_before_rename_hook(nullptr); }
};

TEST_F(KeysFileTest, MissingFileLeavesTodaysTableSilently)
{
    EXPECT_EQ(tables(), todays_table());
    testing::internal::CaptureStdout();
    load_keys();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(tables(), todays_table());
}

TEST_F(KeysFileTest, BuildDirectoryHasTheDefaultFileButNoKeyFile)
{
    // The tests run there; a tumbix.keys would change every game they start.
    EXPECT_EQ(read_file(dir.origin() + "/tumbix.keys"), "");
    EXPECT_NE(read_file(dir.origin() + "/tumbix-default.keys"), "");
}

struct Damage {
    const char* name;
    std::string text;
    const char* why;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedKeysFile : public KeysFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedKeysFile, IsReportedAndTodaysTableStands)
{
    const Damage& d = GetParam();
    write_text("tumbix.keys", d.text);
    scramble();
    testing::internal::CaptureStdout();
    load_keys();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, std::string("damaged key file:tumbix.keys: ") + d.why + "\nusing default keys\n");
    EXPECT_EQ(tables(), todays_table());
    ASSERT_EQ(title_notice_count, 3) << "the title screen does not show it";
    EXPECT_STREQ(title_notice_lines[0], "TUMBIX.KEYS DAMAGED:");
    title_notice_count = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedKeysFile,
    ::testing::Values(
        Damage{"empty", "", "line 1: empty file; the first line must be \"tumbix keys 2\""},
        Damage{"no_version", "player 1 0 4 2 6\n", "line 1: the first line must be \"tumbix keys 2\" (or 1)"},
        Damage{"newer_version", "tumbix keys 3\nplayer 1 0 4 2 6\n",
               "line 1: the first line must be \"tumbix keys 2\" (or 1)"},
        // Version 1 knew no keys by position.
        Damage{"position_in_version_1", "tumbix keys 1\nplayer 2 585 599 598 600\n",
               "line 2: a button must be -1 to 559"},
        Damage{"button_816", "tumbix keys 2\nplayer 2 585 599 598 816\n", "line 2: a button must be -1 to 815"},
        Damage{"settings_bytes", std::string("\x05\0\0\0\x02\0\0\0", 8), "not a text file"},
        Damage{"unknown_word", "tumbix keys 1\nplayer 1 0 4 2 6\nplayr 2 0 4 2 6\n",
               "line 3: expected \"player\" or \"also\""},
        Damage{"player_six", "tumbix keys 1\nplayer 6 0 4 2 6\n", "line 2: the player must be 1 to 5"},
        Damage{"button_560", "tumbix keys 1\n# fine\nalso 2 400 404 402 560\n",
               "line 3: a button must be -1 to 559"},
        Damage{"button_word", "tumbix keys 1\nplayer 2 w s a d\n", "line 2: a button must be -1 to 559"},
        Damage{"three_buttons", "tumbix keys 1\nplayer 2 1 2 3\n",
               "line 2: expected a player (1 to 5) and four buttons"},
        Damage{"five_buttons", "tumbix keys 1\nplayer 2 1 2 3 4 5\n", "line 2: more than four buttons"},
        Damage{"long_line", "tumbix keys 1\n" + std::string(300, ' ') + "\n", "line 2: line too long"},
        Damage{"too_long", "tumbix keys 1\n" + std::string(9000, '\n'), "longer than 8192 bytes"}),
    [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

TEST_F(KeysFileTest, ASoundFileSetsItsRowsAndLeavesTheOthers)
{
    write_text("tumbix.keys",
               "tumbix keys 1   \r\n"
               "# a comment\n\n"
               "player 2 138 134 116 119  # W S A D\r\n"
               "\talso 2 400 -1 402 406\n"
               "player 5 520 524 522 526");
    testing::internal::CaptureStdout();
    load_keys();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Table want = todays_table();
    const int two[4] = {138, 134, 116, 119}, five[4] = {520, 524, 522, 526}, two_also[4] = {400, -1, 402, 406};
    for (int k = 0; k < 4; k++) {
        want[4 + k] = two[k];
        want[16 + k] = five[k];
        want[24 + k] = two_also[k];
    }
    EXPECT_EQ(tables(), want);
}

TEST_F(KeysFileTest, WrittenTablesReadBackTheSame)
{
    scramble();
    player_keys[0][0] = -1;
    player_keys[1][0] = KEY_BUTTON_BASE + 'w';
    player_alt_keys[3][0] = player_alt_keys[3][1] = player_alt_keys[3][2] = player_alt_keys[3][3] = -1;
    const Table written = tables();
    testing::internal::CaptureStdout();
    ASSERT_EQ(save_keys(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::string text = read_file("tumbix.keys");
    EXPECT_EQ(text.rfind("tumbix keys 2\n", 0), 0u) << text;
    EXPECT_NE(text.find("player 2 138 301 301 301  # W | "), std::string::npos) << text;
    EXPECT_EQ(text.find("also 4"), std::string::npos) << "a row of no buttons is left out";
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"tumbix.keys"});

    set_default_keys();
    load_keys();
    Table want = written;
    for (int k = 0; k < 4; k++)
        want[20 + 3 * 4 + k] = -1;
    EXPECT_EQ(tables(), want);
}

std::string file_at_rename, temp_at_rename;
int look_before_rename(const char* temp_path)
{
    file_at_rename = read_file("tumbix.keys");
    temp_at_rename = read_file(temp_path);
    return 0;
}
int abandon_before_rename(const char* temp_path)
{
    look_before_rename(temp_path);
    return 1;
}

TEST_F(KeysFileTest, SavedAtomicallyThroughATemporaryBeside)
{
    write_text("tumbix.keys", "tumbix keys 1\nplayer 1 0 4 2 6\n");
    player_keys[0][0] = 77;
    safe_file_set_before_rename_hook(look_before_rename);
    testing::internal::CaptureStdout();
    ASSERT_EQ(save_keys(), 1);
    testing::internal::GetCapturedStdout();
    // Until the rename the old file is whole, and the new text complete.
    EXPECT_EQ(file_at_rename, "tumbix keys 1\nplayer 1 0 4 2 6\n");
    EXPECT_EQ(temp_at_rename, read_file("tumbix.keys"));
    EXPECT_NE(temp_at_rename.find("player 1 77 4 2 6"), std::string::npos);

    // A write that fails before the rename leaves the old file and no
    // temporary, and says so.
    player_keys[0][0] = 78;
    safe_file_set_before_rename_hook(abandon_before_rename);
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_keys(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "could not write key file:tumbix.keys\nthe new keys last until the game ends\n");
    EXPECT_NE(temp_at_rename.find("player 1 78 4 2 6"), std::string::npos);
    EXPECT_NE(read_file("tumbix.keys").find("player 1 77 4 2 6"), std::string::npos);
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"tumbix.keys"});
    EXPECT_EQ(player_keys[0][0], 78) << "the new keys still hold for this run";
}

// The same care as the settings file: a FIFO in the file's place neither
// blocks the load nor is read as keys, and a killed save's temporary is
// cleared away at the next load.
TEST_F(KeysFileTest, FifoIsRefusedAndStaleTemporariesGo)
{
    ASSERT_EQ(mkfifo("tumbix.keys", 0600), 0);
    write_text(".tumbix.keys.tumbix-tmp-Ab12Cd~", "tumbix keys 1\n");
    scramble();
    testing::internal::CaptureStdout();
    load_keys();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("could not read key file:tumbix.keys", 0), 0u) << out;
    EXPECT_EQ(tables(), todays_table());
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"tumbix.keys"});
}

TEST_F(KeysFileTest, DefaultDesktopFileGivesEachPlayerTheirOwnCluster)
{
    std::string text = read_file(dir.origin() + "/tumbix-default.keys");
    ASSERT_NE(text, "");
    char error[160] = "";
    ASSERT_EQ(parse_keys_text(text.c_str(), error, sizeof error), 1) << error;
    // By place: the X key codes of a US keyboard's W S A D, G B V N, K , M .
    auto key = [](int code) { return position_button(code); };
    auto pad = [](int j, int d) { return joy_direction_button(j, d); };
    const Table want = {
        0, 4, 2, 6,                                  // arrows and the first gamepad
        key(25), key(39), key(38), key(40),          //
        key(42), key(56), key(55), key(57),          //
        key(45), key(59), key(58), key(60),          //
        pad(4, 0), pad(4, 4), pad(4, 2), pad(4, 6),  // fifth gamepad
        -1, -1, -1, -1,                              //
        pad(1, 0), pad(1, 4), pad(1, 2), pad(1, 6),  // second gamepad
        pad(2, 0), pad(2, 4), pad(2, 2), pad(2, 6),  //
        pad(3, 0), pad(3, 4), pad(3, 2), pad(3, 6),  //
        -1, -1, -1, -1,
    };
    EXPECT_EQ(tables(), want);
    // The game's own copy, for a desktop whose file is damaged, is the same.
    set_desktop_default_keys();
    EXPECT_EQ(tables(), want);
    // No two players share a button.
    Table all = tables();
    for (size_t a = 0; a < all.size(); a++)
        for (size_t b = a + 1; b < all.size(); b++)
            if (all[a] >= 0) {
                EXPECT_NE(all[a], all[b]) << "entries " << a << " and " << b;
            }
}

// On the desktop a damaged file gives the desktop's keys, not the start-up
// table where players 1 and 2 share the arrows; the next CHANGE KEYS keeps
// the player's hand-edited text beside the new file (never losing an older
// backup), and a file that could not be read is not written over at all.
TEST_F(KeysFileTest, ADamagedDesktopFileGivesTheDesktopKeysAndIsKeptBeforeItIsReplaced)
{
    prefs_desktop = 1;
    const std::string damaged = "tumbix keys 1\n# my own\nplayer 2 w s a d\nalso 3 440 444 442 446\n";
    write_text("tumbix.keys", damaged);
    write_text("tumbix.keys.damaged", "an older backup\n");
    testing::internal::CaptureStdout();
    load_keys();
    Table desktop = tables();
    set_desktop_default_keys();
    EXPECT_EQ(desktop, tables()) << "not the desktop's keys";
    EXPECT_EQ(title_notice_count, 3);
    EXPECT_STREQ(title_notice_lines[2], "THE DESKTOP'S DEFAULT KEYS IN USE");
    player_keys[1][0] = position_button(24);  // CHANGE KEYS gave player 2 the Q place
    ASSERT_EQ(save_keys(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("the damaged key file:tumbix.keys is kept as tumbix.keys.damaged2"), std::string::npos)
        << out;
    EXPECT_EQ(read_file("tumbix.keys.damaged"), "an older backup\n");
    EXPECT_EQ(read_file("tumbix.keys.damaged2"), damaged);
    EXPECT_EQ(read_file("tumbix.keys").rfind("tumbix keys 2\nplayer", 0), std::string::npos);
    EXPECT_NE(read_file("tumbix.keys").find("player 2 584 "), std::string::npos) << read_file("tumbix.keys");
    // Once replaced, the file is sound: the next save keeps nothing more.
    testing::internal::CaptureStdout();
    ASSERT_EQ(save_keys(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_file("tumbix.keys.damaged3"), "");

    // Not even readable (a directory in its place): left as it is.
    remove("tumbix.keys");
    ASSERT_EQ(mkdir("tumbix.keys", 0700), 0);
    testing::internal::CaptureStdout();
    load_keys();
    EXPECT_EQ(save_keys(), 0);
    const std::string refused = testing::internal::GetCapturedStdout();
    EXPECT_NE(refused.find("it is not written over"), std::string::npos) << refused;
    struct stat st;
    ASSERT_EQ(stat("tumbix.keys", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    rmdir("tumbix.keys");
    prefs_desktop = 0;
    title_notice_count = 0;
}

// A damaged file that cannot be kept (every backup name taken), or one
// that could not be read: not written over, said on the screen and on
// standard error naming the file.
TEST_F(KeysFileTest, AKeyFileThatCannotBeKeptOrReadIsNamedOnStandardError)
{
    struct Case {
        const char* name;
        void (*make)();
        const char* err;
        const char* notice;
    };
    const Case cases[] = {
        {"every_backup_taken",
         [] {
             write_text("tumbix.keys", "tumbix keys 2\nplayer 9 1 2 3 4\n");
             write_text("tumbix.keys.damaged", "older\n");
             for (int k = 2; k <= 9; k++)
                 write_text(("tumbix.keys.damaged" + std::to_string(k)).c_str(), "older\n");
         },
         "error: tumbix.keys: cannot keep it beside as a backup: File exists\n", "DAMAGED TUMBIX.KEYS COULD NOT BE KEPT:"},
        {"unreadable", [] { mkdir("tumbix.keys", 0700); },
         "error: tumbix.keys: could not be read at start; the new keys are not saved\n",
         "TUMBIX.KEYS COULD NOT BE READ:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(dir.entered());
        c.make();
        testing::internal::CaptureStdout();
        load_keys();
        title_notice_count = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(save_keys(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        testing::internal::GetCapturedStdout();
        ASSERT_GE(title_notice_count, 1);
        EXPECT_STREQ(title_notice_lines[0], c.notice);
        title_notice_count = 0;
    }
}

// The simulator's run enters the menu as the game does: the key file of
// its working directory is read then. With the desktop default file,
// player 2 holding D moves right and player 1 stays where he is.
TEST(KeysFileInGame, DefaultFileLoadedAtStartAndTwoPlayersSteerApart)
{
    std::string text = read_file("tumbix-default.keys");
    ASSERT_NE(text, "");
    char error[160] = "";
    ASSERT_EQ(sim_parse_script("1000000 600\n", error, sizeof error), 1) << error;  // D's place held
    SimOptions opt;
    opt.seed = 5;
    opt.script = "inline";
    opt.keys_text = text.c_str();
    sim_up(opt);
    EXPECT_EQ(player_keys[1][3], position_button(40));
    EXPECT_EQ(player_alt_keys[1][3], joy_direction_button(1, BUTTON_RIGHT));

    sim_start_game(MODE_COOPERATIVE, 2, DIFFICULTY_MEDIUM, 0);
    ASSERT_EQ(world.game_state, STATE_PLAYING);
    const float x1 = world.objects[0].x, y1 = world.objects[0].y, x2 = world.objects[1].x, y2 = world.objects[1].y;
    SimStatus st;
    ASSERT_TRUE(sim_run(25, 1, 0, nullptr, &st)) << st.why;
    EXPECT_EQ(world.controls[1].buttons, 6);  // right
    EXPECT_EQ(world.controls[0].buttons, 0);
    EXPECT_GT(world.objects[1].x - x2, 20.0f);
    EXPECT_NEAR(world.objects[1].y, y2, 5.0f);
    EXPECT_NEAR(world.objects[0].x, x1, 5.0f);
    EXPECT_NEAR(world.objects[0].y, y1, 5.0f);
    sim_down();
}

}  // namespace
