// session_seams.h -- what only tests and the simulator use in the session
// layer. Only the files defining them, tests and the simulator include it.
#pragma once

// The network menu (net_menu.cpp): the UDP port its HOST listens on and
// its JOIN connects to when the address names none (else the default).
void network_menu_set_port(int port);

// Faults a test asks of the next netplay_open (lobby.cpp), which takes
// them and forgets them: the next game runs true again.
struct NetTestKnobs {
    const char* claim_version = nullptr;  // pretend another version
    long desync_at_step = -1;             // corrupt this machine's step
};
void netplay_set_test_knobs(const NetTestKnobs& knobs);
