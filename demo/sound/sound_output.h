// Which sound output plays the music, and the song position the show uses.
//
// KVO_AUDIO picks the output: pulse (PulseAudio, or PipeWire's pulse
// server), alsa, sdl (libmikmod's SDL driver), none (silent). Unset, they
// are tried in that order: our own PulseAudio and ALSA drivers first, since
// they take none of the process's signals and know their latency. The one
// that plays is said in one line, "sound: PulseAudio, 44100 Hz stereo,
// 250 ms buffer". KVO_AV_OFFSET=MS moves the picture by hand: positive
// delays it further, negative brings it forward (a screen that shows its
// picture late).
#ifndef DEMO_SOUND_OUTPUT_H
#define DEMO_SOUND_OUTPUT_H

// Reads KVO_AUDIO and KVO_AV_OFFSET; a value that is not understood ends
// the program with one line and status 2. Call at start-up.
void sound_output_setup(void);

enum sound_start_result {
  SOUND_PLAYING = 0,   // an output plays the music
  SOUND_FAILED = -1,   // none could be opened
  SOUND_OFF = -2,      // KVO_AUDIO=none
};

// When the output tried first is PulseAudio: starts its connection now, on
// a thread, so that sound_output_start finds it open. Call after the song's
// trial has been started (it forks: the child is better a copy of one
// thread) and only when sound_output_start is to follow, or
// sound_output_forget. The show calls it once its window is made
// (playxm_prepare_output).
void sound_output_prepare(void);
// Closes what sound_output_prepare opened: no music after all.
void sound_output_forget(void);

// Sets libmikmod up on the chosen output (or tries each in turn), keeping
// the process's signal handling as it was, and says which one plays.
sound_start_result sound_output_start(void);

// The position to show, given the one libmikmod has mixed up to: with an
// audible output, the one heard when this frame's picture is seen.
void sound_output_show_position(int mixed_track, int mixed_row, int *track, int *row);

#endif
