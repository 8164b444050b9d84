// PNG frames: encoded in memory, then written, so that a full disk is never
// a frame of 0 bytes.
#include "capture_png.h"

#include <errno.h>
#include <fcntl.h>
#include <lodepng.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "kvolib_message.h"

std::string capture_png_path(const std::string &dir, uint64_t frame) {
  char name[32];
  snprintf(name, sizeof name, "/frame-%06llu.png", (unsigned long long)frame);
  return dir + name;
}

// 0 or the errno of the first write or close that failed.
static int write_file(const std::string &path, const unsigned char *data, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno ? errno : EIO;
  size_t done = 0;
  int e = 0;
  while (done < size && e == 0) {
    const ssize_t k = write(fd, data + done, size - done);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) e = errno;
    else if (k == 0) e = EIO;
    else done += (size_t)k;
  }
  if (close(fd) != 0 && e == 0) e = errno;
  return e;
}

std::string capture_png_write(CaptureFrame &frame, const std::string &dir) {
  const std::string path = capture_png_path(dir, frame.number);
  // Turned over in place: the writer owns the frame, and a second buffer
  // of a frame's size for each one in flight would double what the queue
  // holds.
  const size_t stride = (size_t)frame.width * 4, h = (size_t)frame.height;
  unsigned char *rows = frame.pixels.data();
  for (size_t top = 0, bottom = h - 1; h > 0 && top < bottom; top++, bottom--)
    std::swap_ranges(rows + top * stride, rows + (top + 1) * stride, rows + bottom * stride);
  unsigned char *png = nullptr;
  size_t size = 0;
  const unsigned err =
      lodepng_encode32(&png, &size, rows, (unsigned)frame.width, (unsigned)frame.height);
  if (err) {
    free(png);
    return "cannot write " + path + ": " + lodepng_error_text(err);
  }
  const int e = write_file(path, png, size);
  free(png);
  if (e == 0) return "";
  return "cannot write " + path + ": " + kvo_error_text(e);  // safe on a writer thread
}
