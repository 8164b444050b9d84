// window_kms: the window on a DRM/KMS display through GBM, for a console
// without a desktop.
//
// PLATFORM
//   Linux with a kernel mode-setting display driver: Raspberry Pi OS Lite or
//   a Pi booted to the console (vc4 and v3d through Mesa), any Linux console.
//   Chosen by KVO_VIDEO=kms, or when neither DISPLAY nor WAYLAND_DISPLAY is
//   set and a /dev/dri/cardN has a screen (or one the user may not open, or
//   one a desktop holds, so that the message says which).
//
// LIMITATIONS
//   - Needs DRM master: not while a desktop holds the display. One show at
//     a time (kms_lock.h).
//   - The mode is chosen once at start-up, no rotation; a screen that comes
//     back without that mode's size is waited for.
//   - A window smaller than the screen needs a free overlay plane that shows
//     the configuration's pixel format; there is no scaling.
//   - Keys from the keyboards evdev shows (the input group; kms_keys.h) and
//     Escape also from the terminal the program was started on, in its
//     foreground; no mouse pointer is drawn.
//
// CONFIGURATION
//   KVO_MODE: WxH, WxH@Hz or "preferred"; unset, the largest mode up to
//   1920x1080 at the preferred refresh (kms_pick_mode in kms_select.cpp).
//   KVO_WINDOWSIZE, KVO_OVERSCAN, KVO_OVERSCANX, KVO_OVERSCANY: the window
//   inside the mode (through init_ogl's geometry); black around it.
//
// DEPENDENCIES
//   libdrm (xf86drm, xf86drmMode), gbm, EGL with EGL_PLATFORM_GBM_KHR.
//
// HOW
//   What to use is decided in kms_select.cpp over plain descriptions; this
//   file asks the kernel for them and carries the decision out:
//   - create: the console lock first; the first /dev/dri/cardN with a
//     connected screen, a mode and a CRTC, held as DRM master; the console's
//     VT switched to graphics with its switches the show's (kms_vt.h); the
//     kernel's hotplug events (kms_uevent.h); the keyboards, and the
//     terminal in raw mode for Escape;
//   - get_display: a GBM device on it and EGL's GBM platform display;
//   - create_surface: a GBM surface of the window's size in the pixel format
//     of the EGL configuration; a window smaller than the screen goes on an
//     overlay plane over a black primary buffer;
//   - present: the first frame sets the CRTC, every later one page-flips on
//     vblank and waits for the flip, so the display paces the frame loop.
//     Switched to another VT, or with the connector disconnected (hotplug),
//     the frames are dropped at the mode's rate; back, the mode is set
//     again (kms_screen.h). A screen that stops answering flips without a
//     hotplug event is waited for, with a line when it goes and when it
//     comes back (kms_flip_wait.h);
//   - at exit, and on SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT and the
//     crash signals, the CRTC that was there before, the VT's text mode
//     and the terminal are restored; a failure after
//     the choice is one kvo_die line, whose exit runs that restore (atexit).
//     Once the show runs, the runtime takes SIGINT, SIGTERM and SIGHUP and
//     ends the program in order (the restore then runs at exit; a flip wait
//     for a screen that has gone gives up); a second one comes here.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <drm_fourcc.h>
#include <gbm.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include "window_layer.h"
#include <EGL/eglext.h>

#include "kms_flip_wait.h"
#include "kms_keys.h"
#include "kms_lock.h"
#include "kms_pace.h"
#include "kms_probe.h"
#include "kms_screen.h"
#include "kms_select.h"
#include "kms_uevent.h"
#include "kms_vt.h"
#include "kvolib_message.h"

