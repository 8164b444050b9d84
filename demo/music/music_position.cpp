// The song position and the silent clock that steps it without music.
#include "music_position.h"

int xmtrack = 0, xmrow = 0;

void silentclock(void) {
  if (xmrow <= 127) {
    xmrow++;
  } else {
    xmrow = 0;
    xmtrack++;
  }
}
