// child_process.h -- the shell words that start one of our own programs from
// a test. A cross build's programs cannot be executed by the host directly,
// so they are started through the same emulator the tests run under
// (TUMBIX_CHILD_EMULATOR, set by CMake from CMAKE_CROSSCOMPILING_EMULATOR).
#pragma once

#include <string>

// path quoted for the shell, behind the emulator when there is one.
inline std::string child_command(const std::string& path)
{
#ifdef TUMBIX_CHILD_EMULATOR
    return std::string(TUMBIX_CHILD_EMULATOR) + " '" + path + "'";
#else
    return "'" + path + "'";
#endif
}
