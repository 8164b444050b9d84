// The show's start of the music in a browser, in place of module_vet.cpp:
// a browser starts no child process to try the module out in, and the
// page's song is the build's own, whose trial the native tests run. So the
// module is read and loaded here directly, with the same messages.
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

}  // namespace

void startmoduletrial(const char *) {}

int acceptmodule(const char *path, std::vector<char> &bytes) {
  std::string why;
  if (readmodulefile(path, bytes, why) == 0) return 0;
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
