// Fuzz target: a module file through libmikmod as the demo plays it (the
// four loaders, Player_Load from a file, the whole song mixed at full
// speed). The input is written to a memory file and loaded by its path.
// FUZZ_MODULE_SECONDS bounds the song time mixed per input (default 120).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "module_mix.h"

static int memfd = -1;
static char path[64];
static double bound = 120.0;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (module_mix_init() != 0) {
    fprintf(stderr, "fuzz_module: libmikmod cannot start\n");
    abort();
  }
  memfd = memfd_create("fuzz-module", MFD_CLOEXEC);
  if (memfd < 0) abort();
  snprintf(path, sizeof path, "/proc/self/fd/%d", memfd);
  if (const char *s = getenv("FUZZ_MODULE_SECONDS")) bound = atof(s);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (ftruncate(memfd, 0) != 0) abort();
  if (size > 0 && pwrite(memfd, data, size, 0) != (ssize_t)size) abort();
  module_mix_file(path, bound);
  return 0;
}
