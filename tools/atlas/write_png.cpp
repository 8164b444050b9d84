// The atlas's PNG (see atlas.h): 8-bit RGBA, each row filtered with None,
// Sub or Up, whichever leaves the smallest sum of absolute byte values (the
// usual choice, without Average and Paeth). Those two cost a decoder a chain
// of dependent steps per pixel: with them out.png was 537 KB and took 8.5 ms
// to decode on the demo's fast path; without, 573 KB and 4.2 ms. The atlas
// is decoded at every start, so the start is worth the 36 KB.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <lodepng.h>

#include "atlas.h"

namespace atlas {

namespace {

long filtered_sum(const uint8_t *row, const uint8_t *up, size_t stride, int filter) {
  long sum = 0;
  for (size_t i = 0; i < stride; i++) {
    const uint8_t left = i >= 4 ? row[i - 4] : 0, above = up ? up[i] : 0;
    const uint8_t v = (uint8_t)(filter == 0 ? row[i] : filter == 1 ? row[i] - left : row[i] - above);
    sum += v < 128 ? v : 256 - v;
  }
  return sum;
}

// The bytes into path by way of a file beside it, renamed over it once
// whole: a full disk or a failed write leaves no short out.png that the
// build would then take as made. "" or what went wrong.
std::string save(const char *path, const unsigned char *bytes, size_t size) {
  const std::string temp = std::string(path) + ".new";
  FILE *f = fopen(temp.c_str(), "wb");
  if (!f) return std::string("cannot write it (") + strerror(errno) + ")";
  const bool written = fwrite(bytes, 1, size, f) == size;
  int err = written ? 0 : errno;
  if (fclose(f) != 0 && !err) err = errno;
  if (!written || err) {
    unlink(temp.c_str());
    return std::string("cannot write it (") + strerror(err ? err : EIO) + ")";
  }
  if (rename(temp.c_str(), path) != 0) {
    err = errno;
    unlink(temp.c_str());
    return std::string("cannot put it in place (") + strerror(err) + ")";
  }
  return "";
}

}  // namespace

std::string write_png(const char *path, const std::vector<uint8_t> &rgba, int width, int height) {
  const size_t stride = (size_t)width * 4;
  if (width <= 0 || height <= 0 || rgba.size() != stride * (size_t)height)
    return "the pixels are not " + std::to_string(width) + "x" + std::to_string(height);
  std::vector<unsigned char> filters((size_t)height);
  for (int y = 0; y < height; y++) {
    const uint8_t *row = &rgba[(size_t)y * stride], *up = y ? row - stride : nullptr;
    long best = -1;
    for (int f = 0; f <= 2; f++) {
      const long s = filtered_sum(row, up, stride, f);
      if (best < 0 || s < best) best = s, filters[(size_t)y] = (unsigned char)f;
    }
  }
  LodePNGState state;
  lodepng_state_init(&state);
  state.info_raw.colortype = LCT_RGBA;
  state.info_raw.bitdepth = 8;
  state.info_png.color.colortype = LCT_RGBA;
  state.info_png.color.bitdepth = 8;
  state.encoder.auto_convert = 0;
  state.encoder.filter_strategy = LFS_PREDEFINED;
  state.encoder.predefined_filters = filters.data();
  unsigned char *png = nullptr;
  size_t size = 0;
  const unsigned err = lodepng_encode(&png, &size, rgba.data(), (unsigned)width, (unsigned)height, &state);
  const std::string failure = err ? lodepng_error_text(err) : save(path, png, size);
  free(png);
  lodepng_state_cleanup(&state);
  return failure;
}

}  // namespace atlas
