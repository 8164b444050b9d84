// When the song has played out, and starting it over.
//
// A module has played out when the player stops (it ran off the end of its
// order list, or reached an end-of-song mark inside it), or when the song
// comes back to an order position it has already played: a pattern break
// or position jump to an earlier order, which is how most modules loop for
// ever. A position that jumps to itself is caught by its rows: a visit that
// plays more than 16 times its pattern's rows is more than any pattern loop
// (E6x repeats at most 15 more times) can make, so the song is going round.
//
// Without a module the song is the silent clock's: aac.xm's pace for
// SILENTSONG_POSITIONS positions, played out once xmtrack reaches it.
#ifndef DEMO_SONG_END_H
#define DEMO_SONG_END_H

#include <mikmod.h>
#include <stdint.h>

#define SILENTSONG_POSITIONS 23

// What the watcher remembers of one play-through.
typedef struct songwatch_t {
  uint8_t played[65536 / 8];  // order positions entered, one bit each
  int position;               // the order position of the last look; -1 before the first
  int row;                    // its row at the last look
  long rows;                  // rows played at this position in this visit
  int over;                   // 1 once the song has played out
} songwatch_t;

// One look at the player.
typedef struct songlook_t {
  int position;  // order position (sngpos)
  int row;       // row within its pattern (patpos)
  int rows;      // rows of the pattern at that position
  int stopped;   // the player has stopped
} songlook_t;

void songwatch_reset(songwatch_t *w);
void songwatch_observe(songwatch_t *w, const songlook_t *look);
// The look at a loaded module that the player plays. Call it outside
// MikMod_Update (it asks Player_Active, which takes libmikmod's lock).
songlook_t songwatch_look(const MODULE *m);

// Nonzero when the module has no position the player can play: an empty
// order list, or one that starts with the end-of-song mark.
int songisempty(const MODULE *m);

// ---- the show's song (playxm's module, or the silent clock) ----

// Forgets what was played: the song starts (again) from its first position.
void songwatchstart(void);
// After each service of the player: one look at the module.
void songobserve(void);
// After each frame's position is worked out: the position heard now
// (libmikmod's numbering). The module's song is over for the show once the
// place where it played out is heard (at most 12 s after the mixer got
// there), so that its last row is heard and shown first.
void songheard(int position, int row);
// 1 once the show's song has played out and been heard: the module (see
// above), or the silent clock past its last position; 0 before playxm has
// run.
int songplayedout(void);
// Starts the song over from its first position (KVO_LOOP): the module at
// position 0 with its initial speed, tempo and volume, or the silent clock
// from its start; and forgets what was played.
void songrestart(void);

#endif
