// How long the song lasts, for a recording's progress line. Part of
// kvodemo_music.
#ifndef DEMO_SONG_LENGTH_H
#define DEMO_SONG_LENGTH_H

#include <stdint.h>

// Milliseconds of the loaded module's order list played once through at its
// initial speed and tempo (exact for a song that keeps them, as aac.xm
// does); without a module, the silent song's; 0 before playxm has run.
uint64_t songlength_ms(void);
// The same from order position `position` to the end (KVO_START).
uint64_t songlength_from_ms(int position);

#endif
