// The show's start of the music on a desktop: the module read and tried
// out in a child (module_vet.cpp), the trial started at start-up when the
// show asks for it early, and the load of a module that passed.
#include <string>
#include <vector>

#include "kvolib_message.h"
#include "module_file.h"
#include "module_vet.h"
#include "song_end.h"

namespace {

const char kGoesOn[] = "the show goes on silently, in time";

const char *libmikmod_reason(void) {
  return MikMod_errno ? MikMod_strerror(MikMod_errno) : "libmikmod gives no reason";
}

// The trial started by startmoduletrial, until acceptmodule takes it.
struct trial_ahead {
  bool started = false;
  std::string path;
  std::vector<char> bytes;
  bool read = false;  // else why says what is wrong with the file
  std::string why;
  boundedchild_t child{};
};
trial_ahead ahead;

}  // namespace

void startmoduletrial(const char *path) {
  if (ahead.started) return;
  ahead.started = true;
  ahead.path = path;
  ahead.read = readmodulefile(path, ahead.bytes, ahead.why) == 0;
  if (ahead.read) ahead.child = startvet(ahead.bytes, kModuleVetSeconds);
}

int acceptmodule(const char *path, std::vector<char> &bytes) {
  std::string why;
  bool passed;
  if (ahead.started && ahead.path == path) {
    ahead.started = false;
    bytes.swap(ahead.bytes);
    ahead.bytes.clear();
    why = ahead.why;
    passed = ahead.read && vetverdict(finishboundedchild(ahead.child), kModuleVetSeconds, why, nullptr) == 0;
  } else {
    passed = readmodulefile(path, bytes, why) == 0 && vetmodule(bytes, kModuleVetSeconds, why) == 0;
  }
  if (passed) return 0;
  bytes.clear();
  kvo_say("%s: %s; %s", path, why.c_str(), kGoesOn);
  return -1;
}

MODULE *loadacceptedmodule(const char *path, const std::vector<char> &bytes) {
  MODULE *m = Player_LoadMem(bytes.data(), (int)bytes.size(), 64, 0);
  if (!m) {
    kvo_say("%s: not a module libmikmod can load (%s); %s", path, libmikmod_reason(), kGoesOn);
    return nullptr;
  }
  if (songisempty(m)) {
    kvo_say("%s: its song has no positions to play; %s", path, kGoesOn);
    Player_Free(m);
    return nullptr;
  }
  return m;
}
