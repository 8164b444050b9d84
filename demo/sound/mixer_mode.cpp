// KVO_INTERPOLATION and the interpolation bit of libmikmod's mode word.
//
// Without interpolation each sample point is held until the next, so a
// sample recorded at a low rate (8363 Hz, as on the Amiga) carries images
// of its sound around that rate and its multiples, heard as a metallic
// hiss: a test tone's images 19 dB below it, 45 dB with interpolation,
// libopenmpt's 74 dB (the mixing tests). libmikmod's high-quality mixer
// (DMODE_HQMIXER) gains only half a decibel on that over interpolation and
// costs four to six times the CPU of the plain mix, where interpolation
// costs 1.1 to 1.25 times (bench/mixing), so it is not used.
#include "mixer_mode.h"

#include <mikmod.h>
#include <stdlib.h>
#include <string.h>

#include "kvolib_message.h"

namespace {

bool interpolate = true;

}  // namespace

void mixer_settings(void) {
  const char *v = getenv("KVO_INTERPOLATION");
  if (!v || !*v || strcmp(v, "1") == 0) {
    interpolate = true;
  } else if (strcmp(v, "0") == 0) {
    interpolate = false;
  } else {
    kvo_die(2, "KVO_INTERPOLATION \"%s\" is not 0 or 1", v);
  }
}

bool mixer_interpolates(void) { return interpolate; }

void mixer_mode_apply(void) {
  if (interpolate)
    md_mode |= DMODE_INTERP;
  else
    md_mode &= ~(UWORD)DMODE_INTERP;
}
