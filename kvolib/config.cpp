// Start-up configuration, the letterboxed viewport and the per-frame clear.
#include <GLES/gl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kvolib.h"

int kvo_screen_overscan;
int kvo_fixed_width, kvo_fixed_height;
int kvo_alphamode;
int kvo_viewport_left, kvo_viewport_right, kvo_viewport_top, kvo_viewport_bottom,
    kvo_viewport_width, kvo_viewport_height;

// Base-10 with optional white space and sign; no digits reads as 0. Values
// beyond int saturate instead of overflowing.
static int parse_int(const char *v) {
  long n = strtol(v, nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return (int)n;
}

static void read_int(const char *name, int *out) {
  const char *v = getenv(name);
  if (v) *out = parse_int(v);
}

// "WxH": only when the value holds a lower-case x.
static void read_size(const char *name, int *w, int *h) {
  const char *v = getenv(name);
  if (!v) return;
  const char *x = strchr(v, 'x');
  if (!x) return;
  *w = parse_int(v);
  *h = parse_int(x + 1);
}

// A requested window is bounded as a display is (KVO_MAX_SIDE): a larger
// one could not be drawn or read back. Said once and dropped, so that the
// window is the display's, as with no request.
static void read_window_size(void) {
  int w = kvo_window_width, h = kvo_window_height;
  read_size("KVO_WINDOWSIZE", &w, &h);
  if (w > KVO_MAX_SIDE || h > KVO_MAX_SIDE) {
    kvo_say("KVO_WINDOWSIZE \"%.40s\" is larger than %dx%d; using the display's size", getenv("KVO_WINDOWSIZE"),
            KVO_MAX_SIDE, KVO_MAX_SIDE);
    w = h = 0;
  }
  kvo_window_width = w;
  kvo_window_height = h;
}

void kvo_read_environment(void) {
  read_int("KVO_OVERSCAN", &kvo_screen_overscan);
  read_int("KVO_OVERSCANX", &kvo_screen_overscanx);
  read_int("KVO_OVERSCANY", &kvo_screen_overscany);
  read_window_size();
  read_size("KVO_RESOLUTION", &kvo_fixed_width, &kvo_fixed_height);
  if (kvo_screen_overscanx == 0 && kvo_screen_overscan > 0)
    kvo_screen_overscanx = kvo_screen_overscan;
  if (kvo_screen_overscany == 0 && kvo_screen_overscan > 0)
    kvo_screen_overscany = kvo_screen_overscan;
}

void kvo_init(void) {
  kvo_read_environment();
  kvo_platform_init_window();
  kvo_setviewport();
}

void kvo_setviewport(void) {
  // A virtual screen needs both sides: one without height would scale
  // everything into nothing, so draw in window pixels instead.
  if (kvo_fixed_width > 0 && kvo_fixed_height <= 0) {
    kvo_say("virtual screen %dx%d has no height; drawing in window pixels",
            kvo_fixed_width, kvo_fixed_height);
    kvo_fixed_width = 0;
  }
  const int sw = kvo_screen_width, sh = kvo_screen_height;
  const int fw = kvo_fixed_width, fh = kvo_fixed_height;
  if (fw <= 0) {
    glViewport(0, 0, sw, sh);
  } else {
    const float sx = (float)sw / (float)fw;
    const float sy = (float)sh / (float)fh;
    int l = 0, t = 0;
    if (sx > sy) l = (int)(((float)sw - (float)fw * sy) * 0.5f);
    if (sx < sy) t = (int)(((float)sh - (float)fh * sx) * 0.5f);
    // The float of a side near INT_MAX rounds up: a bar is never more than
    // half the side, so that sw - 2 * l stays in range.
    if (l > sw / 2) l = sw / 2;
    if (t > sh / 2) t = sh / 2;
    kvo_viewport_left = l;
    kvo_viewport_right = sw - l;
    kvo_viewport_top = t;
    kvo_viewport_bottom = sh - t;
    kvo_viewport_width = sw - 2 * l;
    kvo_viewport_height = sh - 2 * t;
    glViewport(l, t, sw - 2 * l, sh - 2 * t);
    glEnable(GL_SCISSOR_TEST);
    glScissor(sw - kvo_viewport_right, sh - kvo_viewport_bottom,
              kvo_viewport_right - kvo_viewport_left, kvo_viewport_bottom - kvo_viewport_top);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (fw <= 0)
    glOrthof(0.0f, (float)sw, (float)sh, 0.0f, -1.0f, 1.0f);
  else
    glOrthof(0.0f, (float)fw, (float)fh, 0.0f, -1.0f, 1.0f);
}

// Beside the viewport, whose rectangle it leaves alone: only the bars, and
// only when there are any. The scissor test and the clear colour are the
// application's again afterwards.
void kvo_clear_letterbox(void) {
  if (kvo_fixed_width <= 0) return;
  if (kvo_viewport_width == kvo_screen_width && kvo_viewport_height == kvo_screen_height) return;
  GLfloat previous[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

void kvo_clear(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  glClearColor((float)red / 255.0f, (float)green / 255.0f, (float)blue / 255.0f,
               (float)alpha / 255.0f);
  // The depth buffer only where the surface has one (the window layers ask
  // for none); its size read once, from the context made at start-up.
  static GLint depth_bits = -1;
  if (depth_bits < 0) glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
  glClear(depth_bits > 0 ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
}
