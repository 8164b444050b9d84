// The music: playback of "aac.xm" through libmikmod and the song
// position that the schedule and the scenes read.
#ifndef DEMO_PLAYXM_H
#define DEMO_PLAYXM_H

#include <mikmod.h>

// 1 from the first call of playxm on: the start is attempted only once.
extern int xmplaying;
// The loaded module; null while none is loaded.
extern MODULE *module;

// At its first call: sets up libmikmod, loads "aac.xm" from the working
// directory and starts it on the sound output (sound_output.h), which says
// which one plays. Returns -1 if no output can be set up (after writing
// "Failed to load mikmod drivers.\n" and a line of ours that the show goes
// on silently to standard error) or KVO_AUDIO=none: the song then runs on
// silently at the pace of the monotonic clock. Later calls return 0 at once
// and do nothing.
int playxm(void);

// Once per frame: services the player while the song plays and copies its
// position into xmtrack and xmrow; without a loaded module the position
// comes from the silent clock. Returns 0.
int xmupdate(void);

#endif
