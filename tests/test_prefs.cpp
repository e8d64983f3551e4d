// test_prefs.cpp -- the desktop's preferences file: its text, the game
// directory it marks, damage, and the saves a change of volume makes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <string>
#include <vector>

#include "frontend/keys_file.h"
#include "frontend/prefs.h"
#include "frontend/settings.h"
#include "frontend/title.h"
#include "platform/buttons.h"
#include "platform/net_find.h"
#include "platform/pad.h"
#include "platform/platform_seams.h"
#include "sound/sound.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

void reset_prefs_state()
{
    // Preferences, notice and volume are globals shared by the tests. Calling this again before
    // load_prefs also stands for a restart: what is found afterwards can only have come from the
    // file. The volume of 1 differs from the default 64, so a missing prefs_apply would show.
    prefs_desktop = 0;
    prefs = desktop_default_prefs;
    title_notice_count = 0;
    title_notice_ticks_left = 0;
    volume = 1.0f;
    pad_release_all();
}

void write_text(const char* name, const std::string& text)
{
    // The name is relative, so a test must have entered its TempDir first. Mode "w" empties an
    // existing file, so a second call replaces the text and does not add to it.
    FILE* f = fopen(name, "w");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
}

TEST(PrefsText, ReadsEveryFieldAndRefusesDamage)
{
    struct Case {
        const char* name;
        const char* text;
        int ok;
        Prefs want;         // when ok (from the desktop defaults)
        const char* error;  // when not
    };
    // Lines count from 1 in the errors. The limits are tried just outside: volume 129 against 128,
    // and a name of 16 letters against 15. A nan is false in every comparison, so a check that
    // only asked whether the value is below 0 or above 128 would let it in.
    const Case cases[] = {
        {"all", "tumbix prefs 1\nvolume 7.75\nfullscreen 1\nintro-seen 1\n", 1, {7.75f, 1, 1, "", ""}, ""},
        {"version_only", "tumbix prefs 1\n", 1, {64.0f, 0, 0, "", ""}, ""},
        {"comments_blanks_crlf", "tumbix prefs 1\r\n# hi\n\n  volume 128 # max\r\n", 1, {128.0f, 0, 0, "", ""}, ""},
        {"no_version", "volume 3\n", 0, {}, "line 1: the first line must be \"tumbix prefs 1\""},
        {"empty", "", 0, {}, "line 1: empty file; the first line must be \"tumbix prefs 1\""},
        {"loud", "tumbix prefs 1\nvolume 129\n", 0, {}, "line 2: the volume must be 0 to 128"},
        {"negative", "tumbix prefs 1\nvolume -1\n", 0, {}, "line 2: the volume must be 0 to 128"},
        {"word", "tumbix prefs 1\nvolume loud\n", 0, {}, "line 2: the volume must be 0 to 128"},
        {"nan", "tumbix prefs 1\nvolume nan\n", 0, {}, "line 2: the volume must be 0 to 128"},
        {"fullscreen_2", "tumbix prefs 1\nfullscreen 2\n", 0, {}, "line 2: expected 0 or 1"},
        {"unknown", "tumbix prefs 1\nbrightness 3\n", 0, {}, "line 2: expected volume, fullscreen, intro-seen, name or join"},
        {"name_and_join", "tumbix prefs 1\nname Kim-2\njoin gamebox.lan:25726\n", 1, {64.0f, 0, 0, "Kim-2", "gamebox.lan:25726"}, ""},
        {"name_too_long", "tumbix prefs 1\nname abcdefghijklmnop\n", 0, {}, "line 2: a name is 1 to 15 letters, digits, '-', '_' or '.'"},
        {"name_mark", "tumbix prefs 1\nname a/b\n", 0, {}, "line 2: a name is 1 to 15 letters, digits, '-', '_' or '.'"},
        {"join_mark", "tumbix prefs 1\njoin 1.2.3.4;rm\n", 0, {}, "line 2: an address is 1 to 32 letters, digits, '-', '_', '.' or ':'"},
        {"join_empty", "tumbix prefs 1\njoin\n", 0, {}, "line 2: expected a name and one value"},
        {"two_values", "tumbix prefs 1\nvolume 3 4\n", 0, {}, "line 2: expected a name and one value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fields the text does not name keep what they had, so "version_only" ends with the
        // default volume of 64.
        Prefs p = desktop_default_prefs;
        char error[128] = "";
        ASSERT_EQ(parse_prefs_text(c.text, &p, error, sizeof error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(p.volume, c.want.volume);
            EXPECT_EQ(p.fullscreen, c.want.fullscreen);
            EXPECT_EQ(p.intro_seen, c.want.intro_seen);
            EXPECT_STREQ(p.name, c.want.name);
            EXPECT_STREQ(p.last_join, c.want.last_join);
        } else {
            EXPECT_STREQ(error, c.error);
            EXPECT_EQ(p.volume, 64.0f) << "a damaged text changed the preferences";
        }
    }
}

TEST(PrefsText, WhatIsWrittenReadsBackTheSame)
{
    // The third row has the longest values allowed, a name of 15 characters and an address of 32.
    // The volumes are all exact in binary, so they can be compared with == after the trip through
    // text.
    const Prefs cases[] = {{0.25f, 0, 1, "", ""},
                           {64.0f, 1, 0, "", ""},
                           {128.0f, 1, 1, "abcdefghijklmno", "abcdefghijklmnopqrstuvwxyz012345"},
                           {9.5f, 0, 0, "", "10.0.0.2:25725"}};
    for (const Prefs& want : cases) {
        char text[256];
        ASSERT_GT(format_prefs_text(want, text, sizeof text), 0);
        // The volume starts at 1, which no case has, so one that was never read back would be
        // noticed.
        Prefs got = {1.0f, 0, 0, "", ""};
        char error[128] = "";
        ASSERT_EQ(parse_prefs_text(text, &got, error, sizeof error), 1) << error << "\n" << text;
        EXPECT_STREQ(got.name, want.name);
        EXPECT_STREQ(got.last_join, want.last_join);
        // Unset, they are not written: such a file is what older games read.
        EXPECT_EQ(strstr(text, "name ") != nullptr, want.name[0] != 0);
        EXPECT_EQ(strstr(text, "join ") != nullptr, want.last_join[0] != 0);
        EXPECT_EQ(got.volume, want.volume);
        EXPECT_EQ(got.fullscreen, want.fullscreen);
        EXPECT_EQ(got.intro_seen, want.intro_seen);
    }
}

// Without the file the game is the handheld's: nothing changes, the intro
// always plays, nothing is ever written.
TEST(PrefsFile, NoFileIsNotTheDesktopAndWritesNothing)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    reset_prefs_state();
    load_prefs();
    EXPECT_EQ(prefs_desktop, 0);
    // With no file this must leave the volume at the 1 set by the reset; applying the defaults
    // would make it 64.
    prefs_apply();
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(prefs_want_intro(0), 1);
    prefs_intro_seen();
    volume = 30.0f;
    prefs_note_changes();
    EXPECT_EQ(save_prefs(), 0);
    EXPECT_EQ(read_file(prefs_file_name), "");
    // Having no file is not a failed save, so the player must see no notice.
    EXPECT_EQ(title_notice_count, 0);
}

TEST(PrefsFile, TheLaunchersFirstFileStartsAt64AndTheIntroIsSeenOnce)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    reset_prefs_state();
    // The version line alone is enough to mark the directory as the desktop's; everything else
    // comes from the defaults.
    write_text(prefs_file_name, "tumbix prefs 1\n");
    load_prefs();
    EXPECT_EQ(prefs_desktop, 1);
    prefs_apply();
    EXPECT_EQ(volume, 64.0f);

    testing::internal::CaptureStdout();
    EXPECT_EQ(prefs_want_intro(0), 1);
    prefs_intro_seen();
    EXPECT_EQ(prefs_want_intro(0), 0);
    // An argument of 1 asks for the intro outright and wins over its having been seen.
    EXPECT_EQ(prefs_want_intro(1), 1) << "--intro";
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("--intro"), std::string::npos) << out;

    // Forgets what is in memory, so the intro_seen read next proves that prefs_intro_seen wrote
    // the file.
    reset_prefs_state();
    load_prefs();
    EXPECT_EQ(prefs.intro_seen, 1) << read_file(prefs_file_name);
    EXPECT_EQ(prefs_want_intro(0), 0);
}

