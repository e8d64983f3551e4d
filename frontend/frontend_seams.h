// frontend_seams.h -- what only tests, benchmarks and the simulator use in
// the front end. Only the files defining them, tests, benchmarks and the
// simulator include it.
#pragma once

#include <cstdint>

// The crawls (story.cpp): the frame number of the running crawl, and the
// frames run and drawn by crawls since start-up.
extern int32_t crawl_frame_number;
extern int32_t crawl_frames_run;
extern int32_t crawl_frames_drawn;

// A safe save (safe_file.cpp): called with the temporary file's name once
// it is written and synced, just before the rename. A non-zero result
// abandons the write as if the rename had failed (errno EINTR).
void safe_file_set_before_rename_hook(int (*hook)(const char* temp_path));
