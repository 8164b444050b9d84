/*
 * Sets up the library's global state for render tests and records what comes out of it.
 * EnsureWindow starts the library once and hooks its presents, after which each present is counted
 * and read back into one shared picture. Tests fill the global pools through Frame and Sprite,
 * draw, and then look at LastFrame. LogCapture diverts the single message output to itself until
 * its text is taken.
 */
#include "gl_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>
#include <lodepng.h>

#include "support/environment.h"

namespace kvo_render_test {

void EnsureWindow() {
  static bool done = false;
  if (done) return;
  done = true;
  // The environment and sizes must be in place before kvo_init, which creates the window from
  // them.
  kvo_test::ResetEnvironment({{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "640x360"}});
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_alphamode = 1;
  kvo_init();
  WatchSwaps();
}

void ResetPools() {
  memset(kvo_frame, 0, sizeof kvo_frame);
  memset(kvo_frameset, 0, sizeof kvo_frameset);
  memset(kvo_sprite, 0, sizeof kvo_sprite);
  kvo_frames = 0;
  kvo_framesets = 0;
  kvo_sprites = 0;
}

std::vector<unsigned char> EncodeRgba(const std::vector<uint8_t> &rgba, unsigned w, unsigned h) {
  unsigned char *png = nullptr;
  size_t size = 0;
  unsigned err = lodepng_encode32(&png, &size, rgba.data(), w, h);
  EXPECT_EQ(err, 0u);
  std::vector<unsigned char> out(png, png + size);
  free(png);
  return out;
}

std::vector<unsigned char> TestPng(unsigned w, unsigned h) {
  std::vector<uint8_t> rgba((size_t)w * h * 4);
  for (unsigned y = 0; y < h; y++)
    for (unsigned x = 0; x < w; x++) {
      uint8_t *p = &rgba[((size_t)y * w + x) * 4];
      // Red and green wrap at 256: x = 6 gives 240, x = 7 gives 280 - 256 = 24. Alpha falls by one
      // a column, to 192 at x = 63.
      p[0] = (uint8_t)(x * 40), p[1] = (uint8_t)(y * 40), p[2] = 200, p[3] = (uint8_t)(255 - x);
    }
  return EncodeRgba(rgba, w, h);
}

static int swaps;
static std::vector<uint8_t> last_frame;
static void on_present(void) {
  swaps++;
  last_frame.assign((size_t)kvo_screen_width * kvo_screen_height * 4, 0);
  kvo_platform_read_pixels(last_frame.data());
}
void WatchSwaps() { kvo_platform_set_present_hook(on_present); }
int SwapCount() { return swaps; }
// The reference is to the shared buffer, which the next present overwrites; copy it to compare two
// frames.
const std::vector<uint8_t> &LastFrame() { return last_frame; }

kvo_frame_t Frame(const char *name, uint32_t x1, uint32_t y1, uint32_t xoffset, uint32_t yoffset,
                  uint32_t width, uint32_t height) {
  kvo_frame_t f;
  memset(&f, 0, sizeof f);
  f.used = 1;
  f.frameset = 1;
  f.x1 = x1, f.y1 = y1, f.xoffset = xoffset, f.yoffset = yoffset, f.width = width, f.height = height;
  // The record was zeroed, so stopping one short of KVO_NAME_LEN leaves a terminator after a long
  // name.
  strncpy(f.source_name, name, KVO_NAME_LEN - 1);
  f.source_width = xoffset + width;
  f.source_height = yoffset + height;
  return f;
}

kvo_sprite_t *Sprite(uint32_t slot, int x, int y, uint32_t frame, float scale, float rotation) {
  kvo_sprite_t *s = &kvo_sprite[slot];
  memset(s, 0, sizeof *s);
  s->used = 1;
  s->visible = 1;
  s->x1 = x, s->y1 = y;
  s->frame = frame;
  s->scale = scale;
  s->rotation = rotation;
  // The count only grows: slot 5 in an empty pool makes it 6, and slots 0 to 4 stay unused
  // records. Reset it to draw fewer sprites.
  if (kvo_sprites <= slot) kvo_sprites = slot + 1;
  return s;
}

// The output holds a pointer to this object, hence no copies. A second capture takes over the
// output, so use one at a time.
LogCapture::LogCapture() { kvo_set_log_output(Collect, this); }

LogCapture::~LogCapture() { Take(); }

void LogCapture::Collect(void *self, const char *text) {
  static_cast<LogCapture *>(self)->text_ += std::string(text) + "\n";
}

std::string LogCapture::Take() {
  // A capture already taken must not touch the output again, or its destructor would cut off a
  // newer capture.
  if (!active_) return "";
  active_ = false;
  kvo_set_log_output(nullptr, nullptr);
  return text_;
}

}  // namespace kvo_render_test