// The volume moves a step a tick while its button is held: one save when
// it is let go, none while it is held, none when nothing changed.
TEST(PrefsFile, AVolumeChangeIsSavedOnceItsButtonIsLetGo)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    reset_prefs_state();
    write_text(prefs_file_name, "tumbix prefs 1\nvolume 20\n");
    load_prefs();
    prefs_apply();
    const std::string before = read_file(prefs_file_name);

    // No pad_update runs in this test: the force alone has to make prefs_note_changes see the
    // button as held.
    pad_force(BUTTON_VOLUME_DOWN, 1);
    volume = 7.75f;
    prefs_note_changes();
    EXPECT_EQ(read_file(prefs_file_name), before) << "saved while the button was held";
    pad_force(BUTTON_VOLUME_DOWN, 0);
    // The volume has not moved since the last call, so the change put off then must still be
    // noticed now. A check against the previous call's volume alone would lose it.
    prefs_note_changes();
    // The line breaks on both sides make this match the whole line, not the start of a longer
    // number.
    EXPECT_NE(read_file(prefs_file_name).find("\nvolume 7.75\n"), std::string::npos) << read_file(prefs_file_name);

    reset_prefs_state();
    load_prefs();
    prefs_apply();
    EXPECT_EQ(volume, 7.75f);
}

