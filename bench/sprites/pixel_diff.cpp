// Compares two raw 640 x 360 RGBA frames of the sprite benchmark, colour
// channels only (the programs blend alpha differently and the window shows
// the picture opaque): prints the largest channel difference, the mean one
// and the share of pixels that differ at all and by more than 8.
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "scene.h"

static bool Read(const char *path, std::vector<unsigned char> *out) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  out->resize((size_t)sprites::kWidth * sprites::kHeight * 4);
  const bool ok = fread(out->data(), 1, out->size(), f) == out->size() && fgetc(f) == EOF;
  fclose(f);
  return ok;
}

int main(int argc, char **argv) {
  std::vector<unsigned char> a, b;
  if (argc != 3 || !Read(argv[1], &a) || !Read(argv[2], &b)) {
    fprintf(stderr, "usage: pixel_diff A.rgba B.rgba (two 640x360 RGBA frames)\n");
    return 2;
  }
  int largest = 0;
  double sum = 0;
  size_t differing = 0, far = 0;
  const size_t pixels = a.size() / 4;
  for (size_t p = 0; p < pixels; p++) {
    int worst = 0;
    for (int c = 0; c < 3; c++) {
      const int d = abs((int)a[p * 4 + c] - (int)b[p * 4 + c]);
      sum += d;
      if (d > worst) worst = d;
    }
    if (worst > largest) largest = worst;
    differing += worst > 0;
    far += worst > 8;
  }
  printf("max=%d mean=%.3f differ=%.2f%% over8=%.2f%%\n", largest, sum / (pixels * 3.0), 100.0 * differing / pixels,
         100.0 * far / pixels);
  return 0;
}
