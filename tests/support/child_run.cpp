// child_run.cpp -- see child_run.h.
#include "child_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "temp_dir.h"

// Runs a test body in a fork with its output sent to a temporary file, polls until it ends or is
// killed, then gathers status, peak memory and text into one result.
long child_base_peak_kb()
{
    return run_in_child([] { return 0; }).peak_kb;
}

ChildResult run_in_child(const std::function<int()>& body, int timeout_ms, bool with_stderr)
{
    ChildResult r;
    char out_name[] = "/tmp/tumbix-child-XXXXXX";
    int out_fd = mkstemp(out_name);
    if (out_fd < 0)
        return r;
    // Text still buffered here would be copied by the fork and land in the child's capture too.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        if (with_stderr)
            dup2(out_fd, 2);
        int status = body();
        // _exit does not flush stdio, and skips the exit handlers inherited from the parent.
        fflush(nullptr);
        _exit(status);
    }
    close(out_fd);
    if (pid < 0) {
        unlink(out_name);
        return r;
    }
    int status = 0;
    struct rusage use = {};
    for (int waited = 0;; waited += 10) {
        pid_t done = wait4(pid, &status, WNOHANG, &use);
        if (done == pid)
            break;
        if (waited >= timeout_ms) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &use);
            break;
        }
        usleep(10000);
    }
    r.peak_kb = use.ru_maxrss;
    r.exited = !r.timed_out && WIFEXITED(status);
    // Exit code 11 and death by signal 11 both give 11; only exited tells them apart.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    r.output = read_file(out_name);
    unlink(out_name);
    return r;
}
