// An XM module's timing: see song_timing.h.
#include "support/song_timing.h"

#include "support/files.h"

namespace kvo_test {

// A p past the last position gives the rows of the whole song, and a p of 0 or less gives 0.
int SongTiming::RowsBefore(int p) const {
  int n = 0;
  for (int i = 0; i < p && i < Positions(); i++) n += rows[i];
  return n;
}

bool ReadSongTiming(const std::string &path, SongTiming *timing, std::string *error) {
  std::string b;
  if (!ReadFile(path, &b)) {
    *error = path + ": cannot be read";
    return false;
  }
  // Little-endian. Each byte goes through uint8_t first, since a signed char of 0x80 or more would
  // otherwise fill the upper bits with ones.
  auto u16 = [&](size_t at) { return (uint32_t)(uint8_t)b[at] | (uint32_t)(uint8_t)b[at + 1] << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  // 336 is 80 + 256, so the order table read below stays inside the file for the longest permitted
  // length.
  if (b.size() < 336 || b.compare(0, 17, "Extended Module: ") != 0) {
    *error = path + ": not an XM module";
    return false;
  }
  const uint32_t length = u16(64), patterns = u16(70);
  // Filled locally, so that a failure further down leaves the caller's timing untouched.
  SongTiming t;
  t.speed = (int)u16(76);
  t.bpm = (int)u16(78);
  if (t.speed == 0 || t.bpm < 32 || length > 256) {
    *error = path + ": speed " + std::to_string(t.speed) + ", BPM " + std::to_string(t.bpm) +
             ", " + std::to_string(length) + " positions";
    return false;
  }
  std::vector<int> pattern_rows;
  // The header size counts from its own field at offset 60: a size of 276 puts the first pattern
  // at 336.
  size_t at = 60 + (size_t)u32(60);
  for (uint32_t p = 0; p < patterns; p++) {
    if (at + 9 > b.size()) {
      *error = path + ": pattern " + std::to_string(p) + " runs past the end";
      return false;
    }
    pattern_rows.push_back((int)u16(at + 5));
    // Skips the pattern header and the packed data behind it.
    at += (size_t)u32(at) + u16(at + 7);
  }
  for (uint32_t i = 0; i < length; i++) {
    const uint8_t o = (uint8_t)b[80 + i];
    if (o >= patterns) {
      *error = path + ": position " + std::to_string(i) + " names no pattern";
      return false;
    }
    t.rows.push_back(pattern_rows[o]);
  }
  *timing = t;
  return true;
}

}  // namespace kvo_test
