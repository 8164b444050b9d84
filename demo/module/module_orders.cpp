// The file's order numbers of module_orders.h: the order list read from an
// S3M or IT header, its markers dropped as libmikmod's loaders drop them,
// and the result checked against the list libmikmod loaded.
#include "module_orders.h"

#include <stdint.h>
#include <string.h>

namespace {

const int kSkip = 254, kEnd = 255;
const UWORD kEndOfSong = 0xFFFF;  // libmikmod's end mark in its list

unsigned u16(const std::vector<char> &b, size_t at) {
  return (unsigned)(uint8_t)b[at] | (unsigned)(uint8_t)b[at + 1] << 8;
}

// libmikmod's positions from the file's orders: every order that is not a
// marker, up to the first end marker (or, once a jump has asked for what
// lies past it, the second: libmikmod's "curious" list).
std::vector<int> playable(const std::vector<int> &orders, int ends_passed) {
  std::vector<int> index;
  for (size_t t = 0; t < orders.size(); t++) {
    if (orders[t] < kSkip) index.push_back((int)t);
    else if (orders[t] == kEnd && ends_passed-- == 0) break;
  }
  return index;
}

bool matches(const std::vector<int> &index, const std::vector<int> &orders, const MODULE *m) {
  if (index.size() != m->numpos || !m->positions) return false;
  for (size_t k = 0; k < index.size(); k++) {
    const UWORD p = m->positions[k];
    if (p == kEndOfSong || (int)p != orders[index[k]]) return false;
  }
  return true;
}

}  // namespace

std::vector<int> fileorderindex(const std::vector<char> &bytes, const MODULE *m) {
  // The order list's place, its length and the patterns it may name: an
  // order naming a pattern the file lacks ends the song, as libmikmod
  // loads it (S3M past the last pattern, IT past one more).
  size_t at = 0;
  unsigned count = 0, patterns = 0, past = 0;
  if (bytes.size() >= 0x60 && memcmp(&bytes[0x2C], "SCRM", 4) == 0) {
    at = 0x60;
    count = u16(bytes, 0x20);
    patterns = u16(bytes, 0x24);
    past = patterns;
  } else if (bytes.size() >= 0xC0 && memcmp(&bytes[0], "IMPM", 4) == 0) {
    at = 0xC0;
    count = u16(bytes, 0x20);
    patterns = u16(bytes, 0x26);
    past = patterns + 1;
  } else {
    return {};
  }
  if (count == 0 || at + count > bytes.size()) return {};
  std::vector<int> orders(count);
  for (unsigned t = 0; t < count; t++) {
    const int o = (uint8_t)bytes[at + t];
    orders[t] = o >= (int)past && o < kSkip ? kEnd : o;
  }
  for (int ends_passed = 0; ends_passed < 2; ends_passed++) {
    std::vector<int> index = playable(orders, ends_passed);
    if (!matches(index, orders, m)) continue;
    for (size_t k = 0; k < index.size(); k++)
      if (index[k] != (int)k) return index;
    return {};  // no marker before the end: the same numbers
  }
  return {};
}
