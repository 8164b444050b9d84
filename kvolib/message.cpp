// The message channel: "<program>: <what>" on standard error.
#include "kvolib_message.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Formats each message behind the program's name and writes it to standard error. kvo_say and
// kvo_die share say, which takes the name from kvo_program_name; if none was set, that call fills
// this buffer on first use.
static char program_name[64];

void kvo_set_program_name(const char *name) {
  if (!name || !*name) return;
  const char *slash = strrchr(name, '/');
  if (slash && slash[1]) name = slash + 1;
  snprintf(program_name, sizeof program_name, "%s", name);
}

const char *kvo_program_name(void) {
  if (!program_name[0]) kvo_set_program_name(program_invocation_short_name);
  return program_name[0] ? program_name : "kvolib";
}

static void say(const char *format, va_list args) {
  // One write of the whole line, so that lines of two processes never mix.
  char line[1024];
  int n = snprintf(line, sizeof line, "%s: ", kvo_program_name());
  if (n < 0) return;
  if ((size_t)n < sizeof line) {
    int m = vsnprintf(line + n, sizeof line - n, format, args);
    // vsnprintf returns the length it wanted, which can exceed the buffer. An overlong text is cut
    // to 1022 bytes, so the newline takes index 1022 and still ends the line.
    if (m > 0) n = (size_t)(n + m) < sizeof line - 1 ? n + m : (int)sizeof line - 2;
  }
  line[n++] = '\n';
  fflush(stdout);
  fwrite(line, 1, (size_t)n, stderr);
}

void kvo_say(const char *format, ...) {
  va_list args;
  va_start(args, format);
  say(format, args);
  va_end(args);
}

void kvo_die(int status, const char *format, ...) {
  va_list args;
  va_start(args, format);
  say(format, args);
  va_end(args);
  exit(status);
}
