// The page's input to the show: the mouse from the canvas's pointer events,
// Escape to end, the keys pressed and released, and the page's visibility, which pauses
// the tic clock (and tells the pause listeners) while the tab is hidden.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <string.h>

#include "kvolib_platform.h"
#include "kvolib_hooks.h"
#include "kvolib_web.h"
#include "platform_keys.h"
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

// A key of the page as a platform key, as on x11: by the key's place
// (event.code: "KeyA" is 'a' whatever the layout's shift or caps lock
// make of it, and its press and release agree), else by the character it
// types; KVO_KEY_NONE for any other.
static int web_key(const char *code, const char *key) {
  static const struct {
    const char *code;
    int key;
  } named[] = {
      {"ArrowLeft", KVO_KEY_LEFT},   {"ArrowRight", KVO_KEY_RIGHT},    {"ArrowUp", KVO_KEY_UP},
      {"ArrowDown", KVO_KEY_DOWN},   {"Enter", KVO_KEY_ENTER},         {"NumpadEnter", KVO_KEY_ENTER},
      {"Backspace", KVO_KEY_BACKSPACE}, {"Tab", KVO_KEY_TAB},          {"ShiftLeft", KVO_KEY_SHIFT},
      {"ShiftRight", KVO_KEY_SHIFT}, {"ControlLeft", KVO_KEY_CTRL},    {"ControlRight", KVO_KEY_CTRL},
      {"AltLeft", KVO_KEY_ALT},      {"AltRight", KVO_KEY_ALT},        {"Space", ' '},
      {"Minus", '-'},                {"Equal", '='},                   {"BracketLeft", '['},
      {"BracketRight", ']'},         {"Backslash", '\\'},              {"Semicolon", ';'},
      {"Quote", '\''},               {"Comma", ','},                   {"Period", '.'},
      {"Slash", '/'},                {"Backquote", '`'},
  };
  for (const auto &n : named)
    if (strcmp(code, n.code) == 0) return n.key;
  if (strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == 0)
    return code[3] - 'A' + 'a';
  if (strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == 0) return code[5];
  // Named keys the page does not place ("ArrowLeft" with no code).
  for (const auto &n : named)
    if (strcmp(key, n.code) == 0) return n.key;
  if (key[0] >= ' ' && key[0] < 0x7f && key[1] == 0)
    return key[0] >= 'A' && key[0] <= 'Z' ? key[0] - 'A' + 'a' : key[0];
  return KVO_KEY_NONE;
}

// Escape ends the show; every other key goes to the keys, down and up.
static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent *event, void *) {
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  if (strcmp(event->key, "Escape") == 0) {
    if (down) quit = 1;
    return EM_FALSE;
  }
  kvo_platform_key_changed(web_key(event->code, event->key), down ? 1 : 0);
  return EM_FALSE;
}

// The page lost the keyboard: no key stays held.
static EM_BOOL on_blur(int, const EmscriptenFocusEvent *, void *) {
  kvo_platform_keys_release_all();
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
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, on_key);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_blur);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on_visibility);
  EmscriptenVisibilityChangeEvent now;
  if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS && now.hidden)
    set_paused(1);
  listen_to_pointer();
}
