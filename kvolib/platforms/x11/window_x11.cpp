// window_x11: a plain Xlib window on the X screen, for a desktop.
//
// PLATFORM
//   Any X11 server: a Linux desktop on X, Wayland through XWayland (the
//   Raspberry Pi OS desktop on a Pi 4 or 5), Xvfb. Chosen by KVO_VIDEO=x11,
//   or whenever DISPLAY is set.
//
// LIMITATIONS
//   - The X screen's size stands for the display's; the window is not
//     resized or moved after it is mapped, and asks the window manager for
//     exactly its place and size (a tiling manager may not listen).
//   - Escape and closing the window end the program; the arrow keys, Enter,
//     Backspace, Tab, Shift, Control, Alt and the keys that type one
//     character (letters as lower case, digits, space) are reported as keys
//     for the application, pressed and released (kvo_platform_next_key,
//     kvo_key_down); no other input is read. Autorepeat is asked to send no
//     releases (XKB's detectable autorepeat), so that a held key stays down;
//     a server without it shows a held key released and pressed at each
//     repeat. Losing the focus lets every held key go. The mouse is the
//     platform's mouse device, not X's pointer.
//   - Swap interval 1 is asked for, but whether the swap then waits for the
//     display cannot be told (Xvfb: 180 frames/s with it); the runtime
//     paces the frames to KVO_HZ as on the headless layer.
//
// CONFIGURATION
//   DISPLAY (through Xlib); KVO_WINDOWSIZE, KVO_OVERSCAN, KVO_OVERSCANX,
//   KVO_OVERSCANY: the window inside the X screen. The title is
//   kvo_platform_set_title's (the application's title), else the program's
//   name.
//
// DEPENDENCIES
//   Xlib, EGL with EGL_PLATFORM_X11_KHR (or eglGetDisplay on the X display).
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include "window_layer.h"
#include <EGL/eglext.h>

#include "kvolib_message.h"
#include "kvolib_platform.h"
#include "platform_keys.h"

static Display *xdisplay;
static Window xwindow;
static Atom wm_delete_window;
static int quit;

static EGLDisplay x11_display(void) {
  auto get_platform_display =
      (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
  if (get_platform_display)
    return get_platform_display(EGL_PLATFORM_X11_KHR, xdisplay, nullptr);
  return eglGetDisplay((EGLNativeDisplayType)xdisplay);
}

static int32_t x11_display_size(uint32_t *w, uint32_t *h) {
  int screen = DefaultScreen(xdisplay);
  *w = (uint32_t)DisplayWidth(xdisplay, screen);
  *h = (uint32_t)DisplayHeight(xdisplay, screen);
  return 0;
}

static void x11_place_window(int x, int y, int w, int h) {
  int screen = DefaultScreen(xdisplay);
  Window root = RootWindow(xdisplay, screen);
  XSetWindowAttributes attrs = {};
  attrs.background_pixel = BlackPixel(xdisplay, screen);
  attrs.event_mask = KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
  xwindow = XCreateWindow(xdisplay, root, x, y, (unsigned)w, (unsigned)h, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attrs);
  XStoreName(xdisplay, xwindow, kvo_window_title());
  // Ask the window manager for exactly this place and size.
  XSizeHints hints = {};
  hints.flags = PPosition | PSize | PMinSize | PMaxSize | USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = hints.min_width = hints.max_width = w;
  hints.height = hints.min_height = hints.max_height = h;
  XSetWMNormalHints(xdisplay, xwindow, &hints);
  wm_delete_window = XInternAtom(xdisplay, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(xdisplay, xwindow, &wm_delete_window, 1);
  XMapWindow(xdisplay, xwindow);
  // Wait until it is on the screen, so that the first clear is seen.
  for (XEvent e;;) {
    XNextEvent(xdisplay, &e);
    if (e.type == MapNotify && e.xmap.window == xwindow) break;
  }
}

static EGLSurface x11_create_surface(EGLDisplay dpy, EGLConfig config, int, int) {
  return eglCreateWindowSurface(dpy, config, (EGLNativeWindowType)xwindow, nullptr);
}

// Swap interval 1: on an X server with vertical sync the swap waits for the
// refresh. Asked at the first present, when the context is current. Xvfb
// and many servers have no sync, so the runtime paces the frames as well.
static void x11_present(EGLDisplay dpy, EGLSurface surf) {
  static bool interval_set;
  if (!interval_set) {
    interval_set = true;
    eglSwapInterval(dpy, 1);
  }
  eglSwapBuffers(dpy, surf);
}

// A key press as a platform key: arrows by their codes, a key that types
// one printable character as that character, in lower case.
static int x11_key(KeySym sym) {
  switch (sym) {
    case XK_Left: return KVO_KEY_LEFT;
    case XK_Right: return KVO_KEY_RIGHT;
    case XK_Up: return KVO_KEY_UP;
    case XK_Down: return KVO_KEY_DOWN;
    case XK_Return: case XK_KP_Enter: return KVO_KEY_ENTER;
    case XK_BackSpace: return KVO_KEY_BACKSPACE;
    case XK_Tab: return KVO_KEY_TAB;
    case XK_Shift_L: case XK_Shift_R: return KVO_KEY_SHIFT;
    case XK_Control_L: case XK_Control_R: return KVO_KEY_CTRL;
    case XK_Alt_L: case XK_Alt_R: return KVO_KEY_ALT;
    default: break;
  }
  if (sym >= XK_space && sym <= XK_asciitilde) {
    const int c = (int)sym;
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
  }
  return KVO_KEY_NONE;
}

static int x11_quit_requested(void) {
  while (!quit && XPending(xdisplay)) {
    XEvent e;
    XNextEvent(xdisplay, &e);
    if (e.type == KeyPress || e.type == KeyRelease) {
      const KeySym sym = XLookupKeysym(&e.xkey, 0);
      if (sym == XK_Escape) {
        if (e.type == KeyPress) quit = 1;
      } else {
        kvo_platform_key_changed(x11_key(sym), e.type == KeyPress);
      }
    }
    if (e.type == FocusOut) kvo_platform_keys_release_all();
    if (e.type == ClientMessage && (Atom)e.xclient.data.l[0] == wm_delete_window) quit = 1;
    if (e.type == DestroyNotify) quit = 1;
  }
  return quit;
}

static const kvo_window_ops x11_ops = {
    x11_display,        EGL_WINDOW_BIT, x11_display_size, x11_place_window,
    x11_create_surface, x11_present,    x11_quit_requested, 0,
};

const kvo_window_ops *kvo_layer_x11_create(void) {
  xdisplay = XOpenDisplay(nullptr);
  if (!xdisplay) {
    const char *name = XDisplayName(nullptr);
    kvo_say("cannot open X display \"%s\"; KVO_VIDEO=headless renders offscreen", name ? name : "");
    return nullptr;
  }
  // A held key: repeated presses and no releases until it is let go.
  XkbSetDetectableAutoRepeat(xdisplay, True, nullptr);
  return &x11_ops;
}
