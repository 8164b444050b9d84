// The song position: where in the song the show is, written once per frame
// by the player (playxm.h) or, without music, by the silent clock below, and
// read by the schedule and the scenes.
//
// Part of kvodemo_music, the demo's sound: the player of "aac.xm" on
// libmikmod (playxm.h), its two drivers of our own (music_drivers.h: the
// clock driver for a machine without sound, the capture driver for
// recordings, music_capture.h), and this position. It needs libmikmod only;
// nothing of the show, the library or the window.
#ifndef DEMO_MUSIC_POSITION_H
#define DEMO_MUSIC_POSITION_H

// Order position (the index in the song's order list of the pattern being
// played) and the row within that pattern; both 0 at start.
extern int xmtrack, xmrow;

// One step of the song position without music: rows 0 to 128, then the next
// track, so one silent track lasts 129 frames. The sound-off build runs it
// once per frame; the player runs it when there is no module to play.
void silentclock(void);
// Puts the sound-off build's clock at track p, row 0, where the next step
// leaves it (a start at p, an author's jump): the rows of p then run on.
void silentclockseek(int p);

#endif
