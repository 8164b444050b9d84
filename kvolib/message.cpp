// The message channel: "<program>: <what>" on standard error, or a
// program's own output (kvolib_message.h).
#include "kvolib_message.h"
#include "kvolib_platform.h"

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

// strerror_r comes in two forms: glibc's returns the text (perhaps not in
// the buffer), the POSIX one (musl, the browser build) returns 0 and fills
// the buffer.
[[maybe_unused]] static const char *error_text(const char *returned, const char *) {
  return returned;
}
[[maybe_unused]] static const char *error_text(int returned, const char *buffer) {
  return returned == 0 ? buffer : "Unknown error";
}

const char *kvo_error_text(int errnum) {
  static thread_local char text[160];
  char raw[128];
  const char *from = error_text(strerror_r(errnum, raw, sizeof raw), raw);
  size_t n = 0;
  while (*from && n + 1 < sizeof text) {
    if (strncmp(from, "directory", 9) == 0 || strncmp(from, "Directory", 9) == 0) {
      const char *word = *from == 'D' ? "Folder" : "folder";
      for (const char *w = word; *w && n + 1 < sizeof text; w++) text[n++] = *w;
      from += 9;
    } else {
      text[n++] = *from++;
    }
  }
  text[n] = 0;
  return text;
}

static kvo_log_output_t log_output;
static void *log_userdata;

void kvo_set_log_output(kvo_log_output_t output, void *userdata) {
  log_output = output;
  log_userdata = userdata;
}

// "<program>: " before the text unless a program takes the text itself.
static void say(const char *format, va_list args) {
  const kvo_log_output_t output = log_output;
  void *const userdata = log_userdata;
  char line[1024];
  int n = 0;
  if (!output) {
    n = snprintf(line, sizeof line, "%s: ", kvo_program_name());
    if (n < 0 || (size_t)n >= sizeof line - 1) n = 0;
  }
  int m = vsnprintf(line + n, sizeof line - n, format, args);
  if (m > 0) n = (size_t)(n + m) < sizeof line - 1 ? n + m : (int)sizeof line - 2;
  line[n] = 0;
  if (output) {
    output(userdata, line);
    return;
  }
  // One write of the whole line, so that lines of two processes never mix.
  line[n++] = '\n';
  fflush(stdout);  // what the program printed before comes first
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

// The platform's one-line reports keep their "[title] text" form, on the
// same channel as every other message.
void kvo_platform_fatal(const char *title, const char *text) { kvo_say("[%s] %s", title, text); }
