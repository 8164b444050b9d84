// libopenmpt's play of a module, the reference the show's player is held
// to: rendered at 44100 Hz stereo, once through (a song that loops back
// ends there), a slice of sample frames at a time, with the order position
// and row libopenmpt is at after each slice.
#ifndef TESTS_PLAYERS_OPENMPT_REFERENCE_H
#define TESTS_PLAYERS_OPENMPT_REFERENCE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace kvo_test {

struct SongPlace {
  int position = 0, row = 0;
  bool operator==(const SongPlace &o) const { return position == o.position && row == o.row; }
  bool operator!=(const SongPlace &o) const { return !(*this == o); }
};

struct ReferencePlay {
  std::vector<SongPlace> places;  // one per whole slice rendered
  std::vector<int16_t> samples;   // interleaved left/right, every frame rendered
  uint64_t frames = 0;            // sample frames of the song: its duration as libopenmpt
                                  // counts it, from the start (its render
                                  // runs on a little past it)
};

// False, with libopenmpt's reason in *error, for bytes it cannot load.
// start > 0 starts at that order position, row 0, and ends where the song
// runs off its list's end (libopenmpt would go on into its first positions).
bool PlayWithOpenmpt(const std::vector<uint8_t> &bytes, uint32_t slice_frames, int start,
                     ReferencePlay *play, std::string *error);

}  // namespace kvo_test

#endif
