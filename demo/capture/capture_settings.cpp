// KVO_CAPTURE and KVO_FPS.
#include "capture_settings.h"

#include <stdlib.h>

#include "kvolib_message.h"

bool capture_read_settings(CaptureSettings *out) {
  const char *d = getenv("KVO_CAPTURE");
  if (!d || !*d) return false;
  if (const char *f = getenv("KVO_FPS")) {
    char *end = nullptr;
    long v = strtol(f, &end, 10);
    if (end == f || *end != '\0' || v <= 0 || v > 1000)
      kvo_die(2, "KVO_FPS \"%s\" is not a frame rate from 1 to 1000", f);
    out->fps = (uint32_t)v;
  }
  // The runtime ends the run after KVO_FRAMES frames (and refuses a bad
  // value); here it only shortens the length the progress line counts to.
  if (const char *n = getenv("KVO_FRAMES")) {
    char *end = nullptr;
    long v = strtol(n, &end, 10);
    if (end != n && *end == '\0' && v > 0) out->frames = (uint64_t)v;
  }
  out->dir = d;
  while (out->dir.size() > 1 && out->dir.back() == '/') out->dir.pop_back();
  return true;
}
