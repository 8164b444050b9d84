// The driver table, format and choice shared by all our drivers.
#include "mixer_driver.h"

#include "mixer_level.h"
#include "mixer_mode.h"
#include "playxm.h"

namespace {

int default_init(void) {
  mixer_format();
  return VC_Init();
}

// Walks libmikmod's driver list by pointer until it returns null. Ordinals start at 1 here, which
// leaves 0 free to mean "not listed".
int ordinal_of(MDRIVER *drv) {
  for (int i = 1;; i++) {
    MDRIVER *d = MikMod_DriverByOrdinal(i);
    if (!d) return 0;
    if (d == drv) return i;
  }
}

}  // namespace

MDRIVER mixer_driver(const mixer_device &device) {
  MDRIVER d = {};
  d.Name = device.name;
  d.Version = device.version;
  d.HardVoiceLimit = 0;
  d.SoftVoiceLimit = 255;
  d.Alias = device.alias;
  d.CmdLineHelp = "";
  d.IsPresent = [](void) -> BOOL { return 1; };
  d.SampleLoad = VC_SampleLoad;
  d.SampleUnload = VC_SampleUnload;
  d.FreeSampleSpace = VC_SampleSpace;
  d.RealSampleLength = VC_SampleLength;
  // A device's own init replaces default_init entirely, so it has to call mixer_format() and
  // VC_Init() itself, as the ALSA driver's does.
  d.Init = device.init ? device.init : default_init;
  d.Exit = device.exit ? device.exit : VC_Exit;
  d.Reset = nullptr;
  d.SetNumVoices = VC_SetNumVoices;
  d.PlayStart = device.play_start ? device.play_start : VC_PlayStart;
  d.PlayStop = VC_PlayStop;
  d.Update = device.update;
  d.Pause = device.pause;
  d.VoiceSetVolume = VC_VoiceSetVolume;
  d.VoiceGetVolume = VC_VoiceGetVolume;
  d.VoiceSetFrequency = VC_VoiceSetFrequency;
  d.VoiceGetFrequency = VC_VoiceGetFrequency;
  d.VoiceSetPanning = VC_VoiceSetPanning;
  d.VoiceGetPanning = VC_VoiceGetPanning;
  d.VoicePlay = VC_VoicePlay;
  d.VoiceStop = VC_VoiceStop;
  d.VoiceStopped = VC_VoiceStopped;
  d.VoiceGetPosition = VC_VoiceGetPosition;
  d.VoiceRealVolume = VC_VoiceRealVolume;
  return d;
}

void mixer_format(void) {
  // The rate must be set before mixer_level_install(), which works out the limiter's recovery per
  // frame from md_mixfreq.
  md_mixfreq = (UWORD)MUSIC_RATE;
  md_mode |= DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC;
  md_mode &= ~(UWORD)DMODE_FLOAT;
  mixer_mode_apply();
  mixer_level_install();
}

bool mixer_choose(MDRIVER *drv) {
  // Looking first keeps a driver chosen a second time from being registered again; after a
  // registration the list is searched once more for its new ordinal.
  int ordinal = ordinal_of(drv);
  if (!ordinal) {
    MikMod_RegisterDriver(drv);
    ordinal = ordinal_of(drv);
  }
  if (!ordinal) return false;
  md_device = (UWORD)ordinal;
  return true;
}

void mixer_forget_voices(void) {
  // Setting the voices up again clears every one (virtch.c).
  VC_SetNumVoices();
  // The limiter's gain is kept outside libmikmod's voices, so clearing them leaves it as it was
  // and it needs its own reset.
  mixer_level_reset();
}
