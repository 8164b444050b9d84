// The music: playback of "aac.xm" through libmikmod, copied into the song
// position (music_position.h) that the schedule and the scenes read. Part of
// kvodemo_music (see music_position.h).
#ifndef DEMO_PLAYXM_H
#define DEMO_PLAYXM_H

#include <mikmod.h>

#include "music_position.h"

// The rate every driver of the music mixes at: sample frames per second,
// each frame 16-bit stereo. A recording's WAV file has the same rate.
#define MUSIC_RATE 44100

// 1 from the first call of playxm on: the start is attempted only once.
extern int xmplaying;
// The loaded module; null while none is loaded.
extern MODULE *module;

// At its first call: reads "aac.xm" from the working directory and tries it
// out (one line on standard error, and the silent song in its place, when
// it can't be played), sets up libmikmod, loads the module and starts it.
// It plays on the sound output (sound_output.h), which says which one plays.
// Returns -1 if no output can be set up (after writing "Failed to load
// mikmod drivers.\n" and a line of ours that the show goes on silently to
// standard error) or with KVO_AUDIO=none: the song then runs on silently at
// the pace of the monotonic clock. Later calls return 0 at once and do
// nothing.
int playxm(void);

// At start-up, long before the first playxm: reads "aac.xm" and starts its
// trial (startmoduletrial, module_vet.h), so that the song is tried out
// while the show opens its window and loads its pictures; playxm then takes
// the verdict, and the song's length from order position start (KVO_START's)
// as the trial measured it (song_length.h). Call it before any other thread
// is started.
void playxm_prepare(int start);

// Once the window and its GL context are made (after kvo_init): opens the
// sound output on a thread (sound_output_prepare) for playxm to take, while
// the driver's shaders are built. Not sooner: beside the driver's loading
// and the context's start, the output's opening slowed them (measured: the
// first frame with the song playing 1.5 ms later). Nothing while recording.
void playxm_prepare_output(void);

// 1 while playxm would have to wait for the song's trial (started by
// playxm_prepare, still running; never while recording): the show then
// draws its first frames at its start, silent, and calls playxm once the
// verdict is in, so that a slow trial (seconds on a Pi Zero) does not hold
// the first picture back.
int playxm_waits(void);

// Once per frame: services the player while the song plays, copies its
// position into xmtrack and xmrow and looks at it for the song's end
// (songplayedout); without a loaded module the position comes from the
// silent song. Returns 0.
int xmupdate(void);

// Nonzero once playxm has run and the song has played out: the loaded
// module's, or without one the silent song's (songplayedout).
int xmfinished(void);

#endif
