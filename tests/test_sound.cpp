// test_sound.cpp -- opening the mixer and loading the seven effects, the
// failure rows, the volume applied to every channel, and the eight
// channels running out.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/menu.h"
#include "frontend/title.h"
#include "platform/pad.h"
#include "sound/sound.h"
#include "support/child_run.h"
#include "support/game_env.h"
#include "support/temp_dir.h"
#include "world/world.h"
#include "platform/platform_seams.h"

namespace {

// The position in this table is the effect id: copy_effects(SOUND_COLIZE) leaves out whatever
// stands at that index, so the order must follow the ids.
const char* const file_names[SOUND_COUNT] = {"start.wav",    "end.wav",      "colize.wav",  "destroy1.wav",
                                             "destroy2.wav", "creator1.wav", "creator2.wav"};

// Runs in a scratch directory holding a sounds/ directory of its own:
// copies of the shipped effects, minus one if asked.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SDL's dummy driver plays without a sound card. The final 1 overwrites an existing value,
        // which also undoes the bogus driver name one of the tests leaves in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // These are globals shared by every test in the process, and the failure tests leave some
        // of them at 0.
        sound_ready = 1;
        sound_available = sound_on = 1;
        volume = 1.0f;
        ASSERT_FALSE(dir.path().empty());
        ASSERT_EQ(mkdir("sounds", 0755), 0);
    }
    // Runs even after a test that has already called sound_shutdown itself, so a second shutdown
    // must be harmless.
    void TearDown() override
    {
        sound_shutdown();
        SDL_Quit();
    }
    // The default of -1 matches no id, so everything is copied. A failed ASSERT here returns from
    // this helper only; the calling test carries on.
    void copy_effects(int missing = -1)
    {
        for (int id = 0; id < SOUND_COUNT; id++) {
            if (id == missing)
                continue;
            ASSERT_TRUE(copy_file(dir.origin() + "/sounds/" + file_names[id],
                                  std::string("sounds/") + file_names[id]))
                << file_names[id];
        }
    }
    // Returns everything sound_init prints, so comparing with the exact text also catches a
    // message printed twice, and an empty string means nothing was reported.
    static std::string init_output()
    {
        testing::internal::CaptureStdout();
        sound_init();
        return testing::internal::GetCapturedStdout();
    }
    TempDir dir;
};

TEST_F(SoundTest, EveryFilePresentOpensTheMixerAtVolumeOne)
{
    copy_effects();
    EXPECT_EQ(init_output(), "");
    EXPECT_EQ(sound_ready, 1);
    EXPECT_EQ(sound_available, 1);
    EXPECT_EQ(sound_on, 1);
    for (int id = 0; id < SOUND_COUNT; id++)
        EXPECT_TRUE(sound_loaded(id)) << file_names[id];

    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // Mix_QuerySpec returns how often the device has been opened, so 1 also rules out a second
    // open.
    ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
    EXPECT_EQ(frequency, 22050);
    EXPECT_EQ(format, AUDIO_S16LSB);
    EXPECT_EQ(channels, 2);
    // An argument of -1 only asks for the number of channels; likewise Mix_Volume(c, -1) reads a
    // volume without changing it.
    EXPECT_EQ(Mix_AllocateChannels(-1), 8);
    for (int c = 0; c < 8; c++)
        EXPECT_EQ(Mix_Volume(c, -1), 1) << "channel " << c;

    const int channel = play_sound(SOUND_START);
    EXPECT_GE(channel, 0);
    EXPECT_LT(channel, 8);

    sound_shutdown();
    for (int id = 0; id < SOUND_COUNT; id++)
        EXPECT_FALSE(sound_loaded(id));
}

class OneFileMissing : public SoundTest, public ::testing::WithParamInterface<int> {};

