// A minimal application on the library: clears every frame to a grey level
// (KVO_TEST_GREY, default 128) and draws nothing. For whole-program tests of
// the platform layer before any assets exist. With KVO_TEST_KEYS=1 each
// update says which of Left and X were pressed or released in its tic, and
// whether they are held ("key left pressed, held").
#include <stdlib.h>

#include "kvolib.h"

const char *kvo_application_title = "kvolib blank test";
static unsigned grey = 128;
static bool report_keys;

int kvo_application_init(void) {
  if (const char *g = getenv("KVO_TEST_GREY")) grey = (unsigned)atoi(g);
  report_keys = getenv("KVO_TEST_KEYS") != nullptr;
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_alphamode = 1;
  kvo_init();
  return 0;
}
int kvo_application_update(void) {
  if (!report_keys) return 0;
  static const struct {
    int key;
    const char *name;
  } keys[] = {{KVO_KEY_LEFT, "left"}, {'x', "x"}};
  for (const auto &k : keys) {
    const char *held = kvo_key_down(k.key) ? "held" : "not held";
    if (kvo_key_pressed(k.key)) kvo_say("key %s pressed, %s", k.name, held);
    if (kvo_key_released(k.key)) kvo_say("key %s released, %s", k.name, held);
  }
  return 0;
}
int kvo_application_drawframe(void) {
  kvo_clear(grey, grey, grey, 255);
  return 0;
}
