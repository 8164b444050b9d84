// The clock driver: libmikmod's software mixer run at the pace of
// CLOCK_MONOTONIC, its output thrown away. Each update mixes exactly the
// sample frames due since the driver started playing (MUSIC_RATE, stereo,
// 16-bit) less those already mixed, so the order position and row advance
// as they would through a sound device.
#include <stdint.h>
#include <string.h>
#include <time.h>

#include "mixer_driver.h"
#include "music_drivers.h"
#include "playxm.h"

namespace {

const uint32_t kChunkFrames = 4096;

SBYTE scratch[kChunkFrames * 4];
timespec start;
uint64_t frames_mixed;

uint64_t frames_due(void) { return music_frames_since(&start); }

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

MDRIVER music_clock_driver = mixer_driver({"kvo clock", "kvo silent clock driver v1.0", "kvoclock",
                                                nullptr, nullptr, clock_play_start, clock_update,
                                                clock_pause});

int music_init_with(MDRIVER *drv) {
  if (!mixer_choose(drv)) return -1;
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
