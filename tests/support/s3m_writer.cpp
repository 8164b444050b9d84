// The S3M writer: header, orders, parapointers, the instrument, then the
// packed patterns and the sample, each on a 16-byte paragraph.
#include "support/s3m_writer.h"
#include "support/le_bytes.h"

#include <string.h>

namespace kvo_test {

using Out = LeBytes;

std::vector<uint8_t> WriteS3m(const S3mSong &song) {
  Out o;
  std::vector<uint8_t> orders = song.orders;
  if (orders.size() % 2) orders.push_back(255);  // the list's length is even
  o.text("test song", 28);
  o.u8(0x1A);
  o.u8(16);  // S3M module
  o.u16(0);
  o.u16((unsigned)orders.size());
  o.u16(1);  // instruments
  o.u16((unsigned)song.patterns.size());
  o.u16(0);       // flags
  o.u16(0x1320);  // ScreamTracker 3.20
  o.u16(2);       // unsigned samples
  o.text("SCRM", 4);
  o.u8(64);  // global volume
  o.u8((unsigned)song.speed);
  o.u8((unsigned)song.tempo);
  o.u8(0x80 | 48);  // stereo, master volume 48
  o.u8(0);          // ultraclick
  o.u8(0);          // no panning table
  for (int i = 0; i < 8; i++) o.u8(0);
  o.u16(0);  // special
  for (int ch = 0; ch < 32; ch++) o.u8(ch < song.channels ? (ch % 2 ? 8 + ch / 2 : ch / 2) : 255);
  for (uint8_t ord : orders) o.u8(ord);
  const size_t ins_pointer = o.b.size();
  o.u16(0);
  const size_t pattern_pointers = o.b.size();
  for (size_t p = 0; p < song.patterns.size(); p++) o.u16(0);

  o.align();
  o.put16(ins_pointer, (unsigned)(o.b.size() / 16));
  const size_t ins = o.b.size();
  o.u8(1);  // a sample
  o.text("tone", 12);
  o.u8(0);  // memseg, high byte
  const size_t memseg = o.b.size();
  o.u16(0);
  o.u32((uint32_t)song.sample.size());
  o.u32(0);
  o.u32((uint32_t)song.sample.size());
  o.u8(64);  // volume
  o.u8(0);
  o.u8(0);  // not packed
  o.u8(1);  // looped
  o.u32(8363);
  for (int i = 0; i < 12; i++) o.u8(0);
  o.text("tone", 28);
  o.text("SCRS", 4);
  (void)ins;

  for (size_t p = 0; p < song.patterns.size(); p++) {
    o.align();
    o.put16(pattern_pointers + 2 * p, (unsigned)(o.b.size() / 16));
    const size_t start = o.b.size();
    o.u16(0);
    for (int row = 0; row < 64; row++) {
      for (int ch = 0; ch < song.channels; ch++) {
        const S3mCell &c = song.patterns[p][(size_t)row * song.channels + ch];
        unsigned what = (unsigned)ch;
        if (c.note != 255 || c.ins) what |= 0x20;
        if (c.cmd) what |= 0x80;
        if (what == (unsigned)ch) continue;
        o.u8(what);
        if (what & 0x20) {
          o.u8(c.note);
          o.u8(c.ins);
        }
        if (what & 0x80) {
          o.u8(c.cmd);
          o.u8(c.info);
        }
      }
      o.u8(0);
    }
    o.put16(start, (unsigned)(o.b.size() - start));
  }
  o.align();
  o.put16(memseg, (unsigned)(o.b.size() / 16));
  for (int8_t s : song.sample) o.u8((uint8_t)(s + 128));
  return o.b;
}

}  // namespace kvo_test