TEST(PrefsFile, ADamagedFileIsReportedOnTheTitleAndTheDefaultsStand)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    reset_prefs_state();
    write_text(prefs_file_name, "tumbix prefs 1\nvolume 300\nfullscreen 1\n");
    testing::internal::CaptureStdout();
    load_prefs();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("damaged preferences file:tumbix.prefs: line 2: the volume must be 0 to 128"),
              std::string::npos)
        << out;
    // A damaged file still marks the directory as the desktop's; only its values are refused.
    EXPECT_EQ(prefs_desktop, 1);
    EXPECT_EQ(prefs.volume, 64.0f);
    EXPECT_EQ(prefs.fullscreen, 0) << "a line after the damage was taken";
    // Stops the test before it reads notice lines that were never filled. The notice has the file
    // on its first line and the reason on the second, in capitals.
    ASSERT_GE(title_notice_count, 2);
    EXPECT_STREQ(title_notice_lines[0], "TUMBIX.PREFS DAMAGED:");
    EXPECT_STREQ(title_notice_lines[1], "LINE 2: THE VOLUME MUST BE 0 TO 128");
    EXPECT_EQ(title_notice_ticks_left, TITLE_NOTICE_TICKS);
}

// The address joined is kept for the next JOIN; the name set by hand
// names the machine, else the system's host name does.
TEST(PrefsFile, TheLastAddressJoinedIsKeptAndTheNameSetNamesTheMachine)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    reset_prefs_state();
    write_text(prefs_file_name, "tumbix prefs 1\nvolume 20\n");
    load_prefs();
    char host[NET_NAME_TEXT];
    net_machine_name(host, sizeof host);
    char name[PREFS_NAME_TEXT];
    prefs_machine_name(name, sizeof name);
    // The expected name comes from the same call the game has for the host, so the test holds on
    // any machine. A host without a name becomes TUMBIX.
    EXPECT_STREQ(name, host[0] ? host : "TUMBIX");

    prefs_remember_join("192.168.1.20:25726");
    // Written out, this would be "join bad address", two values on a line, and the next load would
    // refuse the whole file. The address before it must stay.
    prefs_remember_join("bad address");  // not a word: kept out
    EXPECT_NE(read_file(prefs_file_name).find("\njoin 192.168.1.20:25726\n"), std::string::npos)
        << read_file(prefs_file_name);
    // The file is read before write_text empties it, because arguments are evaluated before the
    // call. The join line saved above is therefore kept and the name follows it.
    write_text(prefs_file_name, read_file(prefs_file_name) + "name Kim\n");
    reset_prefs_state();
    load_prefs();
    EXPECT_STREQ(prefs.last_join, "192.168.1.20:25726");
    // Remembering an address rewrites the file, and the volume already there has to survive that.
    EXPECT_EQ(prefs.volume, 20.0f);
    prefs_machine_name(name, sizeof name);
    EXPECT_STREQ(name, "Kim");
}

