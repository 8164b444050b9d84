// The table of window layers and the choice among them.
#include <stdlib.h>
#include <string.h>

#include "kvolib_message.h"
#include "window_layer.h"

const kvo_window_ops *kvo_layer_x11_create(void);
const kvo_window_ops *kvo_layer_headless_create(void);
const kvo_window_ops *kvo_layer_kms_create(void);
int kvo_layer_kms_usable(void);

// x11 must stay first, since the DISPLAY case picks entry 0 by index; the null name ends each
// walk. A null usable keeps a layer out of the probing.
const kvo_window_layer kvo_window_layers[] = {
    {"x11", kvo_layer_x11_create, nullptr},
    {"headless", kvo_layer_headless_create, nullptr},
    {"kms", kvo_layer_kms_create, kvo_layer_kms_usable},
    {nullptr, nullptr, nullptr},
};

// A variable set to an empty string counts as unset.
static int env_set(const char *name) {
  const char *v = getenv(name);
  return v != nullptr && v[0] != '\0';
}

// *exit_status is written only when null is returned: 2 for an unknown name, 1 for no display.
const kvo_window_layer *kvo_choose_window_layer(int *exit_status) {
  const char *want = getenv("KVO_VIDEO");
  if (want != nullptr && want[0] != '\0') {
    // A layer asked for by name is returned without calling its usable.
    for (const kvo_window_layer *l = kvo_window_layers; l->name; l++)
      if (strcmp(l->name, want) == 0) return l;
    char names[128] = "";
    for (const kvo_window_layer *l = kvo_window_layers; l->name; l++) {
      // The bound leaves room for the terminator, so a longer table cuts the list short.
      if (names[0]) strncat(names, ", ", sizeof names - strlen(names) - 1);
      strncat(names, l->name, sizeof names - strlen(names) - 1);
    }
    kvo_say("unknown KVO_VIDEO \"%s\" (valid: %s)", want, names);
    *exit_status = 2;
    return nullptr;
  }
  if (env_set("DISPLAY")) return &kvo_window_layers[0];
  // Under WAYLAND_DISPLAY without DISPLAY nothing is probed.
  if (!env_set("WAYLAND_DISPLAY")) {
    for (const kvo_window_layer *l = kvo_window_layers; l->name; l++)
      if (l->usable && l->usable()) return l;
  }
  kvo_say("no display found (DISPLAY is not set); KVO_VIDEO=headless renders offscreen");
  *exit_status = 1;
  return nullptr;
}
