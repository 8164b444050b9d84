// The display half of the platform layer: one window with an OpenGL ES 1.x
// context through EGL. The display-specific steps come from a window layer
// (window_layer.h); the EGL sequence and its checks are the same on all.
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kvolib_platform.h"
#include "readback.h"
#include "window_layer.h"

// The window request and the window's size (see kvolib_platform.h).
int kvo_screen_overscanx, kvo_screen_overscany;
int kvo_window_width, kvo_window_height;
int kvo_screen_width, kvo_screen_height;

EGLDisplay display;
EGLContext context;
EGLSurface surface;
int egl_x1, egl_y1, egl_width, egl_height;
const kvo_window_ops *kvo_window;

// Every step is checked, whatever the build type: a failed check names the
// program, the condition, this module and init_ogl, then aborts.
#define KVO_CHECK(cond)                                                                  \
  do {                                                                                   \
    if (!(cond)) {                                                                       \
      kvo_say("kvolib/platforms/linux/display.cpp:%d: %s: Assertion `%s' failed.", \
              __LINE__, "init_ogl", #cond);                                              \
      abort();                                                                           \
    }                                                                                    \
  } while (0)

// The window inside a DW x DH display: a requested size centred, or the
// display less the overscan margins.
void kvo_window_geometry(uint32_t dw, uint32_t dh) {
  egl_x1 = 0;
  egl_y1 = 0;
  if (kvo_window_width > 0 && kvo_window_height > 0) {
    egl_width = kvo_window_width;
    egl_height = kvo_window_height;
    // A window larger than the display keeps its size and starts at the
    // display's edge, rather than at a wrapped-around offset.
    if ((uint32_t)kvo_window_width <= dw) egl_x1 = (int)((dw - (uint32_t)kvo_window_width) / 2u);
    if ((uint32_t)kvo_window_height <= dh) egl_y1 = (int)((dh - (uint32_t)kvo_window_height) / 2u);
    return;
  }
  int mx = 0, my = 0;
  // Margins of half the display (500 thousandths) or more would leave no
  // window at all. Decided on the value itself: on an odd-sized display the
  // truncated margins of 500 still leave one pixel, and huge values would
  // overflow the margin's arithmetic.
  if (kvo_screen_overscanx >= 500)
    kvo_say("horizontal overscan %d leaves no window; ignored", kvo_screen_overscanx);
  else if (kvo_screen_overscanx >= 1)
    mx = (int)((float)dw * ((float)kvo_screen_overscanx / 1000.0f));
  if (kvo_screen_overscany >= 500)
    kvo_say("vertical overscan %d leaves no window; ignored", kvo_screen_overscany);
  else if (kvo_screen_overscany >= 1)
    my = (int)((float)dh * ((float)kvo_screen_overscany / 1000.0f));
  egl_x1 = mx;
  egl_y1 = my;
  egl_width = (int)dw - 2 * mx;
  egl_height = (int)dh - 2 * my;
}

bool kvo_window_fits_gl(int width, int height, const int viewport[2], int renderbuffer,
                        int *most_width, int *most_height) {
  int mw = viewport[0] > 0 ? viewport[0] : width, mh = viewport[1] > 0 ? viewport[1] : height;
  if (renderbuffer > 0 && renderbuffer < mw) mw = renderbuffer;
  if (renderbuffer > 0 && renderbuffer < mh) mh = renderbuffer;
  *most_width = mw;
  *most_height = mh;
  return width <= mw && height <= mh;
}

// The window is bounded by KVO_MAX_SIDE already; a GL that draws into less
// (the largest viewport, or renderbuffer where it has them) could neither
// show nor read back all of it.
static void check_window_fits_gl(void) {
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  GLint side = 0;
  const char *extensions = (const char *)glGetString(GL_EXTENSIONS);
  if (extensions && strstr(extensions, "GL_OES_framebuffer_object"))
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &side);
  const int viewport[2] = {dims[0], dims[1]};
  int most_w = 0, most_h = 0;
  if (!kvo_window_fits_gl(egl_width, egl_height, viewport, side, &most_w, &most_h))
    kvo_die(1, "a window of %dx%d is larger than this GL can draw (at most %dx%d); ask for less with KVO_WINDOWSIZE or KVO_MODE",
            egl_width, egl_height, most_w, most_h);
}

