// make_sounds.cpp -- synthesizes the game's seven sound effects.
//
//   make-sounds OUTDIR
//
// writes start, end, colize, destroy1, destroy2, creator1 and creator2 .wav
// into OUTDIR: 22050 Hz, signed 16-bit little-endian, stereo, the format
// the mixer is opened with, so nothing is converted at load time.
//
// Every effect is built from a few plain voices (tones with a soft odd
// harmonic, sweeps, filtered noise) under short attack and release ramps,
// so no effect starts or stops with a click. Noise comes from a small
// xorshift generator with a fixed seed per effect: running the tool again
// gives byte-identical files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "little_endian.h"

static const int rate = 22050;
static const int channels = 2;
static const double two_pi = 6.283185307179586;

// One effect under construction: a mono signal in -1..1, duplicated into
// both channels when written.
struct Effect {
    std::vector<double> left;
    std::vector<double> right;
};

static int samples_for(double seconds)
{
    return (int)(seconds * rate + 0.5);
}

struct Noise {
    uint32_t state;
    double next()  // uniform in -1..1
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double)state / 2147483648.0 - 1.0;
    }
};

// Linear ramps up over `attack` seconds and down over the last `release`
// seconds of a voice `length` seconds long.
static double ramp(double t, double length, double attack, double release)
{
    double g = 1.0;
    if (t < attack)
        g = t / attack;
    if (length - t < release)
        g = std::fmin(g, (length - t) / release);
    return g < 0 ? 0 : g;
}

static void mix(Effect* e, int at, int i, double l, double r)
{
    size_t n = (size_t)(at + i + 1);
    if (e->left.size() < n) {
        e->left.resize(n, 0.0);
        e->right.resize(n, 0.0);
    }
    e->left[at + i] += l;
    e->right[at + i] += r;
}

// A note with a hollow, slightly square timbre (fundamental plus a third of
// its third harmonic; that mix never crosses zero more often than the
// fundamental), decaying gently over its length.
static void note(Effect* e, double start, double length, double freq, double amp, double bend = 0)
{
    int at = samples_for(start);
    int n = samples_for(length);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = (double)i / rate;
        double f = freq * (1.0 + bend * t / length);
        phase += two_pi * f / rate;
        double v = std::sin(phase) + 0.3 * std::sin(3 * phase);
        v *= amp * ramp(t, length, 0.004, 0.02) * std::exp(-1.5 * t / length);
        mix(e, at, i, v, v);
    }
}

// A sine sweeping exponentially from f0 to f1, with an optional tremolo.
static void sweep(Effect* e, double start, double length, double f0, double f1, double amp,
                  double tremolo_hz, double tremolo_depth)
{
    int at = samples_for(start);
    int n = samples_for(length);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = (double)i / rate;
        double f = f0 * std::pow(f1 / f0, t / length);
        phase += two_pi * f / rate;
        double trem = 1.0 - tremolo_depth * 0.5 * (1.0 - std::cos(two_pi * tremolo_hz * t));
        double v = (std::sin(phase) + 0.2 * std::sin(2 * phase)) * amp * trem *
                   ramp(t, length, 0.01, 0.04);
        mix(e, at, i, v, v);
    }
}

// Noise through a one-pole low-pass filter whose cutoff falls from c0 to c1
// Hz, under an exponential decay with time constant `decay`. The two
// channels get independent noise, which makes a burst sound wide.
static void burst(Effect* e, double start, double length, double c0, double c1, double amp,
                  double decay, uint32_t seed)
{
    int at = samples_for(start);
    int n = samples_for(length);
    Noise nl = {seed}, nr = {seed * 2654435761u + 1};
    double yl = 0, yr = 0;
    for (int i = 0; i < n; i++) {
        double t = (double)i / rate;
        double cutoff = c0 * std::pow(c1 / c0, t / length);
        double a = 1.0 - std::exp(-two_pi * cutoff / rate);
        yl += a * (nl.next() - yl);
        yr += a * (nr.next() - yr);
        double g = amp * ramp(t, length, 0.002, 0.03) * std::exp(-t / decay);
        mix(e, at, i, yl * g, yr * g);
    }
}

// A low sine falling in pitch: the thump under an explosion.
static void boom(Effect* e, double start, double length, double f0, double f1, double amp)
{
    int at = samples_for(start);
    int n = samples_for(length);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = (double)i / rate;
        double f = f0 * std::pow(f1 / f0, t / length);
        phase += two_pi * f / rate;
        double v = std::sin(phase) * amp * ramp(t, length, 0.003, 0.05) * std::exp(-3.0 * t / length);
        mix(e, at, i, v, v);
    }
}

// A short decaying ping: the knock of two bodies meeting.
static void knock(Effect* e, double length, double freq, double amp, uint32_t seed)
{
    int n = samples_for(length);
    Noise noise = {seed};
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = (double)i / rate;
        phase += two_pi * freq * (1.0 - 0.3 * t / length) / rate;
        double v = std::sin(phase) * std::exp(-t / 0.008);
        v += 0.4 * noise.next() * std::exp(-t / 0.002);
        v *= amp * ramp(t, length, 0.001, 0.005);
        mix(e, 0, i, v, v);
    }
}

