// The XM writer. Layout after the XM 0x0104 format description: header,
// patterns (packed), then each instrument with its sample header and its
// delta-encoded sample data.
#include "xm.h"

#include <math.h>
#include <string.h>

namespace xm {

namespace {

struct Out {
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
  // Exactly n bytes: the text, then pad bytes.
  void text(const std::string &s, size_t n, char pad) {
    for (size_t i = 0; i < n; i++) u8(i < s.size() ? (uint8_t)s[i] : (uint8_t)pad);
  }
  void zeros(size_t n) { b.insert(b.end(), n, 0); }
};

// Packed cell: a byte whose bit 7 is set and whose bits 0-4 say which of
// note, instrument, volume, effect and parameter follow; an all-present
// cell is written as its five plain bytes.
void pack_cell(Out &o, const Cell &c) {
  const bool all = c.note && c.ins && c.vol && c.fx && c.param;
  if (all && c.note < 0x80) {
    o.u8(c.note);
    o.u8(c.ins);
    o.u8(c.vol);
    o.u8(c.fx);
    o.u8(c.param);
    return;
  }
  unsigned mask = 0x80;
  if (c.note) mask |= 0x01;
  if (c.ins) mask |= 0x02;
  if (c.vol) mask |= 0x04;
  if (c.fx) mask |= 0x08;
  if (c.param) mask |= 0x10;
  o.u8(mask);
  if (c.note) o.u8(c.note);
  if (c.ins) o.u8(c.ins);
  if (c.vol) o.u8(c.vol);
  if (c.fx) o.u8(c.fx);
  if (c.param) o.u8(c.param);
}

void write_envelope_points(Out &o, const Envelope &e) {
  for (size_t i = 0; i < 12; i++) {
    if (i < e.points.size()) {
      o.u16(e.points[i].tick);
      o.u16(e.points[i].value);
    } else {
      o.u16(0);
      o.u16(0);
    }
  }
}

}  // namespace

void tune(Sample &s, double rate_hz, int note) {
  // Playing note n with relative note r and finetune f reads the sample at
  // 8363 * 2^((n + r + f/128 - 48) / 12) Hz.
  const double x = 12.0 * log2(rate_hz / 8363.0) - (note - 48);
  long r = lround(x);
  long f = lround((x - (double)r) * 128.0);
  if (f > 127) {
    f -= 128;
    r++;
  }
  s.relative_note = (int8_t)r;
  s.finetune = (int8_t)f;
}

std::vector<uint8_t> write(const Module &m) {
  Out o;
  o.text("Extended Module: ", 17, ' ');
  o.text(m.name, 20, '\0');
  o.u8(0x1a);
  o.text(m.tracker, 20, ' ');
  o.u16(0x0104);
  o.u32(276);  // header size, counted from this field
  o.u16((unsigned)m.orders.size());
  o.u16((unsigned)m.restart);
  o.u16((unsigned)m.channels);
  o.u16((unsigned)m.patterns.size());
  o.u16((unsigned)m.instruments.size());
  o.u16(1);  // linear frequency table
  o.u16((unsigned)m.speed);
  o.u16((unsigned)m.bpm);
  for (size_t i = 0; i < 256; i++) o.u8(i < m.orders.size() ? m.orders[i] : 0);

  for (const Pattern &p : m.patterns) {
    Out data;
    for (int r = 0; r < p.rows; r++)
      for (int c = 0; c < p.channels; c++) pack_cell(data, p.at(r, c));
    o.u32(9);  // pattern header length
    o.u8(0);   // packing type
    o.u16((unsigned)p.rows);
    o.u16((unsigned)data.b.size());
    o.b.insert(o.b.end(), data.b.begin(), data.b.end());
  }

  for (const Instrument &ins : m.instruments) {
    const Sample &s = ins.sample;
    const Envelope &ve = ins.volume_env;
    o.u32(263);  // instrument header size, including this field
    o.text(ins.name, 22, '\0');
    o.u8(0);  // instrument type
    o.u16(1);  // one sample
    o.u32(40);  // sample header size
    o.zeros(96);  // every note plays sample 0
    write_envelope_points(o, ve);
    write_envelope_points(o, Envelope{});  // no panning envelope
    o.u8((unsigned)ve.points.size());
    o.u8(0);
    o.u8(ve.sustain >= 0 ? (unsigned)ve.sustain : 0);
    o.u8(ve.loop_start >= 0 ? (unsigned)ve.loop_start : 0);
    o.u8(ve.loop_end >= 0 ? (unsigned)ve.loop_end : 0);
    o.u8(0);
    o.u8(0);
    o.u8(0);
    unsigned vtype = 0;
    if (!ve.points.empty()) vtype |= 1;
    if (ve.sustain >= 0) vtype |= 2;
    if (ve.loop_start >= 0 && ve.loop_end >= 0) vtype |= 4;
    o.u8(vtype);
    o.u8(0);  // panning envelope type
    o.u8(ins.vibrato_type);
    o.u8(ins.vibrato_sweep);
    o.u8(ins.vibrato_depth);
    o.u8(ins.vibrato_rate);
    o.u16(ins.fadeout);
    o.zeros(22);  // reserved: 4+22+1+2+4+96+48+48+16+2+22 = 263

    // Sample header: lengths in bytes (two per 16-bit sample frame).
    const uint32_t bytes = (uint32_t)s.data.size() * 2;
    o.u32(bytes);
    o.u32(s.loop_length ? s.loop_start * 2 : 0);
    o.u32(s.loop_length * 2);
    o.u8(s.volume);
    o.u8((uint8_t)s.finetune);
    unsigned type = 0x10;  // 16-bit
    if (s.loop_length) type |= s.pingpong ? 2 : 1;
    o.u8(type);
    o.u8(s.panning);
    o.u8((uint8_t)s.relative_note);
    o.u8(0);
    o.text(s.name, 22, '\0');

    // Sample data: each value as the difference from the one before.
    int16_t old = 0;
    for (int16_t v : s.data) {
      o.u16((uint16_t)(int16_t)(v - old));
      old = v;
    }
  }
  return o.b;
}

}  // namespace xm
