// The show's trace: see trace.h.
#include "trace.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kvolib.h"

void trace(const char *format, ...) {
  static int wanted = -1;
  if (wanted < 0) {
    const char *v = getenv("KVO_TRACE");
    wanted = v && strcmp(v, "1") == 0;
  }
  if (!wanted) return;
  char what[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(what, sizeof what, format, ap);
  va_end(ap);
  // Show time on the platform's clock (virtual time in a capture), from the
  // first line, which the show's first scene says at its start.
  static uint64_t start;
  const uint64_t now = kvo_platform_now_ms();
  if (!start) start = now ? now : 1;
  const long ms = (long)(now - start);
  kvo_say("%s, %ld.%02ld s", what, ms / 1000, ms % 1000 / 10);
}
