// The played-out test of song_end.h.
#include "song_end.h"

#include <string.h>

#include "mixer_driver.h"
#include "music_position.h"
#include "playxm.h"
#include "silent_song.h"
#include "song_orders.h"
#include "song_played.h"

namespace {

// libmikmod's end-of-song mark in MODULE::positions.
const UWORD kEndOfSong = 0xFFFF;
// A visit that plays more rows than this many times its pattern is the
// position jumping back to itself.
const long kMostPlaysOfOnePattern = 16;

songwatch_t show_watch;

bool was_played(const songwatch_t *w, int p) { return (w->played[p >> 3] >> (p & 7)) & 1; }
void mark_played(songwatch_t *w, int p) { w->played[p >> 3] |= (uint8_t)(1u << (p & 7)); }

}  // namespace

void songwatch_reset(songwatch_t *w) {
  memset(w->played, 0, sizeof w->played);
  w->position = -1;
  w->row = 0;
  w->rows = 0;
  w->over = 0;
}

void songwatch_observe(songwatch_t *w, const songlook_t *look) {
  if (w->over) return;
  if (look->stopped) {
    w->over = 1;
    return;
  }
  const int p = look->position, r = look->row;
  if (p < 0 || p > 65535) return;  // not a position libmikmod plays from
  if (p != w->position) {
    if (was_played(w, p)) {
      w->over = 1;
      return;
    }
    mark_played(w, p);
    w->position = p;
    w->row = r;
    w->rows = 1;
    return;
  }
  if (r == w->row) return;
  // Forward, the rows passed; backward (a pattern loop, or a jump to this
  // same position), the rows from the pattern's start.
  w->rows += r > w->row ? r - w->row : r + 1;
  w->row = r;
  const long pattern_rows = look->rows > 0 ? look->rows : 1;
  if (w->rows > kMostPlaysOfOnePattern * pattern_rows) w->over = 1;
}

songlook_t songwatch_look(const MODULE *m) {
  // The row being played, not the jump's target that a jumping row has
  // already set: the last row of a song that loops back is played out.
  songlook_t look;
  const int p = songplayedposition();
  look.position = p;
  look.row = songplayedrow();
  look.rows = m->numrow;
  const bool in_list = p >= 0 && p < (int)m->numpos;
  look.stopped = !Player_Active() || !in_list || m->positions[p] == kEndOfSong;
  if (in_list && m->positions[p] != kEndOfSong && m->positions[p] < m->numpat)
    look.rows = m->pattrows[m->positions[p]];
  return look;
}

int songisempty(const MODULE *m) {
  return m->numpos == 0 || !m->positions || m->positions[0] == kEndOfSong;
}

void songwatchstart(void) { songwatch_reset(&show_watch); }

void songobserve(void) {
  if (!module) return;
  const songlook_t look = songwatch_look(module);
  songwatch_observe(&show_watch, &look);
}

int songplayedout(void) {
  if (module) return show_watch.over;
  if (!xmplaying) return 0;  // the music has not started yet
  return xmtrack >= SILENTSONG_POSITIONS ? 1 : 0;
}

void songrestart(void) {
  songwatch_reset(&show_watch);
  if (module) {
    // The output restarted too: the mixer's part-done tick would otherwise
    // delay the new start by up to a tick (and the clock driver restarts its
    // count with it).
    MikMod_DisableOutput();
    Player_SetPosition(0);
    songplayedseek(0);
    mixer_forget_voices();
    MikMod_EnableOutput();
    xmtrack = songfileposition(0);
    xmrow = 0;
    songobserve();
  } else if (xmplaying) {
    silentsongstart();
  }
}
