// cmdline.h -- the two options a desktop player expects; every other
// argument is ignored.
#pragma once

// Prints the usage for --help or the version for --version and exits with
// status 0; returns when neither is among the arguments.
void handle_command_line(int argc, char** argv);
