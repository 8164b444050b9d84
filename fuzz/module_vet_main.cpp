// module_vet [--here] FILE [SECONDS]: vets one module file as the show would:
// a child process loads it as the demo does and mixes the whole song at full
// speed (at most SECONDS of song, default 1800; killed after 10 s). Prints
// one line, "FILE: <verdict>"; status 0 when it plays, 2 when it is not a
// module, 3 when it crashes or runs too long, 1 when nothing could be tried.
// --here mixes in this process instead, so that a crash ends this process
// (for a debugger or a sanitizer report), and prints the song time and the
// time it took.
#include <mikmod.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "module_mix.h"
#include "module_vet.h"

static int here(const char *path, double bound) {
  if (module_mix_init() != 0) {
    fprintf(stderr, "module_vet: libmikmod cannot start\n");
    return 1;
  }
  timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  const module_mix_result r = module_mix_file(path, bound);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  const double cpu = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
  if (!r.loaded) {
    printf("%s: not loaded: %s\n", path, MikMod_strerror(MikMod_errno));
    return 2;
  }
  printf("%s: %.1f s of song mixed in %.3f s, %s\n", path, r.song_seconds, cpu,
         r.played_out ? "played out" : "stopped at the bound");
  return 0;
}

int main(int argc, char **argv) {
  bool in_process = argc > 1 && strcmp(argv[1], "--here") == 0;
  if (in_process) argc--, argv++;
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: module_vet [--here] FILE [SECONDS]\n");
    return 1;
  }
  const double bound = argc == 3 ? atof(argv[2]) : 1800.0;
  if (in_process) return here(argv[1], bound);
  const module_vet_result r = module_vet(argv[1], bound, 10.0);
  char text[160];
  printf("%s: %s\n", argv[1], module_vet_text(r, text, sizeof text));
  switch (r.verdict) {
    case MODULE_VET_PLAYABLE: return 0;
    case MODULE_VET_NOT_LOADED: return 2;
    case MODULE_VET_CRASHED:
    case MODULE_VET_TIMED_OUT: return 3;
    default: return 1;
  }
}
