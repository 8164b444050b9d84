// The sound outputs' shared pieces (sound_output.cpp, sound_pulse.cpp,
// sound_alsa.cpp): our own libmikmod drivers for PulseAudio and ALSA, which
// never wait on the device and know when what they wrote will be heard.
#ifndef DEMO_SOUND_DRIVERS_H
#define DEMO_SOUND_DRIVERS_H

#include <mikmod.h>
#include <stdint.h>

extern MDRIVER sound_pulse_driver;
extern MDRIVER sound_alsa_driver;

// The PulseAudio driver's connection and stream opened on a thread of
// their own, while the program starts its window; its init then only takes
// them (or their failure). sound_pulse_forget_ahead closes what was opened
// when the driver is not set up after all.
void sound_pulse_open_ahead(void);
void sound_pulse_forget_ahead(void);

// The music's sample rate and the output buffer the drivers keep filled:
// long enough to ride out a frame that is held up (a scene loading its
// file), short enough that the song starts without a noticeable wait.
const uint32_t kSoundRate = 44100;
const uint32_t kSoundBufferMs = 250;

// Buffer the running driver asked for and got, in ms (0 before a start).
extern uint32_t sound_buffer_ms;

// The PulseAudio driver found PipeWire's pulse server. Measured through the
// null sink's monitor, the same stream latency report meant sound heard
// 9 ms sooner there than on PulseAudio (the sound tests).
extern bool sound_on_pipewire;

// Mixes frames stereo 16-bit sample frames into out, in short pieces, and
// records each change of the song position with the time at which its first
// sample is heard; out[0] is heard at first_heard_us (CLOCK_MONOTONIC), as
// the output reported at now_us. When that is later than the end of what
// was written before, the output was held up in between: what is still
// queued is heard that much later, and the gap may be said (sound_gaps.h).
void sound_mix(int16_t *out, uint32_t frames, uint64_t now_us, uint64_t first_heard_us);

// Resets what sound_mix knows (a new start of the output).
void sound_mix_reset(void);

#endif
