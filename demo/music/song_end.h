// When the song has played out, and starting it over. Part of kvodemo_music.
//
// A module has played out when the player stops (it ran off the end of its
// order list) or when the song comes back to an order position it has
// already played: a pattern break or position jump to an earlier order,
// which is how many modules loop for ever. Without a module (the silent
// clock) the show's schedule knows its end, not the music.
#ifndef DEMO_SONG_END_H
#define DEMO_SONG_END_H

// Forgets what was played: the song starts (again) from its first position.
void songwatchstart(void);
// After each service of the player: one look at the module's position.
void songobserve(void);
// 1 once the loaded module has played out; 0 before playxm has run and
// while no module is loaded.
int songplayedout(void);
// Starts the song over from its first position (KVO_LOOP): the module at
// position 0 with its initial speed, tempo and volume, or the silent clock
// from its start; and forgets what was played.
void songrestart(void);

#endif