TEST_P(OneFileMissing, DisablesSoundOnceAndKeepsTheOthersLoaded)
{
    const int missing = GetParam();
    copy_effects(missing);
    EXPECT_EQ(init_output(), "Problem loading WAVs from sound/ dir. Sound disabled.\n");
    EXPECT_EQ(sound_ready, 0);
    EXPECT_EQ(sound_available, 0);
    EXPECT_EQ(sound_on, 0);
    for (int id = 0; id < SOUND_COUNT; id++) {
        // The other effects stay loaded, so for them the -1 from play_sound cannot be put down to
        // a missing chunk.
        EXPECT_EQ(sound_loaded(id), id != missing) << file_names[id];
        EXPECT_EQ(play_sound(id), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(EachFile, OneFileMissing, ::testing::Range(0, (int)SOUND_COUNT),
                         [](const auto& info) {
                             // Test names may not contain a dot, so the four characters of ".wav"
                             // are cut: "colize.wav" becomes "colize".
                             std::string n = file_names[info.param];
                             return n.substr(0, n.size() - 4);
                         });

TEST_F(SoundTest, UnreadableEffectCountsAsMissing)
{
    copy_effects(SOUND_COLIZE);
    // The file exists and opens but has no RIFF header, so the load fails at decoding instead of
    // at opening.
    FILE* f = fopen("sounds/colize.wav", "wb");
    ASSERT_NE(f, nullptr);
    fputs("not a wave", f);
    fclose(f);
    EXPECT_EQ(init_output(), "Problem loading WAVs from sound/ dir. Sound disabled.\n");
    EXPECT_EQ(sound_available, 0);
}

TEST_F(SoundTest, NoAudioDeviceRefusesEveryEffectButKeepsTheFlags)
{
    copy_effects();
    // Must come before sound_init, which opens the device. All effects are present, so only the
    // device can fail.
    setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
    EXPECT_EQ(init_output(), "Problem initializing SDL audio. Sound disabled.\n");
    EXPECT_EQ(sound_ready, 0);
    EXPECT_EQ(sound_available, 1);
    EXPECT_EQ(sound_on, 1);
    for (int id = 0; id < SOUND_COUNT; id++)
        EXPECT_EQ(play_sound(id), -1);
    set_volume();  // harmless without a mixer
}

TEST_F(SoundTest, VolumeIsTruncatedOntoEveryChannel)
{
    copy_effects();
    init_output();
    ASSERT_EQ(sound_ready, 1);
    // The fractions tell truncation from rounding: 127.9 must give 127, not 128. SDL_mixer's full
    // volume is 128.
    const std::pair<float, int> cases[] = {{127.9f, 127}, {0.25f, 0}, {128.0f, 128}, {64.5f, 64}, {10.75f, 10}};
    for (auto [v, applied] : cases) {
        volume = v;
        set_volume();
        for (int c = 0; c < 8; c++)
            EXPECT_EQ(Mix_Volume(c, -1), applied) << "volume " << v << " channel " << c;
    }
}

TEST_F(SoundTest, VolumeDownAtZeroStillReappliesIt)
{
    copy_effects();
    init_output();
    reset_test_world();
    menu_enter();
    // Without this, the channels could already be at 0 and the test would pass even if menu_input
    // never applied the volume.
    Mix_Volume(-1, 50);  // channels out of step with the setting
    volume = 0.0f;
    pad_force(17, 1);
    menu_input();
    EXPECT_FLOAT_EQ(volume, 0.0f);
    for (int c = 0; c < 8; c++)
        EXPECT_EQ(Mix_Volume(c, -1), 0);
}

TEST_F(SoundTest, NinthEffectFindsNoFreeChannel)
{
    copy_effects();
    // A long effect, so all eight channels are certainly still busy.
    ASSERT_TRUE(write_wav("sounds/creator2.wav", 5.0));
    init_output();
    ASSERT_EQ(sound_ready, 1);
    // Eight results within 0 to 7 and no repeats mean that each channel was taken exactly once.
    bool used[8] = {};
    for (int k = 0; k < 8; k++) {
        const int c = play_sound(SOUND_CREATOR2);
        ASSERT_GE(c, 0);
        ASSERT_LT(c, 8);
        EXPECT_FALSE(used[c]);
        used[c] = true;
    }
    EXPECT_EQ(play_sound(SOUND_CREATOR2), -1);
    // Still eight playing, so the refused ninth request did not cut off an effect already running.
    EXPECT_EQ(Mix_Playing(-1), 8);
}

TEST(SoundWithoutInit, PlayRefusesAChunkThatNeverLoaded)
{
    // sound_ready starts at 1 before any initialisation.
    sound_ready = 1;
    // Earlier tests may have raised this counter, so only the difference counts. The loop asks for
    // SOUND_START once, and the request is counted although it is refused.
    const int before = sound_play_requests[SOUND_START];
    for (int id = 0; id < SOUND_COUNT; id++)
        EXPECT_EQ(play_sound(id), -1);
    EXPECT_EQ(sound_play_requests[SOUND_START], before + 1);
}

}  // namespace

namespace {

// A valid 8-bit mono WAV of `frames` samples at `rate` Hz.
bool write_slow_wav(const std::string& path, uint32_t rate, uint32_t frames)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // WAV numbers are stored low byte first: 8000 is 0x1F40 and goes out as 40 1F 00 00.
    auto le = [f](uint32_t v, int bytes) {
        for (int k = 0; k < bytes; k++)
            fputc((int)((v >> (8 * k)) & 0xff), f);
    };
    fputs("RIFF", f);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. One sample is one byte, so 4000 frames give 4036.
    le(36 + frames, 4);
    fputs("WAVEfmt ", f);
    le(16, 4);
    le(1, 2);         // PCM
    le(1, 2);         // mono
    le(rate, 4);
    le(rate, 4);      // bytes per second
    le(1, 2);         // block align
    le(8, 2);         // bits per sample
    fputs("data", f);
    le(frames, 4);
    // Alternates 0x20 below and above 0x80, the silent midpoint of unsigned 8-bit samples.
    for (uint32_t n = 0; n < frames; n++)
        fputc(n & 1 ? 0xa0 : 0x60, f);
    return fclose(f) == 0;
}

struct BadEffect {
    const char* name;
    void (*make)(const std::string& path);
};

// Seven effects of 4000 samples at 1 Hz: converted to the mixer's rate
// each would be a buffer of about 350 MB.
void one_hertz(const std::string& path)
{
    // 4000 samples at 1 Hz last 4000 seconds; at 22050 Hz, two channels and two bytes each, that
    // is 352,800,000 bytes.
    ASSERT_TRUE(write_slow_wav(path, 1, 4000));
}

void fifo(const std::string& path)
{
    // Opening a FIFO for reading normally blocks until a writer opens it, and none ever does here.
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
}

class BadEffectFile : public SoundTest, public ::testing::WithParamInterface<BadEffect> {};

// Run in a child: the faults being caught hang the process or blow up its
// memory. The game must go on silently with the usual message.
TEST_P(BadEffectFile, CountsAsAFailedLoadWithoutHangingOrBlowingUp)
{
    for (int id = 0; id < SOUND_COUNT; id++)
        GetParam().make(std::string("sounds/") + file_names[id]);
    // A failed ASSERT inside make leaves only that function, so the test has to stop itself before
    // starting the child.
    if (HasFatalFailure())
        return;
    const long base_kb = child_base_peak_kb();
    ChildResult r = run_in_child([] {
        sound_init();
        // Pushes the buffered message out before the child ends, whichever way it exits.
        fflush(stdout);
        int loaded = 0;
        for (int id = 0; id < SOUND_COUNT; id++)
            loaded += sound_loaded(id);
        // The verdict travels back as the exit status, because an EXPECT failing in the child
        // would not be recorded in the parent.
        int status = (sound_ready == 0 && sound_available == 0 && sound_on == 0 && loaded == 0) ? 0 : 1;
        sound_shutdown();
        SDL_Quit();
        return status;
    }, 20000);
    EXPECT_FALSE(r.timed_out) << "sound_init hung";
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << "sound still on, or an effect loaded";
    EXPECT_EQ(r.output, "Problem loading WAVs from sound/ dir. Sound disabled.\n");
    // The allowance is 102,400 kB above an idle child; a single converted OneHertz effect, about
    // 344,500 kB, would already exceed it.
    EXPECT_LT(r.peak_kb, base_kb + 100 * 1024) << "a child that does nothing peaks at " << base_kb << " kB";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadEffectFile,
                         ::testing::Values(BadEffect{"OneHertz", one_hertz},
                                           BadEffect{"Fifo", fifo}),
                         [](const ::testing::TestParamInfo<BadEffect>& i) { return i.param.name; });

// An effect at an ordinary low rate still loads: only absurd lengths are refused.
TEST_F(SoundTest, ShortEffectAtALowRateStillLoads)
{
    copy_effects(SOUND_COLIZE);
    // Half a second of sound, which converts to only 44,100 bytes at the mixer's format.
    ASSERT_TRUE(write_slow_wav("sounds/colize.wav", 8000, 4000));
    EXPECT_EQ(init_output(), "");
    EXPECT_TRUE(sound_loaded(SOUND_COLIZE));
}

}  // namespace
