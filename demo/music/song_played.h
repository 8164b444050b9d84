// The position being played: the order position and row whose notes the
// player took up at its last tick. libmikmod's own sngpos and patpos run
// ahead of it on a row that jumps: a position jump (Bxx) or a pattern loop
// (E6x, SBx) sets them to its target as that row starts, so the row holding
// the jump would be shown (and a loop back at the song's end taken) a row
// early. A hook on libmikmod's tick works out, from the player's state
// before each tick, which row that tick takes up, as the player itself does.
// Part of kvodemo_music. In libmikmod's numbering of positions (an S3M's or
// IT's skip markers left out: see module_orders.h for the file's).
#ifndef DEMO_SONG_PLAYED_H
#define DEMO_SONG_PLAYED_H

#include <mikmod.h>

// Hooks libmikmod's tick (once per process) and follows m from its start:
// position 0, row 0. Call after Player_Start(m).
void songplayedstart(MODULE *m);
// After a jump from outside (Player_SetPosition): the song is at position
// p, row 0 from now.
void songplayedseek(int p);
// The position and row being played; the position is past the order list
// once the player has run off its end. Without a followed module, 0 and 0.
int songplayedposition(void);
int songplayedrow(void);
// Sample frames (at md_mixfreq) from the start, or the last seek, to the
// start of the row being played: the song's exact time, tick by tick.
unsigned long long songplayedframes(void);

#endif
