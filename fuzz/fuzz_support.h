// What the fuzz targets share: the demo's frame table in the frame pool.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

// Empties the frame, frameset and sprite pools.
void fuzz_reset_pools(void);

// Puts the demo's 72-row atlas table into the frame pool, as the demo's one
// load leaves it (frameset 0), without a texture: the readers look names up
// there.
void fuzz_load_demo_frames(void);

#endif
