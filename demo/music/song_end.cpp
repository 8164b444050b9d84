// The played-out test of song_end.h.
#include "song_end.h"

#include <string.h>
#include <time.h>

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

// The show's song is over once the place where it was over is heard: the
// mixer runs ahead of the loudspeaker by the output's latency, and the
// last row should be heard and shown before the show ends or loops. An
// output that never gets there (one that stopped) is waited for this long.
const double kMostWaitSeconds = 12.0;
bool end_found;          // show_watch.over, with the place below
int end_position, end_row;  // the played place at which the song was over
timespec end_found_at;
bool end_heard;

double seconds_since(const timespec &t) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)(now.tv_sec - t.tv_sec) + (now.tv_nsec - t.tv_nsec) / 1e9;
}

void forget_end(void) {
  end_found = false;
  end_heard = false;
}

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

void songwatchstart(void) {
  songwatch_reset(&show_watch);
  forget_end();
}

void songobserve(void) {
  if (!module) return;
  const songlook_t look = songwatch_look(module);
  songwatch_observe(&show_watch, &look);
  if (show_watch.over && !end_found) {
    end_found = true;
    end_position = look.position;
    end_row = look.row;
    clock_gettime(CLOCK_MONOTONIC, &end_found_at);
  }
}

void songheard(int position, int row) {
  if (!end_found || end_heard) return;
  const bool there = position == end_position && row == end_row;
  end_heard = there || seconds_since(end_found_at) >= kMostWaitSeconds;
}

int songplayedout(void) {
  if (module) return end_heard ? 1 : 0;
  if (!xmplaying) return 0;  // the music has not started yet
  return xmtrack >= SILENTSONG_POSITIONS ? 1 : 0;
}

void songrestart(void) {
  songwatch_reset(&show_watch);
  forget_end();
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
