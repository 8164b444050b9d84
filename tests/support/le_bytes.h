// A little-endian byte buffer for the module writers of the tests (S3M, IT):
// values appended or patched in place once an offset is known.
#ifndef KVO_TEST_LE_BYTES_H
#define KVO_TEST_LE_BYTES_H

#include <stdint.h>
#include <string.h>

#include <vector>

namespace kvo_test {

struct LeBytes {
  std::vector<uint8_t> b;
  void u8(unsigned v) { b.push_back((uint8_t)v); }
  void u16(unsigned v) {
    u8(v & 0xff);
    u8((v >> 8) & 0xff);
  }
  void u32(uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  }
  // s in n bytes, cut or padded with zeros.
  void text(const char *s, size_t n) {
    for (size_t i = 0; i < n; i++) u8(i < strlen(s) ? (uint8_t)s[i] : 0);
  }
  // Zeros up to the next 16-byte paragraph.
  void align() {
    while (b.size() % 16) u8(0);
  }
  void put16(size_t at, unsigned v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
  }
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
  }
};

}  // namespace kvo_test

#endif
