// std_streams.h -- standard input, output and error made sure to exist before anything opens a file.
#pragma once

// Opens /dev/null as any of descriptors 0, 1 and 2 that is closed. Called
// first thing in main: otherwise the next file or socket opened (the X
// connection, say) becomes "standard output", and every message is
// written into it.
void open_standard_streams();
