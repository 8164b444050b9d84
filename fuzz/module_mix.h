// The music's path for one module file, as the demo takes it: libmikmod with
// the loaders of XM, MOD, S3M and IT only, Player_Load(path, 64, 0), then the
// whole song mixed at full speed (44100 Hz, stereo, 16-bit, the demo's mixing
// format) on a driver that throws the sound away.
#ifndef FUZZ_MODULE_MIX_H
#define FUZZ_MODULE_MIX_H

struct module_mix_result {
  bool loaded;          // Player_Load gave a module
  bool played_out;      // the song reached its end before the bound
  double song_seconds;  // song time mixed
};

// Registers the driver and the four loaders and initialises libmikmod, once
// per process. Returns 0 on success.
int module_mix_init(void);

// Loads, starts and mixes the module until it ends or max_song_seconds of
// song have been mixed; then frees it.
module_mix_result module_mix_file(const char *path, double max_song_seconds);

#endif
