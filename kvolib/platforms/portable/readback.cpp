// Reading the window back (kvolib_hooks.h), the same on every display: a
// glReadPixels of the whole window, in the order GL holds it (bottom row
// first) or turned over; and the hook that sees each frame before it is
// presented. WebGL offers no BGRA read, so the browser always reads RGBA.
#include <GLES/gl.h>
#include <string.h>

#include <vector>

#include "kvolib_hooks.h"
#include "kvolib_platform.h"
#include "readback.h"

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1  // GL_EXT_read_format_bgra
#endif

static void (*present_hook)(void);

void kvo_platform_set_present_hook(void (*hook)(void)) { present_hook = hook; }

void kvo_platform_run_present_hook(void) {
  if (present_hook) present_hook();
}

static int read_window(GLenum format, unsigned char *pixels) {
  const int w = kvo_screen_width, h = kvo_screen_height;
  if (w <= 0 || h <= 0) return -1;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
  return glGetError() == GL_NO_ERROR ? 0 : -1;
}

int kvo_platform_read_pixels_bottom_up(unsigned char *rgba) { return read_window(GL_RGBA, rgba); }

int kvo_platform_read_pixels_bottom_up_native(unsigned char *pixels, int *bgra) {
  static const int can = [] {
    const char *all = (const char *)glGetString(GL_EXTENSIONS);
    return all && strstr(all, "GL_EXT_read_format_bgra") ? 1 : 0;
  }();
  *bgra = can;
  return read_window(can ? GL_BGRA_EXT : GL_RGBA, pixels);
}

int kvo_platform_read_pixels(unsigned char *rgba) {
  if (kvo_platform_read_pixels_bottom_up(rgba) != 0) return -1;
  // GL counts rows from the bottom; images count them from the top.
  const int h = kvo_screen_height;
  const size_t stride = (size_t)kvo_screen_width * 4;
  std::vector<unsigned char> row(stride);
  for (int top = 0, bottom = h - 1; top < bottom; top++, bottom--) {
    memcpy(row.data(), rgba + (size_t)top * stride, stride);
    memcpy(rgba + (size_t)top * stride, rgba + (size_t)bottom * stride, stride);
    memcpy(rgba + (size_t)bottom * stride, row.data(), stride);
  }
  return 0;
}
