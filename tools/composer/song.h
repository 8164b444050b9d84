// The song "aac.xm": an original composition in D minor at 96 BPM, speed 6
// (a row is 156.25 ms, a beat of four rows 625 ms: 25 of the show's 25-ms
// tics; a 64-row position 10 s), in 23 order positions whose sections follow
// the demo's scene schedule. The first position is 16 rows (the opening black
// lasts 2.5 s) and the last 32 (the finale's scene 25 s); the rest are 64,
// so that every reveal counts even rows. The song lasts 3:37.5.
#ifndef COMPOSER_SONG_H
#define COMPOSER_SONG_H

#include "xm.h"

namespace song {

const int kPositions = 23;
const int kRows = 64;  // rows of the timeline's grid per position

// Rows of the pattern at order position p.
inline int rows_at(int p) { return p == 0 ? 16 : p == kPositions - 1 ? 32 : kRows; }
const int kChannels = 12;

xm::Module compose();

}  // namespace song

#endif
