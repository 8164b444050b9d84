// The show's start of the music on a desktop: the module read and tried
// out in a child (module_vet.cpp), the trial started at start-up when the
// show asks for it early; the load and the refusal are module_load.cpp.
#include <string>
#include <vector>

#include "module_file.h"
#include "module_vet.h"

namespace {

// The trial started by startmoduletrial, until acceptmodule takes it.
struct trial_ahead {
  bool started = false;
  std::string path;
  int start = 0;
  std::vector<char> bytes;
  bool read = false;  // else why says what is wrong with the file
  std::string why;
  boundedchild_t child{};
};
trial_ahead ahead;

}  // namespace

void startmoduletrial(const char *path, int start) {
  if (ahead.started) return;
  ahead.started = true;
  ahead.path = path;
  ahead.start = start;
  ahead.read = readmodulefile(path, ahead.bytes, ahead.why) == 0;
  if (ahead.read) ahead.child = startvet(trial_t{&ahead.bytes, start}, kModuleVetSeconds);
}

int acceptmodule(const char *path, int start, std::vector<char> &bytes,
                 unsigned long long *song_frames) {
  std::string why;
  bool passed;
  *song_frames = 0;
  if (ahead.started && ahead.path == path && ahead.start == start) {
    ahead.started = false;
    bytes.swap(ahead.bytes);
    ahead.bytes.clear();
    why = ahead.why;
    passed = ahead.read &&
             vetverdict(finishboundedchild(ahead.child), kModuleVetSeconds, why, song_frames) == 0;
  } else {
    passed = readmodulefile(path, bytes, why) == 0 &&
             vetmodule(bytes, kModuleVetSeconds, why, song_frames, start) == 0;
  }
  if (passed) return 0;
  bytes.clear();
  saymodulerefused(path, why);
  return -1;
}
