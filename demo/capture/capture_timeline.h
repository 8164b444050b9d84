// What a recording says about itself: timeline.tsv, one line a frame, and
// the progress line on standard error with the summary at the end.
#ifndef DEMO_CAPTURE_TIMELINE_H
#define DEMO_CAPTURE_TIMELINE_H

#include <stdint.h>

#include <string>

#include "capture.h"

// Creates (or empties) the file; false, with errno set, when it cannot.
bool capture_timeline_open(const std::string &path);
// Closes and removes the file just opened, when the recording cannot start.
void capture_timeline_discard(void);
// The header line.
void capture_timeline_begin(void);
// The frame's line: number, virtual ms, tics, song position, scene, sprites
// drawn and grey.
void capture_timeline_line(uint64_t frame, uint64_t ms, int tics, const capture_frame_t &f,
                           unsigned sprites);
void capture_timeline_close(void);

// "capture: frame N  TT:RR  scene" over the last one, every 15th frame and
// whenever the scene changes.
void capture_progress(uint64_t frame, const capture_frame_t &f);
// The last line: how many frames, how long, and the files written
// (outputs: the pictures' part, "" or ending in ", ").
void capture_summary(uint64_t frames, uint32_t fps, const std::string &outputs,
                     const std::string &dir);

#endif
