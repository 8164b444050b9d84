// How libmikmod's software mixer reads the samples: interpolated between
// sample points (DMODE_INTERP) unless KVO_INTERPOLATION=0 asks for the
// cheaper mix that holds each point, for a board too slow for it.
#ifndef DEMO_SOUND_MIXER_MODE_H
#define DEMO_SOUND_MIXER_MODE_H

// Reads KVO_INTERPOLATION once: unset, empty or 1 interpolates, 0 does not;
// anything else is said in one line and ends the program with status 2.
void mixer_settings(void);

// Whether the mix interpolates (after mixer_settings; true before).
bool mixer_interpolates(void);

// Sets or clears the interpolation bit of md_mode as the setting says.
void mixer_mode_apply(void);

#endif
