// The boxart commands' outputs: see boxout.h.
#include "boxout.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kvolib_message.h"
#include "kvolib_platform.h"

// Guards and replaces an output file: boxout_check only compares stat results, and boxout_write
// fills a temporary file and renames it into place. They share no state and boxout_write does not
// repeat the check, so the check has to come first.
bool boxout_check(const char *out, const std::vector<boxout_input> &inputs, std::string *error) {
  struct stat st;
  if (stat(out, &st) != 0) return true;  // a new name (or one that cannot be written: said later)
  if (!S_ISREG(st.st_mode)) {
    *error = std::string(out) + ": " +
             kvo_platform_input_error(KVO_INPUT_NOT_REGULAR - (long)(st.st_mode & S_IFMT)) +
             "; nothing written";
    return false;
  }
  for (const boxout_input &in : inputs) {
    struct stat is;
    if (in.path && stat(in.path, &is) == 0 && is.st_dev == st.st_dev && is.st_ino == st.st_ino) {
      *error = std::string(out) + ": is the " + in.role + " " + in.path + "; nothing written";
      return false;
    }
  }
  return true;
}

bool boxout_write(const char *out, size_t want, const std::function<bool(const std::string &)> &write,
                  std::string *error) {
  // The same directory keeps both names on one filesystem, which rename needs.
  std::string temp = std::string(out) + ".boxart-XXXXXX";
  const int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    *error = std::string(out) + ": cannot be written (" + kvo_error_text(errno) + ")";
    return false;
  }
  close(fd);
  // The umask can only be read by setting it, so it is put back at once. mkstemp creates the file
  // as 0600; with a mask of 022 the chmod makes it 0644.
  const mode_t mask = umask(0);
  umask(mask);
  // Cleared so that a wrong size with no failed call is reported as a short write.
  errno = 0;
  bool ok = chmod(temp.c_str(), 0666 & ~mask) == 0 && write(temp);
  // The writer's own account, and the file's size as it landed.
  struct stat st;
  ok = ok && stat(temp.c_str(), &st) == 0 && (want == 0 || (size_t)st.st_size == want);
  if (ok && rename(temp.c_str(), out) == 0) return true;
  // Saved first, since unlink may change errno.
  const int e = errno;
  unlink(temp.c_str());
  *error = std::string(out) + ": cannot be written (" + (e ? kvo_error_text(e) : "short write") + ")";
  return false;
}
