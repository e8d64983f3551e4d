// step_stream.h -- where each step's buttons come from, inside the session
// layer: the pad (a local game), a demo file, or the lockstep; and the
// recording of what was seen. Also the messages for the player.
#pragma once

#include "demo.h"

enum { STREAM_LOCAL, STREAM_PLAY, STREAM_NET };

struct StepStream {
    int kind;               // STREAM_LOCAL, _PLAY, _NET
    long ticks;             // main-loop ticks since the stream began
    DemoHeader play_header; // of the demo being replayed
    char message[64];
    long message_tick;
};
extern StepStream stream;

// A demo being written; netplay_finish resets it whole.
struct Recorder {
    int on;
    char pending[512];  // a network game's demo, opened at its start
};
extern Recorder recorder;

// A message for the player, printed and reported.
void session_say(const char* text);
// A network game starts from this state (already applied).
void stream_begin_net(const GameStart& shared);
// The network gone: the pad's buttons again (and a recording's filter).
void stream_back_to_local();
void stream_take_pad();  // every poll's buttons through the stream
