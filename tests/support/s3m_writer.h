// A ScreamTracker 3 module (S3M), or the same song as an Impulse Tracker
// module (IT), in memory, for tests: what a few small songs need and no
// more. One 8-bit looped sample, 64-row patterns, the order list as given
// (254 the skip marker "+++", 255 the end of the song "---"), the effects
// numbered as both formats number them (A 1, B 2, C 3, S 19).
#ifndef TESTS_SUPPORT_S3M_WRITER_H
#define TESTS_SUPPORT_S3M_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace kvo_test {

struct S3mCell {
  uint8_t note = 255;  // 255 none; else octave << 4 | semitone
  uint8_t ins = 0;     // 0 none, else 1-based
  uint8_t cmd = 0;     // 0 none; 1 is A (speed), 2 B (jump), 3 C (break), 19 S
  uint8_t info = 0;
};

struct S3mSong {
  int channels = 2;  // at most 16
  int speed = 6, tempo = 125;
  std::vector<uint8_t> orders;
  std::vector<std::vector<S3mCell>> patterns;  // 64 rows x channels each, row-major
  std::vector<int8_t> sample;                  // the one instrument's sample, looped whole

  // A pattern of empty cells, and one of its cells.
  void AddPattern() { patterns.emplace_back((size_t)64 * channels); }
  S3mCell &At(int pattern, int row, int ch) { return patterns[pattern][(size_t)row * channels + ch]; }
};

std::vector<uint8_t> WriteS3m(const S3mSong &song);
std::vector<uint8_t> WriteIt(const S3mSong &song);  // it_writer.cpp

}  // namespace kvo_test

#endif
