// net_procs.cpp -- network machines as processes, for the tests.
#include "net_procs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "child_process.h"
#include "temp_dir.h"

// Runs simulators as child processes and follows them through files: a start forks a child with
// its standard output and error redirected, and the waiting functions poll those files for text.
// The Proc returned by a start carries the pid and both paths for the later steps.
std::string sim_program() { return own_program("tumbix-sim"); }

Proc start_sim(const std::string& dir, const std::vector<std::string>& args, const std::string& name,
               const std::string& program)
{
    Proc p;
    p.out_path = dir + "/" + name + ".out";
    p.err_path = dir + "/" + name + ".err";
    p.pid = fork();
    if (p.pid == 0) {
        // 126 here and 127 after a failed exec come back through finish() as exit statuses. _exit
        // keeps the child from flushing stdio buffers copied from the test.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        int out = open(p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        // Behind the emulator on a cross build.
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        exec_own_program(program, argv);
        _exit(127);
    }
    return p;
}

std::string host_port(const Proc& host)
{
    const std::string mark = "net host: port ";
    for (int k = 0; k < 2000; k++) {
        std::string out = read_file(host.out_path);
        size_t at = out.find(mark);
        // The newline must be there too, so a half-written number is never returned: "net host:
        // port 40123" gives nothing until its line ends, then "40123".
        size_t end = at == std::string::npos ? at : out.find('\n', at);
        if (end != std::string::npos)
            return out.substr(at + mark.size(), end - at - mark.size());
        usleep(10000);
    }
    return "";
}

Proc start_host(const std::string& dir, std::vector<std::string> args, const std::string& name,
                std::string* port)
{
    args.insert(args.end(), {"--host", "0"});
    Proc p = start_sim(dir, args, name);
    *port = host_port(p);
    EXPECT_NE(*port, "") << read_file(p.out_path) << read_file(p.err_path);
    return p;
}

int finish(const Proc& p, int timeout_ms)
{
    int status = 0;
    if (!wait_or_kill(p.pid, &status, timeout_ms))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

bool wait_for_text(const std::string& path, const std::string& text, int timeout_ms)
{
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        if (read_file(path).find(text) != std::string::npos)
            return true;
        usleep(10000);
    }
    // A last look for text that came during the final sleep; with a timeout of 0 it is the only
    // one.
    return read_file(path).find(text) != std::string::npos;
}

bool net_started(const std::string& out, NetStarted* got)
{
    size_t at = out.find("net started: ");
    if (at == std::string::npos)
        return false;
    const char* line = out.c_str() + at;
    got->window = 0;
    // A line without the rollback part fails here before any figure is stored, so window keeps its
    // 0 and the shorter form is tried.
    if (sscanf(line, "net started: rollback window %d, input delay %d, round trip %d ms", &got->window,
               &got->delay, &got->rtt_ms) == 3)
        return true;
    return sscanf(line, "net started: input delay %d, round trip %d ms", &got->delay, &got->rtt_ms) == 2;
}
