// The silent clock of silent_song.h.
#include "silent_song.h"

#include <time.h>

#include "music_position.h"
#include "music_drivers.h"
#include "song_end.h"

namespace {

timespec start;
uint64_t captured_frames;  // in a capture: the frames asked for since the start
uint64_t base_frames;      // the song's frames before the start (a seek, a pause)
bool paused;

uint64_t frames_since_start(void) { return music_frames_since(&start); }

}  // namespace

// aac.xm's shape: a short first position, a half last one.
uint64_t silentsongrows(int p) {
  if (p < 0 || p >= SILENTSONG_POSITIONS) return 0;
  return p == 0 ? 16 : p == SILENTSONG_POSITIONS - 1 ? 32 : 64;
}

uint64_t silentsongrowsbefore(int p) {
  uint64_t rows = 0;
  for (int i = 0; i < p && i < SILENTSONG_POSITIONS; i++) rows += silentsongrows(i);
  return rows;
}

void silentsongposition(uint64_t frames, int *track, int *row) {
  // The row that the last frame belongs to, as the player reports it.
  uint64_t rows = (frames ? frames - 1 : 0) / SILENTSONG_FRAMES_PER_ROW;
  for (int p = 0; p < SILENTSONG_POSITIONS; p++) {
    if (rows < silentsongrows(p)) {
      *track = p;
      *row = (int)rows;
      return;
    }
    rows -= silentsongrows(p);
  }
  *track = SILENTSONG_POSITIONS;
  *row = 0;
}

namespace {

// The song's frames played: before the start, and since.
uint64_t frames_played(void) {
  if (music_capture_requested()) {
    captured_frames += music_capture_take_request();
    return base_frames + captured_frames;
  }
  return base_frames + frames_since_start();
}

// The clock counts again from now, base frames into the song.
void count_from(uint64_t base) {
  clock_gettime(CLOCK_MONOTONIC, &start);
  captured_frames = 0;
  base_frames = base;
}

}  // namespace

void silentsongstart(void) {
  count_from(0);
  paused = false;
  xmtrack = 0;
  xmrow = 0;
}

void silentsongstep(void) {
  if (paused) {
    if (music_capture_requested()) music_capture_take_request();  // no time passes
    return;
  }
  // Until a frame is played from a seek or a pause, the position stays as
  // it was put (the row before it would be the last frame's).
  const uint64_t frames = frames_played();
  if (frames > base_frames || base_frames == 0) silentsongposition(frames, &xmtrack, &xmrow);
}

void silentsongseek(int p) {
  if (p < 0) p = 0;
  if (p > SILENTSONG_POSITIONS) p = SILENTSONG_POSITIONS;
  count_from(silentsongrowsbefore(p) * SILENTSONG_FRAMES_PER_ROW);
  xmtrack = p;
  xmrow = 0;
}

void silentsongpause(int pause) {
  if ((pause != 0) == paused) return;
  if (pause) count_from(frames_played());
  else count_from(base_frames);
  paused = pause != 0;
}
