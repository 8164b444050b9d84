// The smallest program on the library: starts the window and draws nothing.
// The kms tests run it to see the layer's start-up failures as a user would.
#include "kvolib.h"

const char *kvo_application_title = "kms layer test";

int kvo_application_init(void) {
  kvo_init();
  return 0;
}
int kvo_application_update(void) { return 0; }
int kvo_application_drawframe(void) { return 0; }
