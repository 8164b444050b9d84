// make_song KIND OUT.xm: the small songs the runtime tests play in place of
// aac.xm, at speed 6 and 125 BPM (a row is 0.12 s):
//   short     three positions of 16 rows, then the end of the order list
//             (5.76 s);
//   jumpback  four positions of 16 rows whose last row jumps back to order
//             1 (B01), as modules that loop for ever do (7.68 s to the jump).
// One square-wave instrument strikes a note at the start of each position.
#include <stdio.h>
#include <string.h>

#include "xm.h"

namespace {

xm::Instrument square() {
  xm::Instrument ins;
  ins.name = "square";
  ins.sample.name = "square";
  for (int i = 0; i < 64; i++) ins.sample.data.push_back(i < 32 ? 6000 : -6000);
  ins.sample.loop_start = 0;
  ins.sample.loop_length = 64;
  xm::tune(ins.sample, 64 * 261.63, 48);
  return ins;
}

xm::Module song(bool jump_back) {
  xm::Module m;
  m.name = jump_back ? "jumpback" : "short";
  m.channels = 2;
  const int positions = jump_back ? 4 : 3;
  for (int p = 0; p < positions; p++) {
    xm::Pattern pat(16, m.channels);
    pat.at(0, 0).note = (uint8_t)(49 + 2 * p);
    pat.at(0, 0).ins = 1;
    if (jump_back && p == positions - 1) {
      pat.at(15, 1).fx = 0x0B;  // position jump
      pat.at(15, 1).param = 1;
    }
    m.patterns.push_back(pat);
    m.orders.push_back((uint8_t)p);
  }
  m.instruments.push_back(square());
  return m;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 || (strcmp(argv[1], "short") != 0 && strcmp(argv[1], "jumpback") != 0)) {
    fprintf(stderr, "usage: make_song short|jumpback OUT.xm\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = xm::write(song(strcmp(argv[1], "jumpback") == 0));
  FILE *f = fopen(argv[2], "wb");
  if (!f) {
    perror(argv[2]);
    return 1;
  }
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (fclose(f) != 0 || !ok) {
    perror(argv[2]);
    return 1;
  }
  return 0;
}
