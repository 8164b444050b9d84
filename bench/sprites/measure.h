// The benchmark's frame loop, the same for every program: warm-up frames,
// then frames until the time (or the count) is up; frames/s on the wall
// clock, the calling thread's CPU per frame and the whole process's (which
// a busy machine disturbs less than the frames/s). Each frame ends with one
// glFinish (in the program's frame function), so llvmpipe's work is counted.
#ifndef BENCH_SPRITES_MEASURE_H
#define BENCH_SPRITES_MEASURE_H

#include "scene.h"

namespace sprites {

typedef void (*FrameFn)(int t);

struct Result {
  double fps, thread_ms_per_frame;
  double process_ms_per_frame;  // CPU of all the process's threads (llvmpipe's too)
  int frames;
};

// Runs the frames of the measurement; its own function so that callgrind
// can count only it (--toggle-collect=sprites_measured_frames).
extern "C" Result sprites_measured_frames(FrameFn frame, int first, const Options &o);

Result Run(FrameFn frame, const Options &o);

// Writes w x h RGBA (top row first) to path; false after a message.
bool WriteRgba(const char *path, const unsigned char *rgba, int w, int h);

void Print(const Result &r);

}  // namespace sprites

#endif
