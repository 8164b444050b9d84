// The played position of song_played.h: a tick hook that works out the row
// each tick takes up from the player's state before it, step by step as
// libmikmod's Player_HandleTick does (3.3.11), before the row's effects can
// move sngpos and patpos on.
#include "song_played.h"

namespace {

// libmikmod's end-of-song mark in MODULE::positions.
const UWORD kEndOfSong = 0xFFFF;

MODULE *followed;
int played_position, played_row;
MikMod_player_t player_tick;  // libmikmod's own, called from ours

// The row the coming tick takes up, or -1 when it takes none up (the same
// row goes on, or the player is stopped).
bool next_row(const MODULE *m, int *position, int *row) {
  if (m->forbid || m->sngpos >= (SWORD)m->numpos) return false;
  if (m->vbtick + 1 < m->sngspd) return false;
  int p = m->pat_repcrazy ? m->patpos : m->patpos + 1;
  // A pattern delay plays its row again.
  const int delay = m->patdly ? m->patdly : m->patdly2;
  if (delay && delay - 1 && p) p--;
  int s = m->sngpos;
  int jump = m->posjmp;
  if (p >= m->numrow && m->numrow > 0 && !jump) jump = 3;
  if (jump) {
    p = m->numrow ? m->patbrk % m->numrow : 0;
    s += jump - 2;
    if (s < 0) s = m->numpos - 1;
    // Off the end (or onto an end-of-song mark): the player stops there.
    if (s >= m->numpos || m->positions[s] == kEndOfSong) p = 0;
  }
  *position = s;
  *row = p;
  return true;
}

void tick(void) {
  int position, row;
  if (followed && next_row(followed, &position, &row)) {
    played_position = position;
    played_row = row;
  }
  if (player_tick) player_tick();
}

}  // namespace

void songplayedstart(MODULE *m) {
  if (!player_tick) player_tick = MikMod_RegisterPlayer(tick);
  followed = m;
  played_position = 0;
  played_row = 0;
}

void songplayedseek(int p) {
  played_position = p;
  played_row = 0;
}

int songplayedposition(void) { return played_position; }
int songplayedrow(void) { return played_row; }
