// How long the song lasts, for a recording's progress line. Part of
// kvodemo_music.
#ifndef DEMO_SONG_LENGTH_H
#define DEMO_SONG_LENGTH_H

#include <stdint.h>

// The length the module's trial measured (module_vet.h): the song played
// from order position `position` to where it had played out, in sample
// frames at MUSIC_RATE; 0 when none was measured. playxm tells it.
void songlengthmeasured(int position, unsigned long long frames);

// Milliseconds of the song from order position `position` (the file's
// numbering, KVO_START) to its end: the trial's measure when it played from
// there, exact whatever the song's breaks, jumps, loops and tempo changes;
// else the loaded module's order list played once through at its initial
// speed and tempo (exact only for a song that keeps them). Without a
// module, the silent song's; 0 before playxm has run.
uint64_t songlength_from_ms(int position);
uint64_t songlength_ms(void);

#endif
