// KVO_TRACE_FILE=FILE: one line per frame of a real-time run, written after the
// frame is presented: the monotonic time in microseconds, the song position
// the show used, the position libmikmod had mixed up to, the scene and the
// number of sprites drawn. What a test (or a person chasing a delay)
// compares with what was heard.
#ifndef DEMO_SHOW_TRACE_H
#define DEMO_SHOW_TRACE_H

// Reads KVO_TRACE_FILE and, unless a capture runs, installs the frame hook.
// A trace never replaces an input of the show: a path that is the atlas,
// the song or a scene file data/*.dat (the same file by device and inode,
// through any link) ends the program with one line, status 2, before
// anything is written. A file that cannot be written ends it with one line,
// status 1. `inputs` lists the show's inputs besides data/*.dat, null-ended.
void show_trace_setup(const char *const *inputs);

#endif
