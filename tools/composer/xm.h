// A FastTracker 2 Extended Module (XM 0x0104) in memory, and its writer.
// Only what the composer needs: one sample per instrument, linear slides.
#ifndef COMPOSER_XM_H
#define COMPOSER_XM_H

#include <stdint.h>

#include <string>
#include <vector>

namespace xm {

// One pattern cell. note: 0 none, 1..96 C-0..B-7, 97 key off. ins: 0 none,
// else 1-based. vol: the volume column byte (0 none, 0x10+v sets volume v).
struct Cell {
  uint8_t note = 0, ins = 0, vol = 0, fx = 0, param = 0;
  bool empty() const { return !note && !ins && !vol && !fx && !param; }
  bool operator==(const Cell &o) const {
    return note == o.note && ins == o.ins && vol == o.vol && fx == o.fx && param == o.param;
  }
};

struct Pattern {
  int rows = 64;
  int channels = 0;
  std::vector<Cell> cells;  // rows x channels, row-major
  Pattern(int r, int c) : rows(r), channels(c), cells((size_t)r * c) {}
  Cell &at(int row, int ch) { return cells[(size_t)row * channels + ch]; }
  const Cell &at(int row, int ch) const { return cells[(size_t)row * channels + ch]; }
  bool operator==(const Pattern &o) const { return rows == o.rows && cells == o.cells; }
};

struct EnvPoint {
  uint16_t tick, value;  // value 0..64
};

struct Envelope {
  std::vector<EnvPoint> points;  // at most 12, ticks increasing, first at 0
  int sustain = -1;              // point index, or -1
  int loop_start = -1, loop_end = -1;
};

struct Sample {
  std::string name;
  std::vector<int16_t> data;      // 16-bit signed PCM
  uint32_t loop_start = 0;        // in sample frames
  uint32_t loop_length = 0;       // 0: no loop
  bool pingpong = false;
  uint8_t volume = 64;            // 0..64
  int8_t finetune = 0;            // -128..127, 1/128 semitone
  uint8_t panning = 128;          // 0..255
  int8_t relative_note = 0;       // semitones
};

struct Instrument {
  std::string name;
  Sample sample;
  Envelope volume_env;  // no points: no volume envelope
  uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
  uint16_t fadeout = 0;
};

struct Module {
  std::string name;
  std::string tracker = "kvo composer";
  int channels = 8;
  int speed = 6;
  int bpm = 125;
  int restart = 0;
  std::vector<uint8_t> orders;  // pattern index per order position
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

// Serialises the module, byte by byte, little-endian.
std::vector<uint8_t> write(const Module &m);

// The relative note and finetune that make a sample recorded at rate_hz
// sound at its recorded pitch when played at note (0-based, C-4 = 48).
void tune(Sample &s, double rate_hz, int note);

}  // namespace xm

#endif
