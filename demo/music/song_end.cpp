// The song's end and its restart: see song_end.h.
#include "song_end.h"

#include <string.h>

#include "playxm.h"

namespace {

unsigned char played[65536 / 8];  // order positions entered, one bit each
int last_position = -1;
bool over;

bool was_played(int p) { return (played[p >> 3] >> (p & 7)) & 1; }
void mark(int p) { played[p >> 3] = (unsigned char)(played[p >> 3] | (1 << (p & 7))); }

}  // namespace

void songwatchstart(void) {
  memset(played, 0, sizeof played);
  last_position = -1;
  over = false;
}

void songobserve(void) {
  if (!module || over) return;
  if (!Player_Active()) {
    over = true;
    return;
  }
  const int p = module->sngpos;
  if (p < 0 || p == last_position) return;
  if (was_played(p)) {
    over = true;
    return;
  }
  mark(p);
  last_position = p;
}

int songplayedout(void) { return module && over ? 1 : 0; }

void songrestart(void) {
  if (module) {
    Player_SetPosition(0);
    Player_SetSpeed(module->initspeed);
    Player_SetTempo(module->inittempo);
    Player_SetVolume(module->initvolume);
    if (!Player_Active()) Player_Start(module);
    xmtrack = 0;
    xmrow = 0;
  } else {
    // The silent clock's first step gives track 0, row 0.
    xmtrack = -1;
    xmrow = 128;
  }
  songwatchstart();
}
