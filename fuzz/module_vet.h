// Vetting a module file before the show plays it: a child process loads it
// as the music does and mixes the whole song at full speed (module_mix.h).
// libmikmod has loaders and effects that read and write out of bounds on
// damaged files; whatever it does to the child, the caller's process is
// untouched and learns it from the child's end.
#ifndef FUZZ_MODULE_VET_H
#define FUZZ_MODULE_VET_H

enum module_vet_verdict {
  MODULE_VET_PLAYABLE,    // loaded and mixed to its end (or to the song bound)
  MODULE_VET_NOT_LOADED,  // no loader took it, or its loader refused it
  MODULE_VET_CRASHED,     // the child ended by a signal (signal says which)
  MODULE_VET_TIMED_OUT,   // the child ran past the time bound and was killed
  MODULE_VET_FAILED,      // the child could not be started or set up
};

struct module_vet_result {
  module_vet_verdict verdict;
  int signal;  // MODULE_VET_CRASHED: the signal that ended the child
};

// Vets the file at path: at most max_song_seconds of song are mixed, and the
// child is killed after max_wall_seconds. Standard error of the child goes to
// /dev/null (a crash report is no news to the caller).
module_vet_result module_vet(const char *path, double max_song_seconds, double max_wall_seconds);

// One phrase for the verdict, e.g. "crashes the song library (signal 11)".
const char *module_vet_text(const module_vet_result &r, char *buf, unsigned size);

#endif
