// The silent clock of silent_song.h.
#include "silent_song.h"

#include <time.h>

#include "music_position.h"
#include "music_drivers.h"
#include "song_end.h"

namespace {

const uint64_t kRate = 44100;
const uint64_t kRowsPerPosition = 64;

timespec start;
uint64_t captured_frames;  // in a capture: the frames asked for since the start

// Frames since the start, from whole seconds and nanoseconds apart, so that
// the count cannot overflow however long the show runs.
uint64_t frames_since_start(void) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  int64_t sec = (int64_t)now.tv_sec - (int64_t)start.tv_sec;
  int64_t nsec = (int64_t)now.tv_nsec - (int64_t)start.tv_nsec;
  if (nsec < 0) {
    nsec += 1000000000;
    sec--;
  }
  if (sec < 0) return 0;
  return (uint64_t)sec * kRate + (uint64_t)nsec * kRate / 1000000000ull;
}

}  // namespace

void silentsongposition(uint64_t frames, int *track, int *row) {
  // The row that the last frame belongs to, as the player reports it.
  const uint64_t rows = (frames ? frames - 1 : 0) / SILENTSONG_FRAMES_PER_ROW;
  if (rows >= SILENTSONG_POSITIONS * kRowsPerPosition) {
    *track = SILENTSONG_POSITIONS;
    *row = 0;
    return;
  }
  *track = (int)(rows / kRowsPerPosition);
  *row = (int)(rows % kRowsPerPosition);
}

void silentsongstart(void) {
  clock_gettime(CLOCK_MONOTONIC, &start);
  captured_frames = 0;
  xmtrack = 0;
  xmrow = 0;
}

void silentsongstep(void) {
  uint64_t frames;
  if (music_capture_requested()) {
    captured_frames += music_capture_take_request();
    frames = captured_frames;
  } else {
    frames = frames_since_start();
  }
  silentsongposition(frames, &xmtrack, &xmrow);
}
