// The show's start of the music in a browser, in place of module_vet.cpp:
// a browser starts no child process to try the module out in, and the
// page's song is the build's own, whose trial the native tests run. So the
// module is read and loaded here directly, with the same messages.
#include <string>
#include <vector>

#include "module_file.h"
#include "module_vet.h"

void startmoduletrial(const char *, int) {}

bool moduletrialpending(const char *) { return false; }

int acceptmodule(const char *path, int, std::vector<char> &bytes, unsigned long long *song_frames) {
  std::string why;
  *song_frames = 0;
  if (readmodulefile(path, bytes, why) == 0) return 0;
  bytes.clear();
  saymodulerefused(path, why);
  return -1;
}
