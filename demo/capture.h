// Recording the show: with KVO_CAPTURE=DIR the demo runs on virtual time
// (frame n at (n-1) x 1000 / KVO_FPS ms) and writes every frame, the music
// and a per-frame timeline into DIR.
#ifndef DEMO_CAPTURE_H
#define DEMO_CAPTURE_H

#include <stdint.h>

// Reads KVO_CAPTURE and KVO_FPS; when capturing, prepares DIR (a one-line
// error and exit status 1 when it cannot be written) and installs the
// virtual clock and the frame hooks. Call first thing in the start-up.
void capture_setup(void);
int capture_active(void);
// Around the music's service in the draw callback: asks for exactly this
// frame's slice of samples, then appends what was mixed to music.wav.
void capture_audio_before(void);
void capture_audio_after(void);

// Samples (per channel, at 44100 Hz) in the slice of frame n (1-based).
uint32_t capture_samples_in_frame(uint64_t n, uint32_t fps);

#endif
