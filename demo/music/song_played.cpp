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
unsigned long long frames_mixed;  // to the start of the coming tick
unsigned long long row_start;     // to the start of the row being played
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

// The frames of the tick just handled, as libmikmod's software mixer
// counts them: md_mixfreq * 2.5 / BPM, rounded down, with the BPM the
// player has just set (its tempo and relative speed, held within 32 and
// 255 unless the module allows more).
unsigned long tick_frames(const MODULE *m) {
  long bpm = (long)m->bpm + m->relspd;
  if (bpm < 32) bpm = 32;
  else if (!(m->flags & UF_HIGHBPM) && bpm > 255) bpm = 255;
  return (unsigned long)((md_mixfreq * 125L) / (bpm * 50L));
}

void tick(void) {
  int position, row;
  if (followed && next_row(followed, &position, &row)) {
    played_position = position;
    played_row = row;
    row_start = frames_mixed;
  }
  if (player_tick) player_tick();
  if (followed) frames_mixed += tick_frames(followed);
}

}  // namespace

void songplayedstart(MODULE *m) {
  if (!player_tick) player_tick = MikMod_RegisterPlayer(tick);
  followed = m;
  songplayedseek(0);
}

void songplayedseek(int p) {
  played_position = p;
  played_row = 0;
  frames_mixed = 0;
  row_start = 0;
}

int songplayedposition(void) { return played_position; }
int songplayedrow(void) { return played_row; }
unsigned long long songplayedframes(void) { return row_start; }
