// The timing of an XM module from its header and pattern headers: its
// initial speed and tempo and the rows of each order position, with the
// sample frames libmikmod gives a tick (a whole number: rate * 2.5 / BPM,
// rounded down), so that times derived here are the ones the show plays
// and records. Exact for a song that keeps its speed and tempo, as aac.xm
// does (tests/music/file_test.cpp holds it to that).
#ifndef TESTS_SUPPORT_SONG_TIMING_H
#define TESTS_SUPPORT_SONG_TIMING_H

#include <stdint.h>

#include <string>
#include <vector>

namespace kvo_test {

struct SongTiming {
  int speed = 0, bpm = 0;
  std::vector<int> rows;  // rows of the pattern at each order position

  uint32_t FramesPerTick(uint32_t rate = 44100) const { return rate * 125u / (bpm * 50u); }
  uint32_t FramesPerRow(uint32_t rate = 44100) const { return speed * FramesPerTick(rate); }
  double RowMs() const { return FramesPerRow() * 1000.0 / 44100; }
  int Positions() const { return (int)rows.size(); }
  // Rows before order position p (p may be Positions(): the whole song).
  int RowsBefore(int p) const;
  // Song time of row `row` of position p, in milliseconds.
  double Ms(int p, int row) const { return (RowsBefore(p) + row) * RowMs(); }
  double LengthMs() const { return Ms(Positions(), 0); }
};

// Reads path; false, with a one-line reason in *error, for a file that is
// not a readable XM module.
bool ReadSongTiming(const std::string &path, SongTiming *timing, std::string *error);

}  // namespace kvo_test

#endif
