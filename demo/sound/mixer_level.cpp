// Headroom and limiter, on libmikmod's 32-bit mixing buffer: its callback
// sees each block after the voices are added and before they are cut to
// 16 bits, where full scale is 32768 << 9 (virtch.c's BITSHIFT).
//
// The limiter acts at once: a frame that would reach the ceiling (0.3 dB
// below full scale) lowers the gain to just fit it, for both channels
// alike; the gain then recovers to 1 over about 50 ms. With the headroom
// it rarely acts at all; it is there so that no song clips.
#include "mixer_level.h"

#include <math.h>
#include <mikmod.h>
#include <stdint.h>

namespace {

const double kFullScale = 32768.0 * 512.0;
const double kCeiling = kFullScale * 0.966;  // -0.3 dBFS
const double kReleaseSeconds = 0.05;

double headroom = 1.0;  // the song's gain
double gain = 1.0;      // the limiter's, at most 1
double release = 0.0;   // the part of the way back to 1 made each frame

// libmikmod hands over its mixing buffer as bytes; its samples are SLONGs.
static_assert(sizeof(SLONG) == sizeof(int32_t), "libmikmod mixes in 32-bit samples");

void level_block(unsigned char *data, size_t frames) {
  mixer_level_apply((int32_t *)data, frames, (md_mode & DMODE_STEREO) ? 2 : 1);
}

}  // namespace

void mixer_level_apply(int32_t *s, size_t frames, int channels) {
  for (size_t f = 0; f < frames; f++, s += channels) {
    double peak = fabs((double)s[0]);
    if (channels == 2 && fabs((double)s[1]) > peak) peak = fabs((double)s[1]);
    peak *= headroom;
    if (peak * gain > kCeiling) gain = kCeiling / peak;
    const double g = headroom * gain;
    for (int c = 0; c < channels; c++) s[c] = (int32_t)lrint((double)s[c] * g);
    gain += (1.0 - gain) * release;
  }
}

double mixer_headroom_db(int channels) {
  if (channels <= 4) return 0.0;
  return 2.5 * log2(channels / 4.0) / log2(3.0);
}

void mixer_level_for(int channels) {
  headroom = pow(10.0, -mixer_headroom_db(channels) / 20.0);
}

void mixer_level_reset(void) { gain = 1.0; }

void mixer_level_install(void) {
  mixer_level_reset();
  const double rate = md_mixfreq ? md_mixfreq : 44100;
  release = 1.0 - exp(-1.0 / (kReleaseSeconds * rate));
  VC_SetCallback(level_block);
}
