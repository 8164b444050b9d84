// The song position and the silent clock that steps it without music.
#include "music_position.h"

int xmtrack = 0, xmrow = 0;

static bool hold_next_step;

void silentclockseek(int p) {
  xmtrack = p;
  xmrow = 0;
  hold_next_step = true;
}

void silentclock(void) {
  if (hold_next_step) {
    hold_next_step = false;
    return;
  }
  if (xmrow <= 127) {
    xmrow++;
  } else {
    xmrow = 0;
    xmtrack++;
  }
}
