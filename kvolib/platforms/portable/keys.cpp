// The keys (kvolib_platform.h): the queue of presses the layers put in and
// the application takes out, oldest first, and the state of each key, held
// now and pressed or released in this tic.
#include "kvolib_platform.h"
#include "platform_keys.h"

namespace {

const unsigned kQueued = 32;
int queue[kQueued];
unsigned first, count;

// One slot per key: the printable characters, then the KVO_KEY_ codes.
const int kFirstChar = 0x20, kLastChar = 0x7e, kFirstCode = 0x101, kLastCode = 0x10f;
const int kSlots = (kLastChar - kFirstChar + 1) + (kLastCode - kFirstCode + 1);
bool down[kSlots];
bool pressed_since[kSlots], released_since[kSlots];  // since the last tic began
bool pressed_tic[kSlots], released_tic[kSlots];      // in the tic now

int slot(int key) {
  if (key >= kFirstChar && key <= kLastChar) return key - kFirstChar;
  if (key >= kFirstCode && key <= kLastCode) return (kLastChar - kFirstChar + 1) + key - kFirstCode;
  return -1;
}

}  // namespace

void kvo_platform_key_pressed(int key) {
  if (key == KVO_KEY_NONE || count == kQueued) return;
  queue[(first + count) % kQueued] = key;
  count++;
}

void kvo_platform_key_changed(int key, int is_down) {
  const int s = slot(key);
  if (s < 0) return;
  if (is_down) {
    kvo_platform_key_pressed(key);
    if (!down[s]) pressed_since[s] = true;
    down[s] = true;
  } else if (down[s]) {
    down[s] = false;
    released_since[s] = true;
  }
}

void kvo_platform_keys_release_all(void) {
  for (int s = 0; s < kSlots; s++)
    if (down[s]) {
      down[s] = false;
      released_since[s] = true;
    }
}

void kvo_platform_keys_tic(void) {
  for (int s = 0; s < kSlots; s++) {
    pressed_tic[s] = pressed_since[s];
    released_tic[s] = released_since[s];
    pressed_since[s] = released_since[s] = false;
  }
}

int kvo_key_down(int key) {
  const int s = slot(key);
  return s >= 0 && down[s] ? 1 : 0;
}

int kvo_key_pressed(int key) {
  const int s = slot(key);
  return s >= 0 && pressed_tic[s] ? 1 : 0;
}

int kvo_key_released(int key) {
  const int s = slot(key);
  return s >= 0 && released_tic[s] ? 1 : 0;
}

// The window's input is read where the layer reads it: with the look for
// its end (display.cpp), which reports the keys it finds.
int kvo_platform_next_key(void) {
  kvo_platform_quit_requested();
  if (count == 0) return KVO_KEY_NONE;
  const int key = queue[first];
  first = (first + 1) % kQueued;
  count--;
  return key;
}