namespace {

struct kms_layer_state {
  int fd = -1;
  std::string path, connector;  // for messages: "/dev/dri/card1", "HDMI-A-1"
  uint32_t connector_id = 0, crtc_id = 0;
  int crtc_index = -1;
  drmModeModeInfo mode{};
  drmModeCrtc *saved_crtc = nullptr;  // what the CRTC showed before, restored at exit
  gbm_device *gbm = nullptr;
  gbm_surface *surface = nullptr;
  uint32_t visual = 0, fb_format = 0;
  kms_placement_t place{};
  uint32_t plane_id = 0;  // overlay plane of a window smaller than the screen
  uint32_t black_fb = 0;  // the primary plane's buffer around such a window
  gbm_bo *shown = nullptr;   // the buffer on the screen now
  gbm_bo *queued = nullptr;  // the buffer of the flip pending, shown once it is answered
  int flip_pending = 0;
  uintptr_t flip_seq = 0;    // the pending flip's number: an older flip's answer is not its
  uint32_t flip_vblank = 0;  // the vblank number the last answer gave
  kms_pace_t pace;           // frames no faster than the mode (kms_pace.h)
  volatile sig_atomic_t crtc_set = 0;
  kms_screen_t screen;       // VT, master, connector: what is done with a frame
  long vt_releases_seen = 0, vt_acquires_seen = 0;
  int uevent_fd = -1;
  uint64_t connector_checked_ms = 0;
  kms_keyboards_t keyboards;
  bool tty_raw = false;
  struct termios tty_saved;
  int quit = 0;
};

kms_layer_state S;
volatile sig_atomic_t restored = 0;

std::string where() { return S.connector + " (" + S.path + ")"; }

// The CRTC as it was before the show (the console's framebuffer); with
// none to go back to, off at the end (closing the device then gives the
// console its own), and left as it is for a switch to another VT. Only
// system calls: runs in signal handlers too.
void show_console_crtc(bool at_end) {
  if (S.fd < 0 || !S.crtc_set) return;
  const drmModeCrtc *c = S.saved_crtc;
  const bool saved = c && c->mode_valid && c->buffer_id;
  if (!saved && !at_end) return;
  if (S.plane_id) drmModeSetPlane(S.fd, S.plane_id, S.crtc_id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  if (saved)
    drmModeSetCrtc(S.fd, c->crtc_id, c->buffer_id, c->x, c->y, &S.connector_id, 1,
                   const_cast<drmModeModeInfo *>(&c->mode));
  else
    drmModeSetCrtc(S.fd, S.crtc_id, 0, 0, 0, nullptr, 0, nullptr);
}

void before_vt_away(void) { show_console_crtc(false); }

// Only system calls and plain stores: runs in signal handlers too.
void restore(void) {
  if (restored) return;
  restored = 1;
  if (S.tty_raw) tcsetattr(STDIN_FILENO, TCSANOW, &S.tty_saved);
  show_console_crtc(true);
  // After the CRTC: the console's text is drawn again on its own framebuffer.
  kms_vt_restore();
}

void on_signal(int sig) {
  restore();
  raise(sig);  // SA_RESETHAND: the default action follows once the handler returns
}

void install_restore(void) {
  atexit(restore);
  // A crash too gives the console back (the default action follows, and a
  // unit restarts the show).
  const int sigs[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
  for (int sig : sigs) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;  // keep ignores and others' handlers
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

// Keys without line editing or echo, so that Escape arrives at once and typed
// keys do not scribble on the console; Ctrl+C still raises SIGINT. Only in
// the terminal's foreground: a background job would be stopped (SIGTTOU).
void console_raw(void) {
  if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
  if (tcgetattr(STDIN_FILENO, &S.tty_saved) != 0) return;
  struct termios raw = S.tty_saved;
  raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // a stopped program would keep the screen
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) S.tty_raw = true;
}

// ---- the window ----

EGLDisplay kms_get_display(void) {
  S.gbm = gbm_create_device(S.fd);
  if (!S.gbm)
    kvo_die(1, "%s",
            kms_msg_system_call("gbm_create_device", S.path, errno ? errno : ENODEV).c_str());
  return eglGetPlatformDisplay(EGL_PLATFORM_GBM_KHR, S.gbm, nullptr);
}

int32_t kms_display_size(uint32_t *width, uint32_t *height) {
  *width = S.mode.hdisplay;
  *height = S.mode.vdisplay;
  return 0;
}

void kms_place_window(int x, int y, int width, int height) {
  S.place = kms_place(S.mode.hdisplay, S.mode.vdisplay, x, y, width, height);
  if (!S.place.fits)
    kvo_die(1, "%s",
            kms_msg_window_does_not_fit(S.place, S.mode.hdisplay, S.mode.vdisplay).c_str());
}

void choose_plane(void) {
  drmModePlaneRes *pr = drmModeGetPlaneResources(S.fd);  // overlay planes only (no universal-planes cap)
  std::vector<kms_plane_t> planes;
  for (uint32_t i = 0; pr && i < pr->count_planes; i++) {
    drmModePlane *p = drmModeGetPlane(S.fd, pr->planes[i]);
    if (!p) continue;
    planes.push_back({p->plane_id, p->possible_crtcs, p->crtc_id,
                      std::vector<uint32_t>(p->formats, p->formats + p->count_formats)});
    drmModeFreePlane(p);
  }
  if (pr) drmModeFreePlaneResources(pr);
  int i = kms_pick_plane(planes, S.crtc_index, S.crtc_id, S.fb_format);
  if (i < 0)
    kvo_die(1, "%s", kms_msg_no_plane(S.connector, S.place.width, S.place.height, S.mode.hdisplay,
                          S.mode.vdisplay).c_str());
  S.plane_id = planes[(size_t)i].id;
}

void make_black_buffer(void) {
  struct drm_mode_create_dumb create;
  memset(&create, 0, sizeof create);
  create.width = S.mode.hdisplay;
  create.height = S.mode.vdisplay;
  create.bpp = 32;
  if (drmIoctl(S.fd, DRM_IOCTL_MODE_CREATE_DUMB, &create) != 0)
    kvo_die(1, "%s",
            kms_msg_system_call("creating the screen's black buffer", where(), errno).c_str());
  struct drm_mode_map_dumb map;
  memset(&map, 0, sizeof map);
  map.handle = create.handle;
  // The map offset is a 64-bit cookie, above 4 GiB under a 64-bit kernel
  // also for a 32-bit program: off_t must hold it (_FILE_OFFSET_BITS=64).
  static_assert(sizeof(off_t) >= sizeof map.offset, "off_t cannot hold a DRM map offset");
  void *p = MAP_FAILED;
  if (drmIoctl(S.fd, DRM_IOCTL_MODE_MAP_DUMB, &map) == 0)
    p = mmap(nullptr, (size_t)create.size, PROT_READ | PROT_WRITE, MAP_SHARED, S.fd,
             (off_t)map.offset);
  if (p != MAP_FAILED) {
    memset(p, 0, (size_t)create.size);
    munmap(p, (size_t)create.size);
  } else {  // the kernel's new buffers are zeroed; the border is black all the same
    kvo_say("%s", kms_msg_system_call("clearing the screen's black buffer", where(), errno).c_str());
  }
  uint32_t handles[4] = {create.handle}, pitches[4] = {create.pitch}, offsets[4] = {0};
  if (drmModeAddFB2(S.fd, create.width, create.height, DRM_FORMAT_XRGB8888, handles, pitches,
                    offsets, &S.black_fb, 0) != 0)
    kvo_die(1, "%s", kms_msg_system_call("drmModeAddFB2", where(), errno).c_str());
}

EGLSurface kms_create_surface(EGLDisplay display, EGLConfig config, int width, int height) {
  EGLint visual = 0;
  eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visual);
  S.visual = (uint32_t)visual;
  S.fb_format = kms_scanout_format(S.visual);
  if (!S.fb_format) kvo_die(1, "%s", kms_msg_format(S.visual).c_str());
  if (width != S.place.width || height != S.place.height) kms_place_window(S.place.x, S.place.y, width, height);
  if (!S.place.full_screen) {
    choose_plane();
    make_black_buffer();
  }
  S.surface = gbm_surface_create(S.gbm, (uint32_t)width, (uint32_t)height, S.visual,
                                 GBM_BO_USE_SCANOUT | GBM_BO_USE_RENDERING);
  if (!S.surface)
    kvo_die(1, "%s",
            kms_msg_system_call("gbm_surface_create", where(), errno ? errno : EINVAL).c_str());
  return eglCreateWindowSurface(display, config, (EGLNativeWindowType)(uintptr_t)S.surface,
                                nullptr);
}

struct fb_tag {
  int fd;
  uint32_t fb;
};

void destroy_fb(gbm_bo *, void *data) {
  fb_tag *t = static_cast<fb_tag *>(data);
  if (t->fb) drmModeRmFB(t->fd, t->fb);
  delete t;
}

// The framebuffer of a GBM buffer, made at its first use and kept with it.
uint32_t fb_for(gbm_bo *bo) {
  if (fb_tag *t = static_cast<fb_tag *>(gbm_bo_get_user_data(bo))) return t->fb;
  uint32_t handles[4] = {0}, strides[4] = {0}, offsets[4] = {0};
  uint64_t modifiers[4] = {0};
  int planes = gbm_bo_get_plane_count(bo);
  uint64_t modifier = gbm_bo_get_modifier(bo);
  for (int i = 0; i < planes && i < 4; i++) {
    handles[i] = gbm_bo_get_handle_for_plane(bo, i).u32;
    strides[i] = gbm_bo_get_stride_for_plane(bo, i);
    offsets[i] = gbm_bo_get_offset(bo, i);
    modifiers[i] = modifier;
  }
  uint32_t w = gbm_bo_get_width(bo), h = gbm_bo_get_height(bo), fb = 0;
  int r = -1;
  if (modifier != DRM_FORMAT_MOD_INVALID)
    r = drmModeAddFB2WithModifiers(S.fd, w, h, S.fb_format, handles, strides, offsets, modifiers,
                                   &fb, DRM_MODE_FB_MODIFIERS);
  if (r != 0) r = drmModeAddFB2(S.fd, w, h, S.fb_format, handles, strides, offsets, &fb, 0);
  if (r != 0) kvo_die(1, "%s", kms_msg_system_call("drmModeAddFB2", where(), errno).c_str());
  gbm_bo_set_user_data(bo, new fb_tag{S.fd, fb}, destroy_fb);
  return fb;
}

uint64_t now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)(ts.tv_nsec / 1000000);
}

