// What to record, from the environment.
#ifndef DEMO_CAPTURE_SETTINGS_H
#define DEMO_CAPTURE_SETTINGS_H

#include <stdint.h>

#include <string>

struct CaptureSettings {
  std::string dir;    // KVO_CAPTURE, without trailing slashes
  uint32_t fps = 60;  // KVO_FPS
  uint64_t frames = 0;  // KVO_FRAMES when it is a positive count, else 0
};

// False when KVO_CAPTURE is unset or empty: no recording. A KVO_FPS that is
// not a whole number from 1 to 1000 ends the program with status 2.
bool capture_read_settings(CaptureSettings *out);

#endif
