// The song's length: see song_length.h.
#include "song_length.h"

#include "playxm.h"
#include "silent_song.h"
#include "song_end.h"
#include "song_orders.h"

namespace {

// -1 means nothing was measured; queries raise negative positions to 0 before comparing, so it can
// never match one.
int measured_from = -1;
unsigned long long measured_frames;

}  // namespace

void songlengthmeasured(int position, unsigned long long frames) {
  measured_from = frames ? position : -1;
  measured_frames = frames;
}

uint64_t songlength_ms(void) { return songlength_from_ms(0); }

uint64_t songlength_from_ms(int position) {
  if (!xmplaying) return 0;
  if (position < 0) position = 0;
  // Adding half the rate before dividing rounds to the nearest millisecond instead of down.
  if (module && position == measured_from) return (measured_frames * 1000 + MUSIC_RATE / 2) / MUSIC_RATE;
  if (!module) {
    if (position >= SILENTSONG_POSITIONS) return 0;
    const uint64_t rows = silentsongrowsbefore(SILENTSONG_POSITIONS) - silentsongrowsbefore(position);
    return rows * SILENTSONG_FRAMES_PER_ROW * 1000 / MUSIC_RATE;
  }
  if (module->inittempo == 0) return 0;
  uint64_t rows = 0;
  // When nothing is played at or after the position, the loop starts at numpos, adds no rows and
  // the result is 0.
  const int from = songplayerposition(position);
  for (int p = from < 0 ? module->numpos : from; p < module->numpos; p++) {
    const UWORD pattern = module->positions[p];
    // An entry that names no pattern of the module adds no rows, and the check keeps the index
    // inside pattrows.
    if (pattern < module->numpat) rows += module->pattrows[pattern];
  }
  // A tick lasts 2.5 / tempo seconds; a row is `speed` ticks.
  return rows * module->initspeed * 2500u / module->inittempo;
}