void say(const std::string &line) {
  if (!line.empty()) kvo_say("%s", line.c_str());
}

// The answer of the flip numbered data; that of an older one, given up on
// when the mode was set again, counts for nothing.
void on_flip(int, unsigned int vblank, unsigned int, unsigned int, void *data) {
  if ((uintptr_t)data != S.flip_seq) return;
  S.flip_pending = 0;
  S.flip_vblank = vblank;
}

// The flip answered: its buffer is on the screen, the one before is free.
void settle_flip(void) {
  if (S.flip_pending || !S.queued) return;
  if (S.shown) gbm_surface_release_buffer(S.surface, S.shown);
  S.shown = S.queued;
  S.queued = nullptr;
}

void handle_drm_events(void) {
  drmEventContext ev;
  memset(&ev, 0, sizeof ev);
  ev.version = 2;
  ev.page_flip_handler = on_flip;
  drmHandleEvent(S.fd, &ev);
  settle_flip();
}

// The switches the signal handlers did (kms_vt.h).
void absorb_vt(void) {
  kms_screen_vt_counts(&S.screen, kms_vt_releases, kms_vt_acquires, &S.vt_releases_seen,
                       &S.vt_acquires_seen);
}

kms_mode_t mode_of(const drmModeModeInfo &m) {
  return {m.hdisplay, m.vdisplay, m.vrefresh, (m.type & DRM_MODE_TYPE_PREFERRED) != 0,
          (m.flags & DRM_MODE_FLAG_INTERLACE) != 0};
}