void init_ogl(const kvo_window_ops *layer) {
  kvo_window = layer;
  EGLBoolean result;
  EGLint num_config;
  EGLConfig config;
  const EGLint attribute_list[] = {EGL_RED_SIZE,   8, EGL_GREEN_SIZE,   8,
                                   EGL_BLUE_SIZE,  8, EGL_ALPHA_SIZE,   8,
                                   EGL_SURFACE_TYPE, layer->surface_type, EGL_NONE};

  display = layer->get_display();
  KVO_CHECK(display!=((EGLDisplay)0));
  KVO_CHECK(glGetError() == 0);

  result = eglInitialize(display, nullptr, nullptr);
  kvo_platform_decode_ahead_go();  // the driver is loaded: a picture may decode beside the rest
  KVO_CHECK(((EGLBoolean)0) != result);
  KVO_CHECK(glGetError() == 0);

  result = eglChooseConfig(display, attribute_list, &config, 1, &num_config);
  // A configuration must really be there: a count of 0 would leave `config` unset.
  if (num_config < 1) result = EGL_FALSE;
  KVO_CHECK(((EGLBoolean)0) != result);
  KVO_CHECK(glGetError() == 0);

  context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  KVO_CHECK(context!=((EGLContext)0));
  KVO_CHECK(glGetError() == 0);

  uint32_t dw = 0, dh = 0;
  int32_t success = layer->display_size(&dw, &dh);
  KVO_CHECK(success >= 0);
  kvo_window_geometry(dw, dh);
  layer->place_window(egl_x1, egl_y1, egl_width, egl_height);
  KVO_CHECK(glGetError() == 0);

  surface = layer->create_surface(display, config, egl_width, egl_height);
  KVO_CHECK(surface != ((EGLSurface)0));
  KVO_CHECK(glGetError() == 0);

  result = eglMakeCurrent(display, surface, surface, context);
  KVO_CHECK(((EGLBoolean)0) != result);
  KVO_CHECK(glGetError() == 0);

  check_window_fits_gl();

  glClearColor(0.15f, 0.25f, 0.35f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Sent now: a software driver (llvmpipe) fills the new surface on its own
  // threads at start-up, rather than paying for the first touch of its
  // pages in the first frame (~10 ms at 1920 x 1080), while this thread goes
  // on (the program's init; kvo_render_warm's shader build). It is waited
  // for, not only flushed (a flushed frame's fence that no one waits on is
  // dropped unsynchronised inside llvmpipe: ThreadSanitizer reports it), by
  // kvo_render_warm or the first frame's present, whichever comes first.
  glFlush();
  KVO_CHECK(glGetError() == 0);

  kvo_screen_width = egl_width;
  kvo_screen_height = egl_height;
}

void kvo_platform_init_window(void) {
  int status = 1;
  const kvo_window_layer *layer = kvo_choose_window_layer(&status);
  if (!layer) exit(status);
  const kvo_window_ops *ops = layer->create();
  if (!ops) exit(1);
  init_ogl(ops);
}

static const char *title;

void kvo_platform_set_title(const char *text) { title = text; }

const char *kvo_window_title(void) { return title ? title : kvo_program_name(); }

int kvo_platform_quit_requested(void) {
  return kvo_window && kvo_window->quit_requested && kvo_window->quit_requested();
}

volatile sig_atomic_t kvo_waits_interrupted = 0;

void kvo_platform_interrupt_waits(void) { kvo_waits_interrupted = 1; }

int kvo_platform_paced_by_display(void) { return kvo_window && kvo_window->paced_by_display; }

void kvo_platform_swapbuffers(void) {
  kvo_platform_run_present_hook();
  if (kvo_window && kvo_window->present)
    kvo_window->present(display, surface);
  else
    eglSwapBuffers(display, surface);
}
