// The output folder, made as "mkdir -p" would.
#include "capture_folder.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "kvolib_message.h"

void capture_cannot(const char *what, const std::string &path) {
  kvo_die(1, "capture: cannot %s %s: %s", what, path.c_str(), kvo_error_text(errno));
}

// Holds only folders whose mkdir succeeded here, parents before children; ones that already
// existed stay out.
static std::vector<std::string> made;

void capture_make_folder(const std::string &path) {
  // For "a/b" the prefixes are "a" (i = 1) and "a/b" (i = 3); starting at 1 skips the empty prefix
  // of an absolute path.
  for (size_t i = 1; i <= path.size(); i++) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0777) == 0) made.push_back(part);
    else if (errno != EEXIST) capture_cannot("create folder", part);
  }
  // EEXIST also comes back for a plain file, hence this check.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    capture_cannot("use folder", path);
  }
}

void capture_remove_made_folders(void) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
  made.clear();
}
