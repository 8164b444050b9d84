// module_vet FILE [SECONDS]: loads one module file as the demo does and mixes
// the whole song at full speed (at most SECONDS of song, default 1800), in
// this process. Prints one line; status 0 when the file was handled, 2 when
// it is not a module of the four formats, 1 when libmikmod cannot start.
// A file that crashes libmikmod ends this process by a signal.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <mikmod.h>

#include "module_mix.h"

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: module_vet FILE [SECONDS]\n");
    return 1;
  }
  const double bound = argc == 3 ? atof(argv[2]) : 1800.0;
  if (module_mix_init() != 0) {
    fprintf(stderr, "module_vet: libmikmod cannot start\n");
    return 1;
  }
  timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  const module_mix_result r = module_mix_file(argv[1], bound);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  const double cpu = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
  if (!r.loaded) {
    printf("%s: not loaded: %s\n", argv[1], MikMod_strerror(MikMod_errno));
    return 2;
  }
  printf("%s: %.1f s of song mixed in %.3f s, %s\n", argv[1], r.song_seconds, cpu,
         r.played_out ? "played out" : "stopped at the bound");
  return 0;
}
