/* A full disk under one file: preloaded into the demo (and the ffmpeg it
 * runs), this library opens /dev/full in place of any file opened for
 * writing whose last path part is $FULL_DISK_FILE, so that every write to
 * that file fails with ENOSPC as on a full disk, wherever the file is
 * made. Everything else is opened as asked. */
#undef _FILE_OFFSET_BITS /* both forms of open are defined here by name */
#undef _TIME_BITS
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

static int is_full(const char *path, int writing) {
  const char *name = getenv("FULL_DISK_FILE");
  if (!writing || !path || !name || !*name) return 0;
  const char *slash = strrchr(path, '/');
  return strcmp(slash ? slash + 1 : path, name) == 0;
}

static int writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

static int mode_writes(const char *mode) { return mode && strpbrk(mode, "wa+") != NULL; }

#define OPEN_LIKE(NAME, ...)                                                   \
  int NAME(__VA_ARGS__ const char *path, int flags, ...) {                     \
    mode_t mode = 0;                                                           \
    if (flags & O_CREAT) {                                                     \
      va_list ap;                                                              \
      va_start(ap, flags);                                                     \
      mode = (mode_t)va_arg(ap, int);                                          \
      va_end(ap);                                                              \
    }                                                                          \
    if (is_full(path, writes(flags))) {                                        \
      path = "/dev/full";                                                      \
      flags &= ~(O_CREAT | O_EXCL | O_TRUNC);                                  \
    }                                                                          \
    return REAL_##NAME(path, flags, mode);                                     \
  }

typedef int (*open_fn)(const char *, int, ...);
typedef int (*openat_fn)(int, const char *, int, ...);
typedef FILE *(*fopen_fn)(const char *, const char *);

#define REAL_open(p, f, m) ((open_fn)dlsym(RTLD_NEXT, "open"))(p, f, m)
#define REAL_open64(p, f, m) ((open_fn)dlsym(RTLD_NEXT, "open64"))(p, f, m)
#define REAL_openat(p, f, m) ((openat_fn)dlsym(RTLD_NEXT, "openat"))(dirfd, p, f, m)
#define REAL_openat64(p, f, m) ((openat_fn)dlsym(RTLD_NEXT, "openat64"))(dirfd, p, f, m)

OPEN_LIKE(open)
OPEN_LIKE(open64)
OPEN_LIKE(openat, int dirfd, )
OPEN_LIKE(openat64, int dirfd, )

static FILE *full_or(const char *symbol, const char *path, const char *mode) {
  fopen_fn real = (fopen_fn)dlsym(RTLD_NEXT, symbol);
  if (is_full(path, mode_writes(mode))) return real("/dev/full", "w");
  return real(path, mode);
}

FILE *fopen(const char *path, const char *mode) { return full_or("fopen", path, mode); }
FILE *fopen64(const char *path, const char *mode) { return full_or("fopen64", path, mode); }