// A save that fails is told where the player looks: on the menu's notice,
// as a damaged file is, and on standard error naming the file (it was
// "error: Permission denied", or the standard output alone).
TEST(FileSaves, AFailedSaveIsShownOnScreenAndNamedOnStandardError)
{
    struct Saver {
        const char* file;
        const char* notice;  // its first line
        void (*save)();
    };
    // The first saver sets prefs_desktop because save_prefs writes nothing without it. The lambdas
    // capture nothing, so they convert to plain function pointers, and they drop the results of
    // save_prefs and save_keys.
    const Saver savers[] = {
        {prefs_file_name, "TUMBIX.PREFS NOT SAVED:", [] {
             prefs_desktop = 1;
             save_prefs();
         }},
        {keys_file_name, "TUMBIX.KEYS NOT SAVED:", [] { save_keys(); }},
        {".tumbix-levels", ".TUMBIX-LEVELS NOT SAVED:", save_settings},
    };
    struct Block {
        const char* name;
        int (*make)(const char* path);
        const char* reason;
    };
    // Something that is not a regular file stops a save even for root, whom permission bits would
    // not stop. Opening a fifo for writing waits until somebody reads it, so a saver that simply
    // opened it would hang here.
    const Block blocks[] = {
        {"directory", [](const char* p) { return mkdir(p, 0700); }, "Is a directory"},
        {"fifo", [](const char* p) { return mkfifo(p, 0600); }, "not a regular file"},
    };
    for (const Saver& v : savers)
        for (const Block& b : blocks) {
            SCOPED_TRACE(std::string(v.file) + " " + b.name);
            // A new directory for each pair, as a directory or fifo left from the last one would
            // be in the way of the next.
            TempDir dir;
            ASSERT_TRUE(dir.entered());
            reset_prefs_state();
            // Must come before the block is made, so that loading does not meet a directory or
            // fifo under the key file's name.
            load_keys();  // no key file: the start-up table, saved as new
            ASSERT_EQ(b.make(v.file), 0);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            v.save();
            const std::string err = testing::internal::GetCapturedStderr();
            // The text is not needed, but the capture has to be ended: googletest allows one
            // standard output capture at a time, and the next round starts another.
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(err, std::string("error: ") + v.file + ": " + b.reason + "\n");
            ASSERT_GE(title_notice_count, 2);
            EXPECT_STREQ(title_notice_lines[0], v.notice);
            std::string reason = b.reason;
            // toupper is undefined for negative values other than EOF, and a plain char may be
            // negative, so it goes through unsigned char.
            for (char& c : reason)
                c = (char)toupper((unsigned char)c);
            EXPECT_EQ(title_notice_lines[1], reason);
            EXPECT_EQ(title_notice_ticks_left, TITLE_NOTICE_TICKS);
            prefs_desktop = 0;
        }
}

// A program of ours run in dir to its end, its output thrown away; its
// exit status, or -1 when it did not end within timeout_ms.
int run_in(const std::string& dir, const std::string& program, const std::vector<const char*>& args,
           int timeout_ms)
{
    // The child is a copy of the test program. It must leave by _exit on every path: returning
    // would run the remaining tests a second time, and exit would flush output buffered by the
    // parent.
    pid_t pid = fork();
    if (pid == 0) {
        // 126 means the directory could not be entered and 127 that the program did not start, so
        // neither can pass for the 0 of a good run.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        exec_own_program(own_program(program), args);
        _exit(127);
    }
    int status = 0;
    // A program ended by a signal has no exit status and gives -1 as well.
    if (!wait_or_kill(pid, &status, timeout_ms) || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A replayed demo that holds volume up raises the sound while it plays,
// but the volume it leaves is the demo's, not the player's: it left
// "volume 128" in the file where the player had 10.
TEST(PrefsFile, AReplayWritesNoPreferences)
{
    TempDir dir;
    ASSERT_TRUE(dir.link_from_origin("font"));
    ASSERT_TRUE(dir.link_from_origin("sounds"));
    const std::string demo = dir.path() + "/loud.demo", script = dir.path() + "/loud.script";
    {
        FILE* f = fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Five ticks with nothing held, 60 with volume up, then ten with nothing: 75 in all, the
        // number passed as --ticks. The last ten matter, because a changed volume is saved only
        // once its button is let go.
        fprintf(f, "5 -\n60 %d\n10 -\n", BUTTON_VOLUME_UP);
        fclose(f);
    }
    ASSERT_EQ(run_in(dir.path(), "tumbix-sim", {"--script", script.c_str(), "--ticks", "75", "--record-demo",
                                                demo.c_str()},
                     30000),
              0);
    const std::string prefs_path = dir.path() + "/" + prefs_file_name;
    // Volume 10 leaves plenty of room for the demo to raise it. With intro-seen already 1, the
    // intro has no reason to change the file either.
    const std::string before = "tumbix prefs 1\nvolume 10\nintro-seen 1\n";
    {
        FILE* f = fopen(prefs_path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(before.c_str(), f);
        fclose(f);
    }
    // The exit status has to be checked: a game that failed to start would also leave the file as
    // it was.
    EXPECT_EQ(run_in(dir.path(), "tumbix", {"--playdemo", demo.c_str()}, 30000), 0);
    // Compares the whole text, so a rewrite that kept the volume but changed anything else would
    // fail too.
    EXPECT_EQ(read_file(prefs_path), before);
}

}  // namespace
