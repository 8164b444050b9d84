/*
 * Opens a path once, checks the open descriptor for type and size, then reads the file into
 * memory. Each failure goes through one helper that records the reason, closes the descriptor if
 * there is one and returns -1, so the caller gets either the bytes or a reason.
 */
#include "module_file.h"

#include "kvolib_message.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// Callers build text before the call, so errno is read before close can change it.
int refuse(std::string &why, const std::string &text, int fd) {
  why = text;
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

int readmodulefile(const char *path, std::vector<char> &bytes, std::string &why) {
  bytes.clear();
  // Without blocking: opening a FIFO that has no writer would wait for one.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return refuse(why, "missing", -1);
    return refuse(why, std::string("unreadable (") + kvo_error_text(errno) + ")", -1);
  }
  struct stat st;
  // Asking the descriptor, not the path, makes sure the file checked is the one read.
  if (fstat(fd, &st) != 0) return refuse(why, std::string("unreadable (") + kvo_error_text(errno) + ")", fd);
  if (!S_ISREG(st.st_mode)) return refuse(why, std::string("not a regular file (") + kind_of(st.st_mode) + ")", fd);
  if ((uint64_t)st.st_size > kModuleFileMaxBytes)
    return refuse(why, "too large (" + std::to_string((long long)st.st_size) + " bytes; at most " +
                           std::to_string(kModuleFileMaxBytes >> 20) + " MiB)", fd);
  if (st.st_size == 0) return refuse(why, "empty", fd);
  bytes.resize((size_t)st.st_size);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes.clear();
      return refuse(why, std::string("unreadable (") + kvo_error_text(errno) + ")", fd);
    }
    if (n == 0) break;  // shrank while being read: take what is there
    got += (size_t)n;
  }
  // A file that grew while being read is cut at the size first seen; one that shrank loses the
  // zero-filled tail.
  bytes.resize(got);
  close(fd);
  return 0;
}
