// child_run.h -- running a piece of a test in a child process with a time
// limit, its standard output captured and its peak memory measured, for
// faults that hang, crash or blow up the memory of the process they are in.
#pragma once

#include <functional>
#include <string>

struct ChildResult {
    bool timed_out = false;
    bool exited = false;
    int status = -1;       // exit status when exited, else the signal
    long peak_kb = 0;      // the child's largest resident set
    std::string output;    // standard output (and standard error with both)
};

// Runs body in a fork; its return value is the exit status. A child
// still running after timeout_ms is killed and reported as timed out.
ChildResult run_in_child(const std::function<int()>& body, int timeout_ms = 20000,
                         bool with_stderr = false);

// The peak of a child that does nothing: what a fork of this process
// starts with (large under the sanitizers), so limits can be set above it.
long child_base_peak_kb();
