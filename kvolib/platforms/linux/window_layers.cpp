// The table of window layers and the choice among them.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kvolib_message.h"
#include "window_layer.h"

// Picks the window layer from environment variables and a fixed table. A nonempty KVO_VIDEO must
// match a table name exactly or be the query word; otherwise the automatic choice decides, and the
// query uses that same function, so both agree. The caller gets a table entry whose create it runs
// itself, or null and an exit status.
const kvo_window_ops *kvo_layer_x11_create(void);
const kvo_window_ops *kvo_layer_headless_create(void);
const kvo_window_ops *kvo_layer_kms_create(void);
int kvo_layer_kms_usable(void);

// Order matters: automatic_layer takes entry 0 when DISPLAY is set, and otherwise the first entry
// whose probe succeeds. The null name ends every loop over the table.
const kvo_window_layer kvo_window_layers[] = {
    {"x11", kvo_layer_x11_create, nullptr},
    {"headless", kvo_layer_headless_create, nullptr},
    {"kms", kvo_layer_kms_create, kvo_layer_kms_usable},
    {nullptr, nullptr, nullptr},
};

static int env_set(const char *name) {
  const char *v = getenv(name);
  return v != nullptr && v[0] != '\0';
}

// The choice when KVO_VIDEO names no layer, or null when none would run.
static const kvo_window_layer *automatic_layer(void) {
  if (env_set("DISPLAY")) return &kvo_window_layers[0];
  // With only WAYLAND_DISPLAY set no probe runs, so the result is null and KVO_VIDEO must name a
  // layer.
  if (!env_set("WAYLAND_DISPLAY")) {
    for (const kvo_window_layer *l = kvo_window_layers; l->name; l++)
      if (l->usable && l->usable()) return l;
  }
  return nullptr;
}

// KVO_VIDEO=which: scripts ask the program rather than guess its choice.
static void print_automatic_layer(int *exit_status) {
  const kvo_window_layer *l = automatic_layer();
  // printf may only fill the buffer, so a failed write can first show at the flush.
  if (printf("%s\n", l ? l->name : "none") < 0 || fflush(stdout) != 0) {
    kvo_say("cannot write the window layer's name to standard output");
    *exit_status = 1;
    return;
  }
  *exit_status = 0;
}

const kvo_window_layer *kvo_choose_window_layer(int *exit_status) {
  const char *want = getenv("KVO_VIDEO");
  if (want != nullptr && want[0] != '\0') {
    if (strcmp(want, "which") == 0) {
      print_automatic_layer(exit_status);
      return nullptr;
    }
    for (const kvo_window_layer *l = kvo_window_layers; l->name; l++)
      if (strcmp(l->name, want) == 0) return l;
    char names[128] = "";
    for (const kvo_window_layer *l = kvo_window_layers; l->name; l++) {
      // strncat's limit leaves out the terminating zero, hence the - 1; a longer list would be cut
      // short, not overflow.
      if (names[0]) strncat(names, ", ", sizeof names - strlen(names) - 1);
      strncat(names, l->name, sizeof names - strlen(names) - 1);
    }
    kvo_say("unknown KVO_VIDEO \"%s\" (valid: %s)", want, names);
    *exit_status = 2;
    return nullptr;
  }
  if (const kvo_window_layer *l = automatic_layer()) return l;
  kvo_say("no display found (DISPLAY is not set); KVO_VIDEO=headless renders offscreen");
  *exit_status = 1;
  return nullptr;
}
