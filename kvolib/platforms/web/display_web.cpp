// The display half of the web platform: the page's canvas is the window,
// with a WebGL context through emscripten's EGL. The EGL sequence and its
// checks are those of the other platforms, with two differences that WebGL
// makes: the context asked for is client version 2 (WebGL 1; the core's
// GLES 1.1 calls are mapped onto it, gles1_on_webgl.cpp), and GL's error
// state is read only once a context is current (before that, reading it
// throws in the browser). The canvas is opaque: no alpha is asked for.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gles1_on_webgl.h"
#include "kvolib_platform.h"
#include "readback.h"
#include "web_platform.h"

// The window request and the window's size (see kvolib_platform.h).
int kvo_screen_overscanx, kvo_screen_overscany;
int kvo_window_width, kvo_window_height;
int kvo_screen_width, kvo_screen_height;

static EGLDisplay display;
static EGLContext context;
static EGLSurface surface;

#define KVO_CHECK(cond)                                                                 \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      kvo_say("kvolib/platforms/web/display_web.cpp:%d: %s: Assertion `%s' failed.", \
              __LINE__, "init_ogl", #cond);                                             \
      abort();                                                                          \
    }                                                                                   \
  } while (0)

// The browser window stands in for the display: its size in device pixels.
EM_JS(int, page_width, (), { return Math.round(innerWidth * (devicePixelRatio || 1)); });
EM_JS(int, page_height, (), { return Math.round(innerHeight * (devicePixelRatio || 1)); });

static int32_t page_size(uint32_t *w, uint32_t *h) {
  const int pw = page_width(), ph = page_height();
  if (pw <= 0 || ph <= 0) return -1;
  *w = (uint32_t)pw;
  *h = (uint32_t)ph;
  return 0;
}

// A requested size as it is; otherwise the page less the overscan margins
// (thousandths of its size per side), as on a display.
void kvo_web_window_geometry(uint32_t dw, uint32_t dh, int *w, int *h) {
  if (kvo_window_width > 0 && kvo_window_height > 0) {
    *w = kvo_window_width;
    *h = kvo_window_height;
    return;
  }
  int mx = 0, my = 0;
  if (kvo_screen_overscanx >= 1 && kvo_screen_overscanx < 500)
    mx = (int)((float)dw * ((float)kvo_screen_overscanx / 1000.0f));
  if (kvo_screen_overscany >= 1 && kvo_screen_overscany < 500)
    my = (int)((float)dh * ((float)kvo_screen_overscany / 1000.0f));
  *w = (int)dw - 2 * mx;
  *h = (int)dh - 2 * my;
}

static void init_ogl(void) {
  EGLBoolean result;
  EGLint num_config = 0;
  EGLConfig config;
  const EGLint attribute_list[] = {EGL_RED_SIZE,  8, EGL_GREEN_SIZE,   8,
                                   EGL_BLUE_SIZE, 8, EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
                                   EGL_NONE};
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

  display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  KVO_CHECK(display!=((EGLDisplay)0));

  result = eglInitialize(display, nullptr, nullptr);
  KVO_CHECK(((EGLBoolean)0) != result);

  result = eglChooseConfig(display, attribute_list, &config, 1, &num_config);
  if (num_config < 1) result = EGL_FALSE;
  KVO_CHECK(((EGLBoolean)0) != result);

  context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  KVO_CHECK(context!=((EGLContext)0));

  uint32_t dw = 0, dh = 0;
  int32_t success = page_size(&dw, &dh);
  KVO_CHECK(success >= 0);
  int width = 0, height = 0;
  kvo_web_window_geometry(dw, dh, &width, &height);
  KVO_CHECK(width > 0 && height > 0);
  emscripten_set_canvas_element_size("#canvas", width, height);

  surface = eglCreateWindowSurface(display, config, 0, nullptr);
  KVO_CHECK(surface != ((EGLSurface)0));

  result = eglMakeCurrent(display, surface, surface, context);
  KVO_CHECK(((EGLBoolean)0) != result);
  KVO_CHECK(glGetError() == 0);

  KVO_CHECK(kvo_gles1_setup() == 0);

  glClearColor(0.15f, 0.25f, 0.35f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  KVO_CHECK(glGetError() == 0);

  kvo_screen_width = width;
  kvo_screen_height = height;
}

void kvo_platform_init_window(void) {
  kvo_web_install_input();
  init_ogl();
}

void kvo_platform_set_title(const char *title) {
  EM_ASM({ document.title = UTF8ToString($0); }, title);
}

// The browser paces the frames (its animation frames): the runtime adds no
// pacing of its own.
int kvo_platform_paced_by_display(void) { return 1; }

// Nothing in the page waits: there is no wait to give up.
void kvo_platform_interrupt_waits(void) {}

// The browser shows the canvas when the frame's callback returns.
void kvo_platform_swapbuffers(void) {
  kvo_platform_run_present_hook();
  eglSwapBuffers(display, surface);
}
