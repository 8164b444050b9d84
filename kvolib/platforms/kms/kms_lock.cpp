// The console display's lock (see kms_lock.h).
#include "kms_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kvolib_message.h"

namespace {

const char kName[] = "kvolib-kms.lock";

// Locks held by this process, by path: asking again is not a second show.
struct held_lock {
  std::string path;
  int fd;
};
held_lock held[4];
int held_count;

std::string read_holder(int fd) {
  char text[128];
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return "pid unknown";
  text[n] = '\0';
  char *end = strchr(text, '\n');
  if (end) *end = '\0';
  char *space = strchr(text, ' ');
  long pid = strtol(text, nullptr, 10);
  if (pid <= 0) return "pid unknown";
  std::string program = space && space[1] ? space + 1 : "";
  return (program.empty() ? "" : program + ", ") + "pid " + std::to_string(pid);
}

}  // namespace

kms_lock_result_t kms_lock_take(const std::string &dir, std::string *holder, bool keep) {
  holder->clear();
  const std::string path = dir + "/" + kName;
  for (int i = 0; i < held_count; i++)
    if (held[i].path == path) return KMS_LOCK_TAKEN;
  // Another user's lock file cannot be opened for writing in a shared
  // folder; reading is enough to take part in the lock.
  bool writable = true;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    writable = false;
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) return KMS_LOCK_NONE;
  // fchmod so that a umask of 077 does not keep other users from the file.
  if (writable) (void)fchmod(fd, 0644);
  int r;
  do r = flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    bool busy = errno == EWOULDBLOCK;
    if (busy) *holder = read_holder(fd);
    close(fd);
    return busy ? KMS_LOCK_HELD : KMS_LOCK_NONE;
  }
  if (!keep) {
    close(fd);
    return KMS_LOCK_TAKEN;
  }
  if (writable) {
    char text[128];
    int n = snprintf(text, sizeof text, "%ld %s\n", (long)getpid(), kvo_program_name());
    // The pid is only for the refused program's message: a failed write
    // leaves the lock as good.
    if (ftruncate(fd, 0) == 0 && n > 0) (void)!pwrite(fd, text, (size_t)n, 0);
  }
  if (held_count < (int)(sizeof held / sizeof held[0])) held[held_count++] = {path, fd};
  return KMS_LOCK_TAKEN;
}

kms_lock_result_t kms_lock_console(std::string *path, std::string *holder, bool keep) {
  std::string dirs[2] = {"/run/lock", ""};
  if (const char *xdg = getenv("XDG_RUNTIME_DIR"))
    if (*xdg == '/') dirs[1] = xdg;
  for (const std::string &dir : dirs) {
    if (dir.empty()) continue;
    kms_lock_result_t r = kms_lock_take(dir, holder, keep);
    *path = dir + "/" + kName;
    if (r != KMS_LOCK_NONE) return r;
  }
  path->clear();
  return KMS_LOCK_NONE;
}

void kms_lock_release_all(void) {
  for (int i = 0; i < held_count; i++) close(held[i].fd);
  held_count = 0;
}

std::string kms_msg_lock_held(const std::string &path, const std::string &holder) {
  return "another program already shows on the console display (" + holder + "; lock " + path +
         ")";
}
