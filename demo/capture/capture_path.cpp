// The search of PATH for ffmpeg.
#include "capture_path.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// Tries the folders of PATH from left to right and returns the first match; empty entries are
// skipped.
std::string capture_find_program(const char *program) {
  const char *path = getenv("PATH");
  if (!path) return "";
  std::string all(path);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string candidate = all.substr(start, end - start);
    if (!candidate.empty()) {
      candidate += "/";
      candidate += program;
      struct stat st;
      // A folder can pass the X_OK test as well, so the file type is checked first.
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return "";
}
