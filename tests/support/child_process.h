// child_process.h -- starting one of our own programs from a test. A cross
// build's programs cannot be executed by the host directly, so they are
// started through the same emulator the tests run under
// (TUMBIX_CHILD_EMULATOR, set by CMake from CMAKE_CROSSCOMPILING_EMULATOR).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

// path quoted for the shell, behind the emulator when there is one.
inline std::string child_command(const std::string& path)
{
#ifdef TUMBIX_CHILD_EMULATOR
    return std::string(TUMBIX_CHILD_EMULATOR) + " '" + path + "'";
#else
    return "'" + path + "'";
#endif
}

// The program called name, built beside the running test.
inline std::string own_program(const std::string& name)
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "./" + name;
    exe[n] = '\0';
    std::string path(exe);
    return path.substr(0, path.rfind('/') + 1) + name;
}

// Waits up to timeout_ms for the child pid to end, its status in *status;
// a child still running then is killed, reaped and reported by false.
inline bool wait_or_kill(pid_t pid, int* status, int timeout_ms)
{
    pid_t done = 0;
    for (int waited = 0; waited < timeout_ms && done == 0; waited += 10) {
        done = waitpid(pid, status, WNOHANG);
        if (done == 0)
            usleep(10000);
    }
    if (done != 0)
        return true;
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
}

// Replaces this forked child with the program at path and its arguments,
// behind the emulator when there is one. Returns only if the exec failed.
inline void exec_own_program(const std::string& path, const std::vector<const char*>& args)
{
    std::vector<std::string> words;
#ifdef TUMBIX_CHILD_EMULATOR
    std::istringstream emulator(TUMBIX_CHILD_EMULATOR);
    for (std::string w; emulator >> w;)
        words.push_back(w);
#endif
    words.push_back(path);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
}
inline void exec_own_program(const std::string& path, std::initializer_list<const char*> args)
{
    exec_own_program(path, std::vector<const char*>(args));
}
