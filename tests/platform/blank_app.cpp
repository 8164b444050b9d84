// A minimal application on the library: clears every frame to a grey level
// (KVO_TEST_GREY, default 128) and draws nothing. For whole-program tests of
// the platform layer before any assets exist.
#include <stdlib.h>

#include "kvolib.h"

const char *kvo_application_title = "kvolib blank test";
static unsigned grey = 128;

int kvo_application_init(void) {
  if (const char *g = getenv("KVO_TEST_GREY")) grey = (unsigned)atoi(g);
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_alphamode = 1;
  kvo_init();
  return 0;
}
int kvo_application_update(void) { return 0; }
int kvo_application_drawframe(void) {
  kvo_clear(grey, grey, grey, 255);
  return 0;
}
