// The music: playback of "aac.xm" through libmikmod and the song
// position that the schedule and the scenes read.
#ifndef DEMO_PLAYXM_H
#define DEMO_PLAYXM_H

#include <mikmod.h>

// 1 from the first call of playxm on: the start is attempted only once.
extern int xmplaying;
// The loaded module; null while none is loaded.
extern MODULE *module;

// At its first call: reads "aac.xm" from the working directory and tries it
// out (one line on standard error, and the silent song in its place, when
// it can't be played), sets up libmikmod, loads the module and starts it.
// Returns -1 if the sound driver can't be set up (after writing "Failed to
// load mikmod drivers.\n" to standard error; the song then runs on silently
// at the pace of the monotonic clock). Later calls return 0 at once and do
// nothing.
int playxm(void);

// Once per frame: services the player while the song plays, copies its
// position into xmtrack and xmrow and looks at it for the song's end
// (songplayedout); without a loaded module the position comes from the
// silent song. Returns 0.
int xmupdate(void);

#endif
