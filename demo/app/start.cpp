// KVO_START: see start.h.
#include "start.h"

#include <errno.h>
#include <stdlib.h>

#include "demo.h"
#include "kvolib.h"
#include "music_seek.h"

namespace {

int start = 0;
const char *setting = nullptr;  // the value as given, for the messages

}  // namespace

void start_settings(void) {
  const char *v = getenv("KVO_START");
  if (!v || !*v) return;
  char *end = nullptr;
  errno = 0;
  const long p = strtol(v, &end, 10);
  if (end == v || *end != '\0' || errno != 0 || p < 0 || p > 65535)
    kvo_die(2, "KVO_START \"%s\" is not an order position of the song (a whole number from 0)", v);
  setting = v;
  start = (int)p;
  // Without music the show is the schedule's: it ends one position after
  // its last row, so that row's position is the last one to start at.
  if (!sound && start >= schedule_end())
    kvo_die(2, "KVO_START \"%s\" is past the show's last order position, %d", v,
            schedule_end() - 1);
}

int start_position(void) { return start; }

void start_rewind(void) {
  if (sound) {
    xmtrack = start;
    xmrow = 0;
  } else if (start == 0) {
    xmtrack = -1;  // the silent clock's first step gives track 0, row 0
    xmrow = 128;
  } else {
    silentclockseek(start);
  }
}

void start_music(void) {
  if (start == 0) return;
  const int positions = music_positions();
  if (start >= positions)
    kvo_die(2, "KVO_START \"%s\" is past the song's last order position, %d", setting,
            positions - 1);
  music_seek(start);
}

void start_enter(void) {
  if (start > 0) schedule_enter_at(start);
}
