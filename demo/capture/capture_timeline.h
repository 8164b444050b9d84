// What a recording says about itself: timeline.tsv, one line a frame, and
// the progress line on standard error with the summary at the end.
#ifndef DEMO_CAPTURE_TIMELINE_H
#define DEMO_CAPTURE_TIMELINE_H

#include <stdint.h>

#include <string>

#include "capture.h"

// Creates (or empties) the file; false, with errno set, when it cannot.
bool capture_timeline_open(const std::string &path);
// Closes and removes the file just opened, when the recording cannot start
// or has made no frame.
void capture_timeline_discard(void);
// The header line.
void capture_timeline_begin(void);
// The frame's line: number, virtual ms, tics, song position, scene, sprites
// drawn and grey.
void capture_timeline_line(uint64_t frame, uint64_t ms, int tics, const capture_frame_t &f,
                           unsigned sprites);
// Closes the file; a write that failed fails the recording
// (capture_failure.h).
void capture_timeline_close(void);

// "capture: position 3 row 12  0:31.9 of 4:00.0  4.2x real time  0:49 left  jojo"
// (the song position, the show time recorded of the total, the speed
// against the wall clock, the time left at that speed). done_ms is the
// show time recorded, total_ms the show's length (0: not known). When
// standard error is a terminal, the line is rewritten in place every 15th
// frame and whenever the scene changes; otherwise (a file, a pipe, the
// journal) it is a line of its own every 10 s of wall time, the first 10 s
// after the start.
void capture_progress(uint64_t frame, uint64_t done_ms, uint64_t total_ms,
                      const capture_frame_t &f);
// The text of the progress line, for given figures (tests, the above).
std::string capture_progress_text(const capture_frame_t &f, uint64_t done_ms, uint64_t total_ms,
                                  double wall_seconds);

// Ends a progress line left open on a terminal (before a message of
// another's).
void capture_progress_end_line(void);
// A line of the recording's own in place of the progress line.
void capture_progress_say(const std::string &line);

// The last line: how many frames, how long, and the files written
// (outputs: the pictures' part, "" or ending in ", "). stop_signal: the
// signal that stopped the recording, 0 when it ran its course.
void capture_summary(uint64_t frames, uint32_t fps, const std::string &outputs,
                     const std::string &dir, int stop_signal);

#endif
