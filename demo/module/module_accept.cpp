// The show's start of the music on a desktop: the module read and tried
// out in a child (module_vet.cpp), the trial started at start-up when the
// show asks for it early, and none at all for a module whose pass (and
// length from the show's start) is on record (module_verdict_cache.h); the
// load and the refusal are module_load.cpp.
#include <string>
#include <vector>

#include "module_file.h"
#include "module_verdict_cache.h"
#include "module_vet.h"

namespace {

// The trial started by startmoduletrial, until acceptmodule takes it.
struct trial_ahead {
  bool started = false;
  std::string path;
  int start = 0;
  std::vector<char> bytes;
  bool read = false;    // else why says what is wrong with the file
  bool cached = false;  // passed before: no trial
  unsigned long long cached_frames = 0;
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
  if (!ahead.read) return;
  ahead.cached = verdictcached(ahead.bytes, start, &ahead.cached_frames);
  if (!ahead.cached) ahead.child = startvet(trial_t{&ahead.bytes, start}, kModuleVetSeconds);
}

bool moduletrialpending(const char *path) {
  return ahead.started && ahead.path == path && ahead.read && !ahead.cached &&
         !boundedchilddone(ahead.child);
}

int acceptmodule(const char *path, int start, std::vector<char> &bytes,
                 unsigned long long *song_frames) {
  std::string why;
  bool passed, cached = false;
  *song_frames = 0;
  if (ahead.started && ahead.path == path && ahead.start == start) {
    ahead.started = false;
    bytes.swap(ahead.bytes);
    ahead.bytes.clear();
    why = ahead.why;
    cached = ahead.cached;
    if (cached) *song_frames = ahead.cached_frames;
    passed = ahead.read &&
             (cached ||
              vetverdict(finishboundedchild(ahead.child), kModuleVetSeconds, why, song_frames) == 0);
  } else {
    const bool read = readmodulefile(path, bytes, why) == 0;
    cached = read && verdictcached(bytes, start, song_frames);
    passed = read && (cached || vetmodule(bytes, kModuleVetSeconds, why, song_frames, start) == 0);
  }
  if (passed) {
    if (!cached) verdictremember(bytes, start, *song_frames);
    return 0;
  }
  bytes.clear();
  saymodulerefused(path, why);
  return -1;
}
