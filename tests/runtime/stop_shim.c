/* A stop at an exact moment: preloaded into the demo, this library sends
 * the process SIGTERM (as kill(1) would: to the process, not a thread)
 * just after a chosen call returns. $STOP_AFTER names it, "CALL NAME N":
 * the Nth call (from 1) of CALL, one of mkdtemp, fopen or open, whose
 * path's last part starts with NAME. Every call goes through as asked. The
 * programs the demo starts run without it. */
#undef _FILE_OFFSET_BITS /* both forms of open are defined here by name */
#undef _TIME_BITS
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static char c[16], name[256];
static int n;     /* 0: no stop asked for */
static int calls; /* of the chosen call and name so far, on any thread */

/* The choice is read once, and the programs the demo starts (ffmpeg) run
 * without this library. */
__attribute__((constructor)) static void choose(void) {
  const char *want = getenv("STOP_AFTER");
  if (!want || sscanf(want, "%15s %255s %d", c, name, &n) != 3) n = 0;
  unsetenv("LD_PRELOAD");
  unsetenv("STOP_AFTER");
}

static void after(const char *call, const char *path) {
  if (n <= 0 || !path || strcmp(c, call) != 0) return;
  const char *slash = strrchr(path, '/');
  const char *last = slash ? slash + 1 : path;
  if (strncmp(last, name, strlen(name)) != 0) return;
  if (__atomic_add_fetch(&calls, 1, __ATOMIC_SEQ_CST) == n) kill(getpid(), SIGTERM);
}

char *mkdtemp(char *path) {
  typedef char *(*fn)(char *);
  char *made = ((fn)dlsym(RTLD_NEXT, "mkdtemp"))(path);
  if (made) after("mkdtemp", made);
  return made;
}

typedef FILE *(*fopen_fn)(const char *, const char *);

static FILE *fopen_as(const char *symbol, const char *path, const char *mode) {
  FILE *f = ((fopen_fn)dlsym(RTLD_NEXT, symbol))(path, mode);
  if (f) after("fopen", path);
  return f;
}

FILE *fopen(const char *path, const char *mode) { return fopen_as("fopen", path, mode); }
FILE *fopen64(const char *path, const char *mode) { return fopen_as("fopen64", path, mode); }

typedef int (*open_fn)(const char *, int, ...);

static int open_as(const char *symbol, const char *path, int flags, va_list ap) {
  const mode_t mode = (flags & O_CREAT) ? (mode_t)va_arg(ap, int) : 0;
  const int fd = ((open_fn)dlsym(RTLD_NEXT, symbol))(path, flags, mode);
  if (fd >= 0) after("open", path);
  return fd;
}

int open(const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int fd = open_as("open", path, flags, ap);
  va_end(ap);
  return fd;
}

int open64(const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int fd = open_as("open64", path, flags, ap);
  va_end(ap);
  return fd;
}
