// The page's input to the show: the mouse from the canvas's pointer events,
// Escape to end, the keys pressed, and the page's visibility, which pauses
// the tic clock (and tells the pause listeners) while the tab is hidden.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <string.h>

#include "kvolib_platform.h"
#include "kvolib_web.h"
#include "web_platform.h"

int dtmp_mousex, dtmp_mousey, dtmp_mousedown;

// As on the Linux mouse device: the cursor starts at (640, 400 from the
// bottom), and a press is reported by one poll, which then moves nothing.
static int x = 640, y_from_bottom = 400;
static int pointer_seen;
static int pending_press;  // button bits of the last press not yet polled
static int quit;

extern "C" {

// Canvas coordinates in device pixels of the drawing buffer, top-left origin.
EMSCRIPTEN_KEEPALIVE void kvo_web_pointer_move(int px, int py) {
  x = px;
  y_from_bottom = kvo_screen_height - py;
  pointer_seen = 1;
}

// DOM button numbers: 0 left, 1 middle, 2 right; the device's bits: 1 left,
// 2 right, 4 middle.
EMSCRIPTEN_KEEPALIVE void kvo_web_pointer_down(int button) {
  static const int bits[3] = {1, 4, 2};
  if (button >= 0 && button < 3) pending_press = bits[button];
}

}  // extern "C"

void kvo_platform_set_mouse_device(const char *) {}

int get_mouse(int *outx, int *outy) {
  if (pending_press) {
    const int press = pending_press;
    pending_press = 0;
    return press;
  }
  *outx = x;
  *outy = pointer_seen ? kvo_screen_height - y_from_bottom : kvo_screen_height - 400;
  return 0;
}

int kvo_platform_quit_requested(void) { return quit; }

// Escape ends the show; the arrows and the keys that type one printable
// character are reported as keys (kvo_platform_next_key), as on x11.
static EM_BOOL on_key(int, const EmscriptenKeyboardEvent *event, void *) {
  const char *k = event->key;
  if (strcmp(k, "Escape") == 0) quit = 1;
  else if (strcmp(k, "ArrowLeft") == 0) kvo_platform_key_pressed(KVO_KEY_LEFT);
  else if (strcmp(k, "ArrowRight") == 0) kvo_platform_key_pressed(KVO_KEY_RIGHT);
  else if (strcmp(k, "ArrowUp") == 0) kvo_platform_key_pressed(KVO_KEY_UP);
  else if (strcmp(k, "ArrowDown") == 0) kvo_platform_key_pressed(KVO_KEY_DOWN);
  else if (k[0] >= ' ' && k[0] < 0x7f && k[1] == 0)
    kvo_platform_key_pressed(k[0] >= 'A' && k[0] <= 'Z' ? k[0] - 'A' + 'a' : k[0]);
  return EM_FALSE;
}

// ---- visibility and the clock ----

static void (*listeners[4])(int paused);
static int paused;
static double hidden_since, hidden_total;

int kvo_web_add_pause_listener(void (*listener)(int)) {
  for (auto &slot : listeners)
    if (!slot) {
      slot = listener;
      return 0;
    }
  return -1;
}

int kvo_web_paused(void) { return paused; }

static void set_paused(int now_paused) {
  if (now_paused == paused) return;
  paused = now_paused;
  if (paused)
    hidden_since = emscripten_get_now();
  else
    hidden_total += emscripten_get_now() - hidden_since;
  for (auto listener : listeners)
    if (listener) listener(paused);
}

// The page's time less the time it spent hidden: a hidden tab owes the
// show no tics when it comes back.
static uint64_t page_time_ms(void) {
  const double now = paused ? hidden_since : emscripten_get_now();
  return (uint64_t)(now - hidden_total);
}

static EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent *event, void *) {
  set_paused(event->hidden ? 1 : 0);
  return EM_FALSE;
}

// Pointer events in CSS pixels, to the drawing buffer's pixels; the page
// may show the canvas scaled to fit (object-fit: contain) after a resize.
EM_JS(void, listen_to_pointer, (), {
  var canvas = Module['canvas'];
  function place(e) {
    var box = canvas.getBoundingClientRect();
    var scale = Math.min(box.width / canvas.width, box.height / canvas.height) || 1;
    var left = box.left + (box.width - canvas.width * scale) / 2;
    var top = box.top + (box.height - canvas.height * scale) / 2;
    _kvo_web_pointer_move(Math.round((e.clientX - left) / scale), Math.round((e.clientY - top) / scale));
  }
  canvas.addEventListener('pointermove', place);
  canvas.addEventListener('pointerdown', function(e) {
    place(e);
    _kvo_web_pointer_down(e.button);
  });
  canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
});

void kvo_web_install_input(void) {
  kvo_platform_set_clock(page_time_ms);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, on_key);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on_visibility);
  EmscriptenVisibilityChangeEvent now;
  if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS && now.hidden)
    set_paused(1);
  listen_to_pointer();
}