// The connector asked again: after a hotplug event with a full probe (the
// kernel reads the screen's modes anew), else as the kernel last knew it.
// The second is cheap, and asked twice a second: a connector forced off or
// on through its sysfs status changes without any event on some drivers
// (virtio-gpu under Linux 6.1).
void check_connector(bool probe) {
  S.connector_checked_ms = now_ms();
  drmModeConnector *c = probe ? drmModeGetConnector(S.fd, S.connector_id)
                              : drmModeGetConnectorCurrent(S.fd, S.connector_id);
  if (!c) return;
  kms_link_t link = c->connection == DRM_MODE_CONNECTED      ? KMS_CONNECTED
                    : c->connection == DRM_MODE_DISCONNECTED ? KMS_DISCONNECTED
                                                             : KMS_UNKNOWN;
  std::vector<kms_mode_t> modes;
  for (int i = 0; i < c->count_modes; i++) modes.push_back(mode_of(c->modes[i]));
  const kms_mode_t shown = mode_of(S.mode);
  int same = kms_same_mode(modes, shown);
  if (same >= 0 && link != KMS_DISCONNECTED) S.mode = c->modes[same];
  drmModeFreeConnector(c);
  say(kms_screen_link(&S.screen, link, same, kms_mode_name(shown)));
}

void read_uevents(void) {
  kms_uevent_drain(S.uevent_fd, [](const kms_uevent_t *e) {
    if (!e) {  // some were lost: anything may have changed
      check_connector(true);
      kms_keyboards_device_added(&S.keyboards, now_ms());
    } else if (kms_uevent_is_hotplug(*e, S.path, S.connector_id)) {
      check_connector(true);
    } else if (kms_uevent_is_new_input(*e)) {
      kms_keyboards_device_added(&S.keyboards, now_ms());
    }
  });
  if (now_ms() - S.connector_checked_ms >= 500) check_connector(false);
}

