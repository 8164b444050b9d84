// KVO_TRACE_FILE=FILE: one line per frame of a real-time run, written after the
// frame is presented: the monotonic time in microseconds, the song position
// the show used, the position libmikmod had mixed up to, the scene and the
// number of sprites drawn. What a test (or a person chasing a delay)
// compares with what was heard.
#ifndef DEMO_SHOW_TRACE_H
#define DEMO_SHOW_TRACE_H

// Reads KVO_TRACE_FILE and, unless a capture runs, installs the frame hook.
// A file that cannot be written ends the program with one line, status 1.
void show_trace_setup(void);

#endif
