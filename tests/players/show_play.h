// The show's own play of a module: playxm with the module as aac.xm, in a
// capture on virtual time, a slice of sample frames before each xmupdate,
// in a child process (libmikmod is set up once per process), with the song
// position the show gives after each slice.
#ifndef TESTS_PLAYERS_SHOW_PLAY_H
#define TESTS_PLAYERS_SHOW_PLAY_H

#include "openmpt_reference.h"

namespace kvo_test {

struct ShowPlay {
  std::vector<SongPlace> places;  // after each slice before the one the song ends in
  std::vector<int16_t> samples;   // every slice mixed, the last one too
  uint64_t frames = 0;            // sample frames mixed until the song had played out
  int positions = 0;              // music_positions(): the order list's length
  uint64_t length_ms = 0;         // songlength_from_ms(start): the progress line's length
};

// start > 0 starts at that order position, as KVO_START does. False, with
// what went wrong in *error, when the show did not play it to its end.
bool PlayWithShow(const std::vector<uint8_t> &bytes, uint32_t slice_frames, int start, ShowPlay *play,
                  std::string *error);

}  // namespace kvo_test

#endif
