// What to record, from the environment.
#ifndef DEMO_CAPTURE_SETTINGS_H
#define DEMO_CAPTURE_SETTINGS_H

#include <stdint.h>

#include <string>

struct CaptureSettings {
  std::string dir;    // KVO_CAPTURE, without trailing slashes
  uint32_t fps = 40;  // KVO_FPS: a frame per 25-ms tic of the show's logic
  uint64_t frames = 0;  // KVO_FRAMES when it is a positive count, else 0
  int threads = 1;      // KVO_CAPTURE_THREADS, else the cores, at most 8
};

// False when KVO_CAPTURE is unset or empty: no recording. A KVO_FPS that is
// not a whole number from 1 to 1000, or a KVO_CAPTURE_THREADS not from 1
// to 64, ends the program with status 2.
bool capture_read_settings(CaptureSettings *out);

#endif
