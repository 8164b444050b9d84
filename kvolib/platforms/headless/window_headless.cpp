// window_headless: no display at all; Mesa's surfaceless EGL platform with a
// pbuffer of the window's size.
//
// PLATFORM
//   Any Linux with Mesa (llvmpipe draws without a GPU): build machines,
//   tests, recording the show. Chosen only by KVO_VIDEO=headless.
//
// LIMITATIONS
//   - Nothing is shown: frames are seen only by reading them back
//     (kvo_platform_read_pixels, the capture). Nothing waits for a display,
//     so the runtime paces the frames itself (KVO_HZ); each present waits
//     until its frame is drawn (glFinish).
//   - No input; the program ends by KVO_FRAMES, its own decision or a signal.
//
// CONFIGURATION
//   KVO_DISPLAYSIZE=WxH: the size of the display that is not there (default
//   1920x1080; a malformed value is said and the default used). The window
//   inside it follows KVO_WINDOWSIZE and KVO_OVERSCAN* as on a real display.
//
// DEPENDENCIES
//   EGL with EGL_MESA_platform_surfaceless and pbuffers.
#include "window_layer.h"
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <stdlib.h>

#include "kvolib_internal.h"
#include "kvolib_message.h"
#include "kvolib_platform.h"
#include "kvolib_hooks.h"

static EGLDisplay headless_display(void) {
  auto get_platform_display =
      (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
  if (!get_platform_display) return EGL_NO_DISPLAY;
  return get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

bool kvo_parse_display_size(const char *text, uint32_t *w, uint32_t *h) {
  if (!text) return false;
  char *end = nullptr;
  long a = strtol(text, &end, 10);
  if (end == text || *end != 'x') return false;
  const char *second = end + 1;
  long b = strtol(second, &end, 10);
  if (end == second || *end != '\0' || a <= 0 || b <= 0 || a > KVO_MAX_SIDE || b > KVO_MAX_SIDE) return false;
  *w = (uint32_t)a;
  *h = (uint32_t)b;
  return true;
}

static int32_t headless_display_size(uint32_t *w, uint32_t *h) {
  const char *v = getenv("KVO_DISPLAYSIZE");
  *w = 1920;
  *h = 1080;
  if (v && !kvo_parse_display_size(v, w, h)) {
    kvo_say("KVO_DISPLAYSIZE \"%s\" is not WxH (e.g. 1920x1080); using 1920x1080", v);
    *w = 1920;
    *h = 1080;
  }
  return 0;
}

static void headless_place_window(int, int, int, int) {}

static EGLSurface headless_create_surface(EGLDisplay dpy, EGLConfig config, int w, int h) {
  const EGLint attributes[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
  return eglCreatePbufferSurface(dpy, config, attributes);
}

// A pbuffer has no front buffer to show; finishing the frame is presenting
// it. The swap neither flushes nor waits here, so without the glFinish the
// drawing of frame after frame piles up inside the GL driver (gigabytes,
// seconds behind the song); with it, at most one frame is in flight.
static void headless_present(EGLDisplay dpy, EGLSurface surf) {
  eglSwapBuffers(dpy, surf);
  glFinish();
}

static const kvo_window_ops headless_ops = {
    headless_display, EGL_PBUFFER_BIT, headless_display_size, headless_place_window,
    headless_create_surface, headless_present, nullptr, 0,
};

const kvo_window_ops *kvo_layer_headless_create(void) { return &headless_ops; }
