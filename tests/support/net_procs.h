// net_procs.h -- the machines of a network game as processes of their own:
// the simulator (or the game itself) started in a directory with its
// output kept in files, a port for each game, and the line both programs
// print when the game starts.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct Proc {
    pid_t pid = -1;
    std::string out_path;
    std::string err_path;
};

std::string sim_program();
// Starts program (the simulator unless told) in dir with args; its
// standard output and error go to dir/name.out and dir/name.err.
Proc start_sim(const std::string& dir, const std::vector<std::string>& args, const std::string& name,
               const std::string& program = sim_program());
// The port a host (the simulator or the game) started with "--host 0" got, from its "net host"
// line; "" when none came within 20 s. Every host takes a free port of its
// own, so no run can reach another run's host.
std::string host_port(const Proc& host);
// A simulator host started on a free port, and that port.
Proc start_host(const std::string& dir, std::vector<std::string> args, const std::string& name,
                std::string* port);
// The exit status, -2 for a signal, -1 when it had to be killed after timeout_ms.
int finish(const Proc& p, int timeout_ms);
// Waits up to timeout_ms for text to show in the file at path.
bool wait_for_text(const std::string& path, const std::string& text, int timeout_ms);

// "net started: input delay D, round trip R ms" in out: 1 and its figures.
struct NetStarted {
    int window = -1;  // on rollback: its window; 0: lockstep in play too
    int delay = -1;
    int rtt_ms = -1;
};
bool net_started(const std::string& out, NetStarted* got);
