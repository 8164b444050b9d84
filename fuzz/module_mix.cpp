// Loading and mixing a module file at full speed; see module_mix.h.
#include "module_mix.h"

#include <mikmod.h>

namespace {

// Mixes a module through libmikmod on a driver that discards the sound, so nothing waits for a
// device. module_mix_init must succeed before module_mix_file, which loops on MikMod_Update. The
// library calls back sink_update, which fills scratch and advances frames_mixed, the shared
// counter that serves as song clock.
const ULONG kRate = 44100;
const ULONG kChunkFrames = 4096;  // frames mixed per MikMod_Update
SBYTE scratch[kChunkFrames * 4];
unsigned long long frames_mixed;

BOOL sink_present(void) { return 1; }
int sink_init(void) {
  md_mixfreq = (UWORD)kRate;
  // Interpolated, as the show mixes by default (demo/sound/mixer_mode.h).
  md_mode |= DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC | DMODE_INTERP;
  // Float samples would take 8 bytes a stereo frame, so scratch would hold 2048 frames while
  // kChunkFrames were counted.
  md_mode &= ~(UWORD)DMODE_FLOAT;
  return VC_Init();
}
void sink_update(void) {
  VC_WriteBytes(scratch, sizeof scratch);
  frames_mixed += kChunkFrames;
}
void sink_pause(void) {}

MDRIVER sink_driver = {
    nullptr, "fuzz sink", "mixes at full speed into nothing", 0, 255, "fuzzsink", "", nullptr,
    sink_present, VC_SampleLoad, VC_SampleUnload, VC_SampleSpace, VC_SampleLength, sink_init,
    VC_Exit, nullptr, VC_SetNumVoices, VC_PlayStart, VC_PlayStop, sink_update, sink_pause,
    VC_VoiceSetVolume, VC_VoiceGetVolume, VC_VoiceSetFrequency, VC_VoiceGetFrequency,
    VC_VoiceSetPanning, VC_VoiceGetPanning, VC_VoicePlay, VC_VoiceStop, VC_VoiceStopped,
    VC_VoiceGetPosition, VC_VoiceRealVolume,
};

}  // namespace

int module_mix_init(void) {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  // A failed start is remembered too, so nothing is registered twice.
  if (state != 0) return state == 1 ? 0 : -1;
  MikMod_RegisterDriver(&sink_driver);
  // The formats the README promises, and no others.
  MikMod_RegisterLoader(&load_xm);
  MikMod_RegisterLoader(&load_mod);
  MikMod_RegisterLoader(&load_s3m);
  MikMod_RegisterLoader(&load_it);
  md_device = 0;
  // Ordinals start at 1, so a 0 left in md_device means the sink was not found.
  for (int i = 1; MikMod_DriverByOrdinal(i); i++)
    if (MikMod_DriverByOrdinal(i) == &sink_driver) md_device = (UWORD)i;
  md_mode |= DMODE_SOFT_MUSIC;
  char params[] = "";
  state = md_device != 0 && MikMod_Init(params) == 0 ? 1 : -1;
  return state == 1 ? 0 : -1;
}

module_mix_result module_mix_file(const char *path, double max_song_seconds) {
  module_mix_result r = {false, false, 0.0};
  CHAR *name = const_cast<CHAR *>(path);
  MODULE *m = Player_Load(name, 64, 0);
  if (!m) return r;
  r.loaded = true;
  Player_Start(m);
  frames_mixed = 0;
  const unsigned long long bound = (unsigned long long)(max_song_seconds * kRate);
  // The bound is tested between whole chunks: for 1 s, 44100 frames, 11 chunks run and 45056
  // frames, about 1.02 s, are reported.
  while (frames_mixed < bound) {
    if (!Player_Active()) {
      r.played_out = true;
      break;
    }
    MikMod_Update();
  }
  r.song_seconds = (double)frames_mixed / kRate;
  Player_Stop();
  Player_Free(m);
  return r;
}
