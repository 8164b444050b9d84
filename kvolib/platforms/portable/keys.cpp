// The queue of keys pressed (kvolib_platform.h): the layers put presses in,
// the application takes them out, oldest first.
#include "kvolib_platform.h"

namespace {

const unsigned kQueued = 32;
int queue[kQueued];
unsigned first, count;

}  // namespace

void kvo_platform_key_pressed(int key) {
  if (key == KVO_KEY_NONE || count == kQueued) return;
  queue[(first + count) % kQueued] = key;
  count++;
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
