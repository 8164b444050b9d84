// What the desktop's and the browser's music starts share: the line that
// refuses a module, and libmikmod's load of one that was accepted.
#include "kvolib_message.h"
#include "module_vet.h"
#include "song_end.h"

namespace {

const char kGoesOn[] = "the show goes on silently, in time";

const char *libmikmod_reason(void) {
  return MikMod_errno ? MikMod_strerror(MikMod_errno) : "libmikmod gives no reason";
}

}  // namespace

void saymodulerefused(const char *path, const std::string &why) {
  kvo_say("%s: %s; %s", path, why.c_str(), kGoesOn);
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
