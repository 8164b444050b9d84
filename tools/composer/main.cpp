// composer OUTPUT.xm: synthesises the instruments, composes the song and
// writes it as an XM 0x0104 module. Deterministic: the same build always
// writes the same bytes.
#include <stdio.h>

#include "song.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: composer OUTPUT.xm\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = xm::write(song::compose());
  FILE *f = fopen(argv[1], "wb");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (fclose(f) != 0 || !ok) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
