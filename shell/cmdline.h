// cmdline.h -- the options a desktop player expects: --help, --version,
// --intro.
#pragma once

// 1 when --intro asked for the introduction.
extern int intro_asked;

// Prints the usage for --help or the version for --version and exits with
// status 0; an unknown argument prints the usage on standard error and
// exits with status 2; otherwise returns, intro_asked set for --intro.
void handle_command_line(int argc, char** argv);
