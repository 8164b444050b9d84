// A window layer puts the program's one window on a display and hands EGL
// what it needs to draw there. init_ogl (display.cpp) runs the same EGL
// sequence on every layer; the layer supplies only the display-specific
// steps. Layers are listed in window_layers.cpp and chosen by KVO_VIDEO.
#ifndef KVOLIB_PLATFORM_WINDOW_LAYER_H
#define KVOLIB_PLATFORM_WINDOW_LAYER_H

#ifndef EGL_NO_X11
#define EGL_NO_X11  // native handles are plain integers/pointers here
#endif
#include <EGL/egl.h>
#include <signal.h>
#include <stdint.h>

struct kvo_window_ops {
  // The EGL display of this layer (eglGetPlatformDisplay or eglGetDisplay).
  EGLDisplay (*get_display)(void);
  // EGL_SURFACE_TYPE asked of the configuration: EGL_WINDOW_BIT or EGL_PBUFFER_BIT.
  EGLint surface_type;
  // The display's size in pixels; a result >= 0 means success.
  int32_t (*display_size)(uint32_t *width, uint32_t *height);
  // Puts the window on the display at (x, y), width x height display pixels.
  void (*place_window)(int x, int y, int width, int height);
  // The surface EGL draws into (a window surface on the native window, or a pbuffer).
  EGLSurface (*create_surface)(EGLDisplay display, EGLConfig config, int width, int height);
  // Presents a finished frame (eglSwapBuffers, plus a page flip on KMS).
  void (*present)(EGLDisplay display, EGLSurface surface);
  // Nonzero once the user asked to stop (window closed, Escape). May be null.
  int (*quit_requested)(void);
  // Nonzero when present waits for the display's refresh.
  int paced_by_display;
};

struct kvo_window_layer {
  const char *name;
  // Connects to the display system. Returns null after printing one line
  // when that is impossible (no X server, no DRM device, ...).
  const kvo_window_ops *(*create)(void);
  // For automatic choice without DISPLAY: nonzero when the layer can run
  // here without being asked for. May be null (never chosen automatically).
  int (*usable)(void);
};

// The table of layers, terminated by an entry whose name is null.
extern const kvo_window_layer kvo_window_layers[];

// Chooses the layer as KVO_VIDEO (or, unset, DISPLAY and the layers' usable
// probes) says. On failure prints one line and returns null with
// *exit_status set (1: no display found, 2: unknown KVO_VIDEO value).
// KVO_VIDEO=which opens nothing: it prints the name of the layer that would
// be chosen with KVO_VIDEO unset ("none" when none would be) on standard
// output and returns null with *exit_status 0 (1 when that write fails).
const kvo_window_layer *kvo_choose_window_layer(int *exit_status);

// Set by kvo_platform_interrupt_waits: waits that could last give up.
extern volatile sig_atomic_t kvo_waits_interrupted;

// The layer in use; set by kvo_platform_init_window before init_ogl runs.
extern const kvo_window_ops *kvo_window;

// The window's place and size inside a display of the given size, from the
// requested size or the overscan margins; into egl_x1/egl_y1/egl_width/egl_height.
extern int egl_x1, egl_y1, egl_width, egl_height;
void kvo_window_geometry(uint32_t display_width, uint32_t display_height);

// Whether a window of width x height fits what the GL draws into: its
// largest viewport (0 on a side: unknown) and, where it has them, its largest
// renderbuffer (0: none); the largest window that fits in *most_width and
// *most_height.
bool kvo_window_fits_gl(int width, int height, const int viewport[2], int renderbuffer,
                        int *most_width, int *most_height);

// The window sequence of display.cpp on a given layer (tests use this).
void init_ogl(const kvo_window_ops *layer);

// The title for a layer that shows one: kvo_platform_set_title's, else the
// program's name.
const char *kvo_window_title(void);

#endif
