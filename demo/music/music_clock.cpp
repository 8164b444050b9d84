// The clock driver: libmikmod's software mixer run at the pace of
// CLOCK_MONOTONIC, its output thrown away. Each update mixes exactly the
// sample frames due since the driver started playing (MUSIC_RATE, stereo,
// 16-bit) less those already mixed, so the order position and row advance
// as they would through a sound device.
#include <stdint.h>
#include <string.h>
#include <time.h>

#include "music_drivers.h"
#include "playxm.h"

namespace {

const uint64_t kRate = MUSIC_RATE;
const uint32_t kChunkFrames = 4096;

SBYTE scratch[kChunkFrames * 4];
timespec start;
uint64_t frames_mixed;

uint64_t frames_due(void) { return music_frames_since(&start); }

BOOL clock_present(void) { return 1; }

int clock_init(void) {
  music_force_format();
  return VC_Init();
}

int clock_play_start(void) {
  clock_gettime(CLOCK_MONOTONIC, &start);
  frames_mixed = 0;
  return VC_PlayStart();
}

void clock_update(void) {
  const uint64_t due = frames_due();
  while (frames_mixed < due) {
    // Once the song has played out there is nothing more to advance (this
    // matters only after a long stall, when one update has a lot to do).
    // The module is read directly: Player_Active would take libmikmod's
    // lock, which MikMod_Update already holds.
    if (module && module->sngpos >= (SWORD)module->numpos) {
      frames_mixed = due;
      break;
    }
    const uint64_t n = due - frames_mixed < kChunkFrames ? due - frames_mixed : kChunkFrames;
    VC_WriteBytes(scratch, (ULONG)(n * 4));
    frames_mixed += n;
  }
}

// While the player is paused, time is not owed to it.
void clock_pause(void) { frames_mixed = frames_due(); }

}  // namespace

MDRIVER music_clock_driver = {
    nullptr,
    "kvo clock",
    "kvo silent clock driver v1.0",
    0,
    255,
    "kvoclock",
    "",
    nullptr,
    clock_present,
    VC_SampleLoad,
    VC_SampleUnload,
    VC_SampleSpace,
    VC_SampleLength,
    clock_init,
    VC_Exit,
    nullptr,
    VC_SetNumVoices,
    clock_play_start,
    VC_PlayStop,
    clock_update,
    clock_pause,
    VC_VoiceSetVolume,
    VC_VoiceGetVolume,
    VC_VoiceSetFrequency,
    VC_VoiceGetFrequency,
    VC_VoiceSetPanning,
    VC_VoiceGetPanning,
    VC_VoicePlay,
    VC_VoiceStop,
    VC_VoiceStopped,
    VC_VoiceGetPosition,
    VC_VoiceRealVolume,
};

void music_force_format(void) {
  md_mixfreq = (UWORD)kRate;
  md_mode |= DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC;
  md_mode &= ~(UWORD)DMODE_FLOAT;
}

int music_init_with(MDRIVER *drv) {
  // Registered once: libmikmod keeps the driver in its list for good.
  bool listed = false;
  int ordinal = 0;
  for (int i = 1;; i++) {
    MDRIVER *d = MikMod_DriverByOrdinal(i);
    if (!d) break;
    if (d == drv) {
      listed = true;
      ordinal = i;
      break;
    }
  }
  if (!listed) {
    MikMod_RegisterDriver(drv);
    for (int i = 1;; i++) {
      MDRIVER *d = MikMod_DriverByOrdinal(i);
      if (!d) break;
      if (d == drv) {
        ordinal = i;
        break;
      }
    }
  }
  if (!ordinal) return -1;
  md_device = (UWORD)ordinal;
  char params[] = "";
  return MikMod_Init(params) ? -1 : 0;
}

uint64_t music_frames_since(const timespec *start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  int64_t sec = (int64_t)now.tv_sec - (int64_t)start->tv_sec;
  int64_t nsec = (int64_t)now.tv_nsec - (int64_t)start->tv_nsec;
  if (nsec < 0) {
    nsec += 1000000000;
    sec--;
  }
  if (sec < 0) return 0;
  return (uint64_t)sec * MUSIC_RATE + (uint64_t)nsec * MUSIC_RATE / 1000000000ull;
}