bool screen_suspended(void) {
  absorb_vt();
  return S.screen.vt_away || !S.screen.connected;
}

// A display that does not wait for its vblanks (virtio-gpu answers at
// once): the next frame waits for its turn on the mode's clock (kms_pace.h).
void pace_after_flip(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t now = (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
  const uint64_t until = kms_pace_answered(&S.pace, S.flip_vblank, now);
  if (until > now) {
    const struct timespec at = {(time_t)(until / 1000000000ull), (long)(until % 1000000000ull)};
    // A signal (a stop, a VT switch) cuts the wait short; the frame loop sees it.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
  }
}

// Nothing to show on (another VT in front, no screen, a failure to try
// again): the frame's time passes here, so that the show keeps its pace,
// with the device's events and hotplug read as they come.
void hold(void) {
  const int period = S.mode.vrefresh ? (int)(1000 / S.mode.vrefresh) : 16;
  const uint64_t until = now_ms() + (uint64_t)(period < 5 ? 5 : period > 100 ? 100 : period);
  for (uint64_t now; !kvo_waits_interrupted && (now = now_ms()) < until;) {
    struct pollfd p[2] = {{S.fd, POLLIN, 0}, {S.uevent_fd, POLLIN, 0}};
    int r = poll(p, S.uevent_fd >= 0 ? 2 : 1, (int)(until - now));
    if (r < 0 && errno != EINTR) return;
    if (r > 0 && (p[0].revents & POLLIN)) handle_drm_events();
    if (r > 0 && S.uevent_fd >= 0 && (p[1].revents & POLLIN)) read_uevents();
    absorb_vt();
  }
}

bool read_escape(void);

// Waits for the flip queued; a screen switched off or unplugged that stops
// answering is waited for (kms_flip_wait.h), Escape still ends the show,
// and a switch away or a hotplug that says the screen has gone ends the
// wait with the flip still pending.
void wait_for_flip(void) {
  kms_flip_waiter w;
  w.event_fd = S.fd;
  w.key_fd = S.tty_raw ? STDIN_FILENO : -1;
  w.screen = where();
  w.handle_event = [] {
    drmEventContext ev;
    memset(&ev, 0, sizeof ev);
    ev.version = 2;
    ev.page_flip_handler = on_flip;
    drmHandleEvent(S.fd, &ev);
  };
  w.escape_pressed = read_escape;
  w.say = [](const std::string &line) { kvo_say("%s", line.c_str()); };
  w.give_up = &kvo_waits_interrupted;
  w.watch_fd = S.uevent_fd;
  w.handle_watch = read_uevents;
  w.suspended = screen_suspended;
  switch (kms_wait_for_flip(w, &S.flip_pending)) {
    case KMS_FLIP_ANSWERED: break;
    case KMS_FLIP_SUSPENDED: break;
    case KMS_FLIP_QUIT: S.quit = 1; break;
    case KMS_FLIP_BROKEN:
      kvo_die(1, "the display device of %s failed while waiting for a page flip", where().c_str());
  }
  settle_flip();
}

int set_plane(uint32_t fb) {
  const kms_placement_t &p = S.place;
  // A blocking commit: it returns once the plane shows fb, at a vblank.
  return drmModeSetPlane(S.fd, S.plane_id, S.crtc_id, fb, 0, p.x, p.y, (uint32_t)p.width,
                         (uint32_t)p.height, 0, 0, (uint32_t)p.width << 16,
                         (uint32_t)p.height << 16);
}

// The CRTC set to the mode and fb (or, for a smaller window, the black
// buffer with fb on the plane): 0, or the errno and the call that failed.
int set_mode(uint32_t fb, const char **what) {
  uint32_t primary = S.place.full_screen ? fb : S.black_fb;
  *what = "drmModeSetCrtc";
  if (drmModeSetCrtc(S.fd, S.crtc_id, primary, 0, 0, &S.connector_id, 1, &S.mode) != 0)
    return errno ? errno : EIO;
  S.crtc_set = 1;
  *what = "drmModeSetPlane";
  if (!S.place.full_screen && set_plane(fb) != 0) return errno ? errno : EIO;
  return 0;
}

void kms_present(EGLDisplay display, EGLSurface surface) {
  eglSwapBuffers(display, surface);
  gbm_bo *bo = gbm_surface_lock_front_buffer(S.surface);
  if (!bo) kvo_die(1, "no finished frame to show on %s", where().c_str());
  absorb_vt();
  read_uevents();
  for (;;) {
    const uint64_t now = now_ms();
    switch (kms_screen_step(S.screen, now)) {
      case KMS_STEP_HOLD:
        gbm_surface_release_buffer(S.surface, bo);  // drawn, never shown
        hold();
        return;
      case KMS_STEP_TAKE_MASTER: {
        int err = drmSetMaster(S.fd) == 0 ? 0 : errno;
        say(kms_screen_master(&S.screen, err == 0, err, now));
        continue;
      }
      case KMS_STEP_SET_MODE: {
        const char *what = "";
        int err = set_mode(fb_for(bo), &what);
        absorb_vt();
        // The show's first frame: a screen that cannot be set at all ends it.
        if (err && !S.screen.ever_set && !S.screen.vt_away)
          kvo_die(1, "%s", kms_msg_system_call(what, where(), err).c_str());
        say(kms_screen_set(&S.screen, err, now));
        if (err) continue;  // held, and tried again later
        // Whatever was on its way to the screen is not any longer.
        S.flip_seq++;
        S.flip_pending = 0;
        if (S.queued && S.queued != bo) gbm_surface_release_buffer(S.surface, S.queued);
        if (S.shown && S.shown != bo) gbm_surface_release_buffer(S.surface, S.shown);
        S.queued = nullptr;
        S.shown = bo;
        kms_pace_restart(&S.pace, kms_pace_period_ns(S.mode.clock, S.mode.htotal, S.mode.vtotal,
                                                     S.mode.vrefresh));
        return;
      }
      case KMS_STEP_FLIP: {
        if (!S.place.full_screen) {
          int err = set_plane(fb_for(bo)) == 0 ? 0 : errno;
          absorb_vt();
          say(kms_screen_flip(&S.screen, err));
          if (err) continue;
          if (S.shown) gbm_surface_release_buffer(S.surface, S.shown);
          S.shown = bo;
          return;
        }
        if (S.flip_pending) {  // one given up on while the screen was away
          wait_for_flip();
          if (S.flip_pending || S.quit) {
            gbm_surface_release_buffer(S.surface, bo);
            return;
          }
        }
        uint32_t fb = fb_for(bo);
        S.flip_seq++;
        S.flip_pending = 1;
        int err = drmModePageFlip(S.fd, S.crtc_id, fb, DRM_MODE_PAGE_FLIP_EVENT,
                                  (void *)S.flip_seq) == 0 ? 0 : errno;
        absorb_vt();
        say(kms_screen_flip(&S.screen, err));
        if (err) {
          S.flip_pending = 0;
          continue;  // the mode set again, or held
        }
        S.queued = bo;
        wait_for_flip();
        if (!S.flip_pending) pace_after_flip();
        return;
      }
    }
  }
}

// The keys typed since the last look; true when they hold an Escape press.
bool read_escape(void) {
  unsigned char keys[256];
  ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
  return n > 0 && kms_escape_pressed(keys, (size_t)n);
}

int kms_quit_requested(void) {
  if (kms_keyboards_read(&S.keyboards, "/dev/input", now_ms())) S.quit = 1;
  // The terminal's bytes are read too, so that they do not pile up; its
  // Escape counts where no keyboard can be read (no input group).
  if (S.tty_raw && read_escape()) S.quit = 1;
  return S.quit;
}

const kvo_window_ops kms_ops = {
    kms_get_display, EGL_WINDOW_BIT, kms_display_size, kms_place_window,
    kms_create_surface, kms_present, kms_quit_requested, 1,
};

}  // namespace

