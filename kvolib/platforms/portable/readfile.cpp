// Whole-file reads of the program's inputs (the atlas, scene files): opened
// without blocking and only when they are regular files, read up to a bound.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kvolib_platform.h"

// O_NONBLOCK makes the open itself return at once: a FIFO with no writer
// would otherwise hang it for ever. A regular file reads the same with or
// without the flag.
static int open_input(const char *path, uint64_t *file_size) {
  if (path == nullptr || *path == '\0') return -ENOENT;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    close(fd);
    return -e;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return KVO_INPUT_NOT_REGULAR - (long)(st.st_mode & S_IFMT);
  }
  if (file_size) *file_size = (uint64_t)st.st_size;
  return fd;
}

static long read_up_to(int fd, unsigned char *buffer, size_t max) {
  size_t got = 0;
  while (got < max) {
    const ssize_t k = read(fd, buffer + got, max - got);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return -errno;
    if (k == 0) break;
    got += (size_t)k;
  }
  return (long)got;
}

long kvo_platform_read_input(const char *path, unsigned char *buffer, size_t max,
                             uint64_t *file_size) {
  const int fd = open_input(path, file_size);
  if (fd < 0) return fd;
  const long got = read_up_to(fd, buffer, max);
  close(fd);
  return got;
}

long kvo_platform_read_input_alloc(const char *path, size_t max, unsigned char **bytes,
                                   uint64_t *file_size) {
  *bytes = nullptr;
  uint64_t size = 0;
  const int fd = open_input(path, &size);
  if (fd < 0) return fd;
  if (file_size) *file_size = size;
  const size_t want = size < (uint64_t)max ? (size_t)size : max;
  unsigned char *buffer = (unsigned char *)malloc(want ? want : 1);
  if (buffer == nullptr) {
    close(fd);
    return -ENOMEM;
  }
  const long got = read_up_to(fd, buffer, want);
  close(fd);
  if (got < 0) {
    free(buffer);
    return got;
  }
  *bytes = buffer;
  return got;
}

static const char *kind_of(mode_t type) {
  switch (type) {
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFSOCK: return "a socket";
    default: return "not a plain file";
  }
}

const char *kvo_platform_input_error(long result) {
  static char text[160];
  if (result <= KVO_INPUT_NOT_REGULAR) {
    snprintf(text, sizeof text, "not a regular file (%s)",
             kind_of((mode_t)(KVO_INPUT_NOT_REGULAR - result)));
  } else if (result == -ENOENT) {
    snprintf(text, sizeof text, "missing");
  } else {
    snprintf(text, sizeof text, "unreadable (%s)", kvo_error_text((int)-result));
  }
  return text;
}
