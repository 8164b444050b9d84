// The silent clock of the music mode: when there is no module to play, the
// song position still moves at the pace of the show's song, aac.xm (speed 6
// at 96 BPM as libmikmod mixes it at 44100 Hz: a row every 156.2 ms, 64
// rows to a position but 16 to the first and 32 to the last), so the show lasts as long as with music and its
// scenes keep their times. In real time it follows CLOCK_MONOTONIC from its
// start, without drift; in a capture it follows the sample frames asked
// for (xmcapture_request), so a capture on virtual time keeps it too.
// After the song's last position it rests at the position past the end,
// row 0 (see songplayedout).
#ifndef DEMO_SILENT_SONG_H
#define DEMO_SILENT_SONG_H

#include <stdint.h>

// Sample frames of one row: 6 ticks of 1148 frames (44100 * 2.5 / 96,
// rounded down as libmikmod does) at 44100 Hz.
#define SILENTSONG_FRAMES_PER_ROW 6888u

// Rows of the silent song's order position p (0 outside the song), and
// the rows before it (p may be SILENTSONG_POSITIONS: the whole song).
uint64_t silentsongrows(int p);
uint64_t silentsongrowsbefore(int p);

// Starts (or starts over) the silent song: xmtrack 0, xmrow 0 from now.
void silentsongstart(void);
// Once per frame: xmtrack and xmrow from the time (or frames) since the start.
void silentsongstep(void);
// Jumps to order position p, row 0 (KVO_START, an author's key): the song
// goes on from there as it would have come there.
void silentsongseek(int p);
// Nonzero holds the song where it is (an author's pause), zero lets it go
// on from there: the time held is not owed.
void silentsongpause(int paused);

// The position after this many sample frames of the silent song: the row
// that the last of them belongs to (track 0, row 0 before the first).
void silentsongposition(uint64_t frames, int *track, int *row);

#endif
