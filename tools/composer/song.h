// The song "aac.xm": an original composition in D minor at 125 BPM, speed 6
// (a row is 0.12 s, a 64-row position 7.68 s), in 24 order positions whose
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
