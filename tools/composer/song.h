// The song "aac.xm": an original composition in D minor at 96 BPM, speed 6
// (a row is 156.25 ms, a beat of four rows 625 ms: 25 of the show's 25-ms
// tics; a 64-row position 10 s, the song 4:00), in 24 order positions whose
// sections follow the demo's scene schedule.
#ifndef COMPOSER_SONG_H
#define COMPOSER_SONG_H

#include "xm.h"

namespace song {

const int kPositions = 24;
const int kRows = 64;
const int kChannels = 12;

xm::Module compose();

}  // namespace song

#endif
