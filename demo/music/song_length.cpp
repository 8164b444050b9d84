// The song's length: see song_length.h.
#include "song_length.h"

#include "playxm.h"

uint64_t songlength_ms(void) {
  if (!module || module->inittempo == 0) return 0;
  uint64_t rows = 0;
  for (int p = 0; p < module->numpos; p++) {
    const UWORD pattern = module->positions[p];
    if (pattern < module->numpat) rows += module->pattrows[pattern];
  }
  // A tick lasts 2.5 / tempo seconds; a row is `speed` ticks.
  return rows * module->initspeed * 2500u / module->inittempo;
}
