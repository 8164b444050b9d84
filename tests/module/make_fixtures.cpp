// make_module_fixtures SONG.xm DIR: writes the damaged and unusual modules
// that the module tests play into DIR. Everything is made here: small XM
// songs built with the composer's writer, a MOD written byte by byte, and
// damaged copies of the show's own song. Deterministic.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "xm.h"

namespace {

typedef std::vector<uint8_t> Bytes;

bool save(const std::string &dir, const char *name, const Bytes &b) {
  const std::string path = dir + "/" + name;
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

// A short looped sine, one instrument.
xm::Instrument tone() {
  xm::Instrument ins;
  ins.name = "tone";
  for (int i = 0; i < 256; i++) ins.sample.data.push_back((int16_t)(8000 * sin(i * 2 * M_PI / 64)));
  ins.sample.loop_start = 0;
  ins.sample.loop_length = 256;
  return ins;
}

// A song of `patterns` patterns of `rows` rows on two channels, one note at
// the start of each pattern, played in order 0, 1, 2, ...
xm::Module small_song(int patterns, int rows) {
  xm::Module m;
  m.name = "fixture";
  m.channels = 2;
  m.instruments.push_back(tone());
  for (int p = 0; p < patterns; p++) {
    xm::Pattern pat(rows, m.channels);
    pat.at(0, 0).note = (uint8_t)(49 + p);
    pat.at(0, 0).ins = 1;
    m.patterns.push_back(pat);
    m.orders.push_back((uint8_t)p);
  }
  return m;
}

// Four positions of 16 rows; the last pattern's last row jumps to order 1.
Bytes loop_back() {
  xm::Module m = small_song(4, 16);
  m.patterns[3].at(15, 1).fx = 0x0B;
  m.patterns[3].at(15, 1).param = 0x01;
  return xm::write(m);
}

// One position of 8 rows that jumps to itself at its end.
Bytes self_loop() {
  xm::Module m = small_song(1, 8);
  m.patterns[0].at(7, 1).fx = 0x0B;
  m.patterns[0].at(7, 1).param = 0x00;
  return xm::write(m);
}

// The longest loop one pattern loop makes: the whole first pattern (E60 at
// row 0, E6F at row 15) played 16 times, then one more position. Legitimate,
// and long at one position: the song must not be cut short.
Bytes pattern_loop() {
  xm::Module m = small_song(2, 16);
  m.patterns[0].at(0, 1).fx = 0x0E;
  m.patterns[0].at(0, 1).param = 0x60;
  m.patterns[0].at(15, 1).fx = 0x0E;
  m.patterns[0].at(15, 1).param = 0x6F;
  return xm::write(m);
}

// An order list of length 0.
Bytes no_orders() {
  xm::Module m = small_song(1, 16);
  m.orders.clear();
  return xm::write(m);
}

// A song far too long to be tried out within the bound on any machine: 256
// positions of 256 rows at speed 31 and 32 BPM, each row held 15 times more
// by a pattern delay (EEF), about 700 hours. Without the delays (44 hours)
// a fast machine mixed it out just inside the bound.
Bytes endless() {
  xm::Module m = small_song(1, 256);
  m.speed = 31;
  m.bpm = 32;
  for (int row = 0; row < 256; row++) {
    m.patterns[0].at(row, 1).fx = 0x0E;
    m.patterns[0].at(row, 1).param = 0xEF;
  }
  m.orders.assign(256, 0);
  return xm::write(m);
}

// A 4-channel MOD ("M.K.") whose second pattern jumps far past the end of
// its two-position order list (B7F) with a pattern break (D00) in the same
// row: the break then reads the order list at the position jumped to.
Bytes break_out_mod() {
  Bytes b(20, 0);
  memcpy(b.data(), "break out", 9);
  auto be16 = [&](unsigned v) {
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
  };
  const unsigned sample_words = 64;
  for (int s = 0; s < 31; s++) {
    const size_t at = b.size();
    b.resize(at + 22, 0);
    if (s == 0) memcpy(&b[at], "square", 6);
    be16(s == 0 ? sample_words : 0);
    b.push_back(0);              // finetune
    b.push_back(s == 0 ? 64 : 0);  // volume
    be16(0);                     // repeat start
    be16(s == 0 ? sample_words : 1);  // repeat length
  }
  b.push_back(2);    // song length
  b.push_back(127);  // restart
  Bytes orders(128, 0);
  orders[1] = 1;
  b.insert(b.end(), orders.begin(), orders.end());
  b.insert(b.end(), {'M', '.', 'K', '.'});
  auto cell = [&](int sample, unsigned period, int fx, int param) {
    b.push_back((uint8_t)((sample & 0xF0) | (period >> 8)));
    b.push_back((uint8_t)(period & 0xFF));
    b.push_back((uint8_t)(((sample & 0x0F) << 4) | fx));
    b.push_back((uint8_t)param);
  };
  for (int p = 0; p < 2; p++)
    for (int row = 0; row < 64; row++)
      for (int ch = 0; ch < 4; ch++) {
        if (row == 0 && ch == 0) cell(1, 428, 0, 0);
        else if (p == 1 && row == 2 && ch == 1) cell(0, 0, 0x0B, 0x7F);
        else if (p == 1 && row == 2 && ch == 2) cell(0, 0, 0x0D, 0x00);
        else cell(0, 0, 0, 0);
      }
  for (unsigned i = 0; i < sample_words * 2; i++) b.push_back(i % 32 < 16 ? 0x40 : 0xC0);
  return b;
}

// The show's song cut to its first 40 %.
Bytes truncated(const Bytes &song) { return Bytes(song.begin(), song.begin() + song.size() * 2 / 5); }

// The show's song with every 61st byte after its header flipped.
Bytes corrupted(const Bytes &song) {
  Bytes b = song;
  for (size_t i = 336; i < b.size(); i += 61) b[i] ^= 0xA5;
  return b;
}

Bytes text() {
  const char t[] = "not a module, only some words\n";
  return Bytes(t, t + sizeof t - 1);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: make_module_fixtures SONG.xm DIR\n");
    return 2;
  }
  FILE *f = fopen(argv[1], "rb");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  Bytes song;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) song.insert(song.end(), buf, buf + n);
  const bool read_ok = !ferror(f);
  fclose(f);
  if (!read_ok || song.size() < 1000) {
    fprintf(stderr, "make_module_fixtures: %s: cannot read the song\n", argv[1]);
    return 1;
  }
  const std::string dir = argv[2];
  const bool ok = save(dir, "loop_back.xm", loop_back()) && save(dir, "self_loop.xm", self_loop()) &&
                  save(dir, "pattern_loop.xm", pattern_loop()) &&
                  save(dir, "no_orders.xm", no_orders()) && save(dir, "endless.xm", endless()) &&
                  save(dir, "break_out.mod", break_out_mod()) &&
                  save(dir, "truncated.xm", truncated(song)) &&
                  save(dir, "corrupted.xm", corrupted(song)) &&
                  save(dir, "text.xm", text());
  return ok ? 0 : 1;
}
