// One frame of a recording without ffmpeg as DIR/frame-NNNNNN.png.
#ifndef DEMO_CAPTURE_PNG_H
#define DEMO_CAPTURE_PNG_H

#include <stdint.h>

#include <string>

#include "capture_queue.h"

// DIR/frame-000042.png for frame 42.
std::string capture_png_path(const std::string &dir, uint64_t frame);

// Turns the frame's rows over (in its own pixels), encodes it and writes
// the file, every write and the close checked. Returns "" or the one line
// "cannot write PATH: why". Safe on several threads at once, each with its
// own frame.
std::string capture_png_write(CaptureFrame &frame, const std::string &dir);

#endif
