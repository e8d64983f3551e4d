// platform_seams.h -- what only tests and the simulator call in the
// platform layer: buttons pressed by hand or by a script, and virtual time.
// Only the files defining them, tests and the simulator include it.
#pragma once

#include <cstdint>

// The pad (pad.cpp).
void pad_force(int n, int down);  // press or release button n by hand
// Every button up, forced ones included, and a close request forgotten.
void pad_release_all();
void pad_set_device_input(int enabled);  // 0: ignore joystick and keyboard
// Called at the start of every pad_update, so a script can change the
// buttons while a blocking screen polls.
void pad_set_update_hook(void (*hook)());
// Characters typed as the keyboard would type them (while pad_typing is on).
void pad_type_text(const char* text);

// The tick clock (tick_clock.cpp): a fake clock runs in virtual time, and
// sleeping advances it at once.
void clock_use_fake(int64_t start_us);  // switch to virtual time
void clock_fake_advance(int64_t us);    // time passes without a sleep
int64_t clock_fake_now();               // virtual time in microseconds
int64_t clock_fake_slept();             // total virtual sleep so far

// The network (net_find.cpp): before any datagram goes out, and before a
// link is opened, guard is asked with the numeric address and the port;
// 0 stops it. The tests set one that fails a test sending elsewhere than
// loopback. Null: everything goes.
void net_set_send_guard(int (*guard)(const char* ip, int port));
