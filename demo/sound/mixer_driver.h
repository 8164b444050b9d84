// Every libmikmod driver of ours (the sound outputs, the silent clock, the
// capture, the browser's) mixes with libmikmod's software mixer, its VC_
// functions, and differs from the others only where it meets its device.
// Here are the one driver table they all share, the one mixing format they
// all insist on, and the one way a driver is registered and chosen.
#ifndef DEMO_SOUND_MIXER_DRIVER_H
#define DEMO_SOUND_MIXER_DRIVER_H

#include <mikmod.h>

// What a driver does itself; the rest is libmikmod's software mixer.
struct mixer_device {
  const char *name, *version, *alias;
  int (*init)(void);        // null: mixer_format(), then VC_Init()
  void (*exit)(void);       // null: VC_Exit
  int (*play_start)(void);  // null: VC_PlayStart
  void (*update)(void);     // feeds the device (VC_WriteBytes)
  void (*pause)(void);      // may be null
};

// The driver table for device.
MDRIVER mixer_driver(const mixer_device &device);

// The format every driver mixes in: MUSIC_RATE sample frames a second,
// stereo, 16-bit integers, the music in software, interpolated as
// KVO_INTERPOLATION says (mixer_mode.h), at the song's level
// (mixer_level.h).
void mixer_format(void);

// Registers drv with libmikmod (once: libmikmod keeps it in its list for
// good) and makes it the device MikMod_Init opens; false when libmikmod
// does not list it.
bool mixer_choose(MDRIVER *drv);

// Makes the mixer forget its voices and the limiter its gain, as at their
// first start (mixer_level.h). Its
// interpolating mix ramps each voice from its last volume to the next (to
// spare a click), so a song started over would otherwise begin with the
// ramps of wherever it stopped. Only while the output is stopped.
void mixer_forget_voices(void);

#endif
