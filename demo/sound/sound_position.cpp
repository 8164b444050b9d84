// A ring of position changes, oldest first, consumed as they are heard.
#include "sound_position.h"

#include <time.h>

namespace {

struct change {
  uint64_t heard_us;
  int track, row;
};

// Rows change at most every tick of the song (a few ms); the ring holds far
// more than any output's buffer.
const unsigned kSize = 4096;
change ring[kSize];
unsigned first, count;  // the current (heard) change is ring[first]

}  // namespace

uint64_t sound_now_us(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint64_t)t.tv_sec * 1000000u + (uint64_t)t.tv_nsec / 1000u;
}

void sound_position_reset(void) { first = count = 0; }

void sound_position_at(uint64_t heard_us, int track, int row) {
  if (count > 0) {
    const change &last = ring[(first + count - 1) % kSize];
    if (last.track == track && last.row == row) return;
    if (heard_us < last.heard_us) heard_us = last.heard_us;
  }
  if (count == kSize) {
    // Full: only if nothing is read any more; drop the oldest.
    first = (first + 1) % kSize;
    count--;
  }
  ring[(first + count) % kSize] = change{heard_us, track, row};
  count++;
}

void sound_position_delay(uint64_t from_us, uint64_t delay_us) {
  for (unsigned i = 0; i < count; i++) {
    change &c = ring[(first + i) % kSize];
    if (c.heard_us > from_us) c.heard_us += delay_us;
  }
}

bool sound_position_heard(uint64_t when_us, int *track, int *row) {
  if (count == 0) return false;
  while (count > 1 && ring[(first + 1) % kSize].heard_us <= when_us) {
    first = (first + 1) % kSize;
    count--;
  }
  *track = ring[first].track;
  *row = ring[first].row;
  return true;
}
