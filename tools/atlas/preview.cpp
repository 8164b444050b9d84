// atlas_preview: a look at an RGBA PNG over a background, for eyes.
// Usage: atlas_preview IN.png OUT.png X Y W H SCALE [checker|dark|light|grey]
// Crops (X, Y, W, H), lays it over the background, enlarges it SCALE times
// (nearest neighbour) and writes an opaque RGB PNG.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <lodepng.h>

int main(int argc, char **argv) {
  if (argc < 8) {
    fprintf(stderr, "usage: %s IN.png OUT.png X Y W H SCALE [checker|dark|light|grey]\n", argv[0]);
    return 2;
  }
  unsigned char *in = nullptr;
  unsigned iw, ih;
  unsigned err = lodepng_decode32_file(&in, &iw, &ih, argv[1]);
  if (err) {
    fprintf(stderr, "%s: %s\n", argv[1], lodepng_error_text(err));
    return 1;
  }
  int X = atoi(argv[3]), Y = atoi(argv[4]), W = atoi(argv[5]), H = atoi(argv[6]), S = atoi(argv[7]);
  const char *bg = argc > 8 ? argv[8] : "checker";
  std::vector<unsigned char> out((size_t)W * S * H * S * 3);
  for (int y = 0; y < H * S; y++)
    for (int x = 0; x < W * S; x++) {
      int sx = X + x / S, sy = Y + y / S;
      float b;
      if (!strcmp(bg, "dark")) b = 40;
      else if (!strcmp(bg, "light")) b = 235;
      else if (!strcmp(bg, "grey")) b = 128;
      else b = (((x / 8) + (y / 8)) & 1) ? 90 : 150;
      float c[3] = {b, b, b};
      if (sx >= 0 && sy >= 0 && sx < (int)iw && sy < (int)ih) {
        const unsigned char *p = &in[((size_t)sy * iw + sx) * 4];
        float a = p[3] / 255.0f;
        for (int i = 0; i < 3; i++) c[i] = p[i] * a + b * (1 - a);
      }
      unsigned char *d = &out[((size_t)y * W * S + x) * 3];
      for (int i = 0; i < 3; i++) d[i] = (unsigned char)(c[i] + 0.5f);
    }
  free(in);
  err = lodepng_encode24_file(argv[2], out.data(), W * S, H * S);
  if (err) {
    fprintf(stderr, "%s: %s\n", argv[2], lodepng_error_text(err));
    return 1;
  }
  return 0;
}
