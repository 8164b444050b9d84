// A recording stopped by a signal finishes what it has (the frames
// written, the film encoded and muxed) before it ends. A second stop
// signal meanwhile cuts that short: ffmpeg is ended at once, the new set
// is taken away (capture_set.h), the program says so in one line and
// ends by that signal.
#ifndef DEMO_CAPTURE_STOP_H
#define DEMO_CAPTURE_STOP_H

#include <string>

// From the first stop on, while the recording finishes: takes SIGINT,
// SIGTERM and SIGHUP (those the show took) for a second stop. `kill_now`
// ends the programs the recording waits for; it runs in the signal
// handler, so it may only make async-signal-safe calls. `finishing`
// names what is being finished, for the line a second stop ends with.
void capture_stop_watch(void (*kill_now)(void), const std::string &finishing);
// The signal of a second stop, 0 while there was none.
int capture_stopped_again(void);
// After a second stop: the new set is gone (capture_frames_abandon and
// capture_set_discard have run); says what was left, "capture: stopped
// again by SIGxxx while finishing DIR/demo.mp4: ...", and ends the
// process by that signal.
[[noreturn]] void capture_stop_end(void);

#endif
