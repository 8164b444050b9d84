// make_mix_fixtures DIR: writes the modules that the mixing tests and the
// mixing benchmark play into DIR, made with the composer's XM writer:
//   lowrate.xm  one looped sine of 16 points a period, recorded at 8363 Hz
//               as old Amiga samples are, played at its own pitch (523 Hz)
//               for 1.92 s: mixed without interpolation, each point is held
//               for five output frames and the sound carries images of the
//               tone around 8363 Hz and its multiples;
//   loud.xm     24 channels playing a chord of near full-scale square and
//               saw waves (at volume 24 of 64), spread across the stereo
//               field, 7.68 s: libmikmod's mix without headroom clips 334
//               of its samples, libopenmpt's none.
// Deterministic.
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "xm.h"

namespace {

bool save(const std::string &path, const xm::Module &m) {
  const std::vector<uint8_t> b = xm::write(m);
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) {
    perror(path.c_str());
    return false;
  }
  const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
  if (fclose(f) != 0 || !ok) {
    perror(path.c_str());
    return false;
  }
  return true;
}

const int kCMinus4 = 49;  // the cell's note number of C-4

xm::Module lowrate() {
  xm::Module m;
  m.name = "lowrate";
  m.channels = 2;
  xm::Instrument ins;
  ins.name = ins.sample.name = "sine";
  for (int i = 0; i < 16; i++) ins.sample.data.push_back((int16_t)lround(12000 * sin(i * M_PI / 8)));
  ins.sample.loop_length = 16;
  xm::tune(ins.sample, 8363.0, 48);
  m.instruments.push_back(ins);
  xm::Pattern pat(16, m.channels);
  pat.at(0, 0).note = kCMinus4;
  pat.at(0, 0).ins = 1;
  m.patterns.push_back(pat);
  m.orders.push_back(0);
  return m;
}

// A 64-point wave at near full scale: square or saw.
xm::Instrument wave(bool saw, uint8_t panning) {
  xm::Instrument ins;
  ins.name = ins.sample.name = saw ? "saw" : "square";
  for (int i = 0; i < 64; i++)
    ins.sample.data.push_back((int16_t)(saw ? (i - 32) * 1000 : (i < 32 ? 30000 : -30000)));
  ins.sample.loop_length = 64;
  ins.sample.panning = panning;
  xm::tune(ins.sample, 64 * 261.63, 48);
  return ins;
}

xm::Module loud() {
  xm::Module m;
  m.name = "loud";
  m.channels = 24;
  const uint8_t pans[] = {32, 96, 160, 224};
  for (int i = 0; i < 4; i++) m.instruments.push_back(wave(i % 2 == 1, pans[i]));
  // A D minor chord over four octaves, a new one every 16 rows.
  const int chord[] = {0, 3, 7, 12, 15, 19};
  for (int p = 0; p < 2; p++) {
    xm::Pattern pat(32, m.channels);
    for (int row = 0; row < 32; row += 16)
      for (int ch = 0; ch < m.channels; ch++) {
        xm::Cell &c = pat.at(row, ch);
        c.note = (uint8_t)(kCMinus4 - 22 + 12 * (ch / 6) + chord[ch % 6] + 2 * (row / 16 + p));
        c.ins = (uint8_t)(1 + ch % 4);
        c.vol = 0x10 + 24;
      }
    m.patterns.push_back(pat);
    m.orders.push_back((uint8_t)p);
  }
  return m;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_mix_fixtures DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  return save(dir + "/lowrate.xm", lowrate()) && save(dir + "/loud.xm", loud()) ? 0 : 1;
}