// Scales an effect so that its loudest sample reaches `peak` of full
// scale: the levels of the effects are then set here, in one table, and
// the noise bursts cannot clip whatever their random peaks.
static void normalise(Effect* e, double peak)
{
    double top = 0;
    for (size_t i = 0; i < e->left.size(); i++)
        top = std::fmax(top, std::fmax(std::fabs(e->left[i]), std::fabs(e->right[i])));
    if (top <= 0)
        return;
    double k = peak / top;
    for (size_t i = 0; i < e->left.size(); i++) {
        e->left[i] *= k;
        e->right[i] *= k;
    }
}

static int16_t to_sample(double v)
{
    double s = std::floor(v * 32767.0 + 0.5);
    if (s > 32767)
        s = 32767;
    if (s < -32768)
        s = -32768;
    return (int16_t)s;
}

static bool write_wav(const std::string& path, const Effect& e)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        return false;
    }
    uint32_t frames = (uint32_t)e.left.size();
    uint32_t data_size = frames * channels * 2;
    fwrite("RIFF", 1, 4, f);
    put32(f, 36 + data_size);
    fwrite("WAVE", 1, 4, f);
    fwrite("fmt ", 1, 4, f);
    put32(f, 16);
    put16(f, 1);                       // PCM
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * channels * 2);     // bytes per second
    put16(f, channels * 2);            // bytes per frame
    put16(f, 16);                      // bits per sample
    fwrite("data", 1, 4, f);
    put32(f, data_size);
    for (uint32_t i = 0; i < frames; i++) {
        put16(f, (uint16_t)to_sample(e.left[i]));
        put16(f, (uint16_t)to_sample(e.right[i]));
    }
    bool ok = !ferror(f);
    if (fclose(f) != 0)
        ok = false;
    if (!ok)
        fprintf(stderr, "%s: write failed\n", path.c_str());
    return ok;
}

// C major up the octave: a level begins.
static void make_start(Effect* e)
{
    note(e, 0.00, 0.09, 523.25, 0.30);
    note(e, 0.09, 0.09, 659.26, 0.30);
    note(e, 0.18, 0.09, 783.99, 0.30);
    note(e, 0.27, 0.24, 1046.50, 0.32);
}

// The same chord falling, the last note sagging: a life lost.
static void make_end(Effect* e)
{
    note(e, 0.00, 0.11, 783.99, 0.30);
    note(e, 0.11, 0.11, 659.26, 0.30);
    note(e, 0.22, 0.11, 523.25, 0.30);
    note(e, 0.33, 0.32, 392.00, 0.32, -0.12);
}

static void make_colize(Effect* e)
{
    knock(e, 0.045, 1400.0, 0.45, 0x0C011DE5u);
}

static void make_destroy1(Effect* e)
{
    burst(e, 0.0, 0.32, 7000.0, 900.0, 0.9, 0.09, 0xDE570001u);
    boom(e, 0.0, 0.20, 180.0, 70.0, 0.20);
}

// A longer, darker explosion with a heavier thump and a second crack.
static void make_destroy2(Effect* e)
{
    burst(e, 0.00, 0.85, 5000.0, 250.0, 1.1, 0.22, 0xDE570002u);
    burst(e, 0.12, 0.40, 3000.0, 400.0, 0.5, 0.10, 0xDE570003u);
    boom(e, 0.00, 0.60, 140.0, 35.0, 0.35);
}

// A creature starting to form: a slow rise with a shimmer.
static void make_creator1(Effect* e)
{
    sweep(e, 0.0, 0.40, 220.0, 880.0, 0.32, 18.0, 0.5);
}

// The creature hatching: a quick bright chirp.
static void make_creator2(Effect* e)
{
    sweep(e, 0.0, 0.18, 600.0, 2400.0, 0.30, 0.0, 0.0);
    sweep(e, 0.12, 0.12, 1200.0, 1800.0, 0.15, 0.0, 0.0);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    struct {
        const char* name;
        void (*make)(Effect*);
        double peak;  // of full scale
    } effects[] = {
        {"start", make_start, 0.40},       {"end", make_end, 0.40},
        {"colize", make_colize, 0.40},     {"destroy1", make_destroy1, 0.60},
        {"destroy2", make_destroy2, 0.80}, {"creator1", make_creator1, 0.35},
        {"creator2", make_creator2, 0.35},
    };
    std::string dir = argv[1];
    bool ok = true;
    for (const auto& fx : effects) {
        Effect e;
        fx.make(&e);
        normalise(&e, fx.peak);
        std::string path = dir + "/" + fx.name + ".wav";
        if (!write_wav(path, e)) {
            ok = false;
            continue;
        }
        printf("%s: %.3f s\n", path.c_str(), (double)e.left.size() / rate);
    }
    return ok ? 0 : 1;
}
