// story.h -- the level-start screen and the story crawls.
#pragma once

#include <cstdint>

struct StoryMessage {
    int32_t line_count;
    const char* const* lines;
};

void level_start_screen(int restarted);
void story_message(int line_count, const char* const* lines);

// ---------------------------------------------------------------------------
// The crawl: lines receding into the star field at 65 frames a second.
// Shared by the story messages, the intro and the ending.

constexpr int CRAWL_MAX_LINES = 168;
constexpr long CRAWL_FRAME_US = 15384;
constexpr int CRAWL_FIRST_FRAME = -660;

struct Crawl {
    int32_t line_count;
    const char* const* lines;
    int32_t offsets[CRAWL_MAX_LINES];  // centring offset of every line
    int32_t f;                         // frame number
    int32_t last_line;                 // highest line come up so far, drawn or not
    long frame_start;                  // scheduled start of this frame (us)
    int32_t armed;                     // skip: a release has been seen
    int32_t previous_down;             // skip: a button was down last frame
};

// Measures the lines, sets f to its first value and reads the clock.
void crawl_begin(Crawl* c, int line_count, const char* const* lines, int last_line);
// Brings last_line up to this frame whether it is drawn or not (what the
// crawl does next hangs on it, and a late frame on one machine of a
// network game must not change that); 1 when this frame started too late
// to be drawn.
int crawl_frame_late(Crawl* c);
// The star field and the whole-screen clip rectangle.
void crawl_draw_backdrop();
// Every line in view at frame f, darkened with distance.
void crawl_draw_lines(Crawl* c);
// Flip and re-arm the fade.
void crawl_show();
// Sleeps out the rest of the frame and schedules the next one.
void crawl_pace(Crawl* c);
// Any of the buttons that skip a crawl is down.
int crawl_skip_down();
// One frame of the skip rule of the story and the ending: 1 when a press
// that began after the buttons were first seen released has been let go.
int crawl_skip_released(Crawl* c);
