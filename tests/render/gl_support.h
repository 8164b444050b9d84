// Helpers of the renderer and frameset tests: one headless GL window per
// process, pool resets, PNG fixtures, message capture and frame capture.
#ifndef TESTS_RENDER_GL_SUPPORT_H
#define TESTS_RENDER_GL_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "kvolib.h"
#include "kvolib_internal.h"
#include "support/capture.h"

namespace kvo_render_test {

// Creates the process's window once: headless layer, a 640 x 360 "display",
// the 640 x 360 virtual screen, blend mode 1. ctest runs every test in a
// process of its own, and running them all in one process works too.
void EnsureWindow();

// Empties the frame, frameset and sprite pools (records and counts).
void ResetPools();

// PNG bytes of an 8-bit RGBA picture.
std::vector<unsigned char> EncodeRgba(const std::vector<uint8_t> &rgba, unsigned w, unsigned h);
// A small RGBA test picture: pixel (x, y) = (x * 40, y * 40, 200, 255 - x).
std::vector<unsigned char> TestPng(unsigned w, unsigned h);

// The library's messages while it lives (kvo_platform_fatal's lines among
// them), each as "<text>\n" without the program's name, taken from the
// message channel's output.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;
  // Stops capturing and returns the text; "" after the first call.
  std::string Take();

 private:
  static void Collect(void *self, const char *text);
  std::string text_;
  bool active_ = true;
};

// Counts buffer swaps and keeps the picture of the last one.
void WatchSwaps();
int SwapCount();
const std::vector<uint8_t> &LastFrame();  // kvo_screen_width x kvo_screen_height RGBA, top row first

kvo_frame_t Frame(const char *name, uint32_t x1, uint32_t y1, uint32_t xoffset, uint32_t yoffset,
                  uint32_t width, uint32_t height);
kvo_sprite_t *Sprite(uint32_t slot, int x, int y, uint32_t frame, float scale, float rotation);

}  // namespace kvo_render_test

#endif
