// The IT writer: the same small song as an Impulse Tracker module (2.14
// format, sample mode, no instruments): header, orders, offsets, the sample
// header, the packed patterns, then the sample.
#include <string.h>

#include "support/s3m_writer.h"
#include "support/le_bytes.h"

namespace kvo_test {

using Out = LeBytes;

std::vector<uint8_t> WriteIt(const S3mSong &song) {
  Out o;
  o.text("IMPM", 4);
  o.text("test song", 26);
  o.u16(0x1004);  // pattern highlight
  o.u16((unsigned)song.orders.size());
  o.u16(0);  // instruments
  o.u16(1);  // samples
  o.u16((unsigned)song.patterns.size());
  o.u16(0x0214);  // made with and for IT 2.14
  o.u16(0x0214);
  o.u16(0x0001 | 0x0008);  // stereo, linear slides, sample mode
  o.u16(0);
  o.u8(128);  // global volume
  o.u8(48);   // mix volume
  o.u8((unsigned)song.speed);
  o.u8((unsigned)song.tempo);
  o.u8(128);  // separation
  o.u8(0);
  o.u16(0);  // no message
  o.u32(0);
  o.u32(0);
  for (int ch = 0; ch < 64; ch++) o.u8(ch < song.channels ? 32 : 32 + 128);  // centre; off
  for (int ch = 0; ch < 64; ch++) o.u8(64);
  for (uint8_t ord : song.orders) o.u8(ord);
  const size_t sample_offset = o.b.size();
  o.u32(0);
  const size_t pattern_offsets = o.b.size();
  for (size_t p = 0; p < song.patterns.size(); p++) o.u32(0);

  o.put32(sample_offset, (uint32_t)o.b.size());
  o.text("IMPS", 4);
  o.text("tone", 12);
  o.u8(0);
  o.u8(64);           // global volume
  o.u8(0x01 | 0x10);  // a sample, 8-bit, looped
  o.u8(64);           // volume
  o.text("tone", 26);
  o.u8(0x01);  // signed
  o.u8(0);     // no default panning
  o.u32((uint32_t)song.sample.size());
  o.u32(0);
  o.u32((uint32_t)song.sample.size());
  o.u32(8363);
  o.u32(0);
  o.u32(0);
  const size_t data_pointer = o.b.size();
  o.u32(0);
  o.u32(0);  // no vibrato

  for (size_t p = 0; p < song.patterns.size(); p++) {
    o.put32(pattern_offsets + 4 * p, (uint32_t)o.b.size());
    const size_t start = o.b.size();
    o.u16(0);
    o.u16(64);
    o.u32(0);
    for (int row = 0; row < 64; row++) {
      for (int ch = 0; ch < song.channels; ch++) {
        const S3mCell &c = song.patterns[p][(size_t)row * song.channels + ch];
        unsigned mask = 0;
        if (c.note != 255) mask |= 1;
        if (c.ins) mask |= 2;
        if (c.cmd) mask |= 8;
        if (!mask) continue;
        o.u8((unsigned)(ch + 1) | 0x80);
        o.u8(mask);
        if (mask & 1) o.u8((unsigned)(c.note >> 4) * 12 + (c.note & 15));
        if (mask & 2) o.u8(c.ins);
        if (mask & 8) {
          o.u8(c.cmd);
          o.u8(c.info);
        }
      }
      o.u8(0);
    }
    const size_t packed = o.b.size() - start - 8;
    o.b[start] = (uint8_t)packed;
    o.b[start + 1] = (uint8_t)(packed >> 8);
  }
  o.put32(data_pointer, (uint32_t)o.b.size());
  for (int8_t s : song.sample) o.u8((uint8_t)s);
  return o.b;
}

}  // namespace kvo_test