// Whether dir holds a card node at all. Without one no show can be on the
// console's display, so the console's lock is not looked at (nor taken).
static bool kms_any_card(const char *dir) {
  DIR *d = opendir(dir);
  if (!d) return false;
  std::vector<std::string> names;
  while (struct dirent *e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  return !kms_card_numbers(names).empty();
}

const kvo_window_ops *kvo_layer_kms_create(void) {
  kms_mode_request_t request;
  const char *mode_env = getenv("KVO_MODE");
  if (!kms_parse_mode_request(mode_env, &request)) kvo_die(2, "%s", kms_msg_bad_mode_request(mode_env).c_str());
  // KVO_WAIT_FOR_SCREEN=1 (the boot unit): no DRM device or no screen yet
  // (a driver loading late, a TV switched on after the machine) is waited
  // for, said once; the kernel's device events say when to look again, and
  // a look every 10 s catches a screen that sends none.
  const char *wait_env = getenv("KVO_WAIT_FOR_SCREEN");
  const bool wait = wait_env && strcmp(wait_env, "1") == 0;
  if (wait_env && *wait_env && !wait && strcmp(wait_env, "0") != 0)
    kvo_die(2, "KVO_WAIT_FOR_SCREEN \"%s\" is not 0 or 1", wait_env);
  // The lock before any device is opened; a machine without a card node is
  // told so without it, unless the show is to wait for one.
  std::string lock, holder;
  if ((wait || kms_any_card("/dev/dri")) && kms_lock_console(&lock, &holder) == KMS_LOCK_HELD) {
    kvo_say("%s", kms_msg_lock_held(lock, holder).c_str());
    return nullptr;
  }
  const int events = wait ? kms_uevent_open() : -1;
  std::vector<int> fds;
  std::vector<kms_device_t> devices;
  kms_choice_t choice;
  for (bool said = false;;) {
    devices = kms_probe_devices("/dev/dri", &fds);
    choice = kms_choose(devices, request);
    if (!wait || (choice.failure != KMS_NO_DEVICE && choice.failure != KMS_NO_DISPLAY)) break;
    kms_close_devices(fds, -1);
    if (!said) kvo_say("%s; waiting for one (KVO_WAIT_FOR_SCREEN=1)", choice.message.c_str());
    said = true;
    struct pollfd p = {events, POLLIN, 0};
    if (poll(&p, events >= 0 ? 1 : 0, 10000) > 0) {
      usleep(200 * 1000);  // udev makes a new device node usable a moment later
      kms_uevent_drain(events, [](const kms_uevent_t *) {});
    }
  }
  if (events >= 0) close(events);
  if (choice.failure != KMS_OK) {
    kms_close_devices(fds, -1);
    kms_lock_release_all();
    kvo_say("%s", choice.message.c_str());
    return nullptr;
  }
  const kms_device_t &dev = devices[choice.device];
  const kms_connector_t &con = dev.connectors[choice.connector];
  S.fd = fds[choice.device];
  kms_close_devices(fds, S.fd);
  S.path = dev.path;
  S.connector = con.name;
  S.connector_id = con.id;
  S.crtc_id = choice.crtc_id;
  S.crtc_index = choice.crtc_index;

  // The connector as just probed; no second probe, so its mode list is the same.
  drmModeConnector *c = drmModeGetConnectorCurrent(S.fd, con.id);
  bool same = c && (size_t)c->count_modes == con.modes.size();
  if (same) S.mode = c->modes[choice.mode];
  if (c) drmModeFreeConnector(c);
  if (!same) {
    close(S.fd);
    S.fd = -1;
    kms_lock_release_all();
    kvo_say("the screen on %s changed while starting; try again", where().c_str());
    return nullptr;
  }
  if (!choice.note.empty()) kvo_say("%s", choice.note.c_str());
  S.saved_crtc = drmModeGetCrtc(S.fd, S.crtc_id);
  S.screen.where = where();
  install_restore();
  console_raw();
  bool in_front = true;
  std::string vt_error;
  if (kms_vt_take(STDIN_FILENO, S.fd, before_vt_away, &in_front, &vt_error) != KMS_VT_NONE &&
      !vt_error.empty())
    kvo_say("%s", vt_error.c_str());
  S.uevent_fd = kms_uevent_open();
  kms_keyboards_scan(&S.keyboards, "/dev/input");
  return &kms_ops;
}

int kvo_layer_kms_usable(void) {
  // Another show on the console: this layer is the one meant, and its
  // create says so, without probing the screen under the other's feet.
  if (!kms_any_card("/dev/dri")) return 0;
  std::string lock, holder;
  if (kms_lock_console(&lock, &holder, false) == KMS_LOCK_HELD) return 1;
  std::vector<int> fds;
  std::vector<kms_device_t> devices = kms_probe_devices("/dev/dri", &fds);
  kms_close_devices(fds, -1);
  kms_failure_t f = kms_choose(devices).failure;
  // A device the user may not open, or one a desktop holds, still means this
  // is the layer meant here: its own message says what to do.
  return f == KMS_OK || f == KMS_NO_PERMISSION || f == KMS_BUSY;
}
