// The level of the mix: headroom by the song's channel count, and a
// limiter that keeps every sample below full scale. libmikmod adds its
// voices at up to half of full scale each and clips what goes beyond, so a
// song of many loud channels clipped hundreds of samples where libopenmpt
// clipped none, and mixed 2.4-3.6 dB louder than libopenmpt.
#ifndef DEMO_SOUND_MIXER_LEVEL_H
#define DEMO_SOUND_MIXER_LEVEL_H

#include <stddef.h>
#include <stdint.h>

// The headroom, in dB, for a song of that many channels: none up to 4
// (an Amiga song, its channels panned hard left and right in pairs, mixes
// at libopenmpt's loudness), then 1.58 dB more for each doubling: 2.5 dB at
// 12 channels, where a 12-channel XM then mixes at libopenmpt's loudness,
// 4.1 at 24, 6.3 at 64.
double mixer_headroom_db(int channels);

// Sets the headroom for the song about to play.
void mixer_level_for(int channels);

// Applies headroom and limiter to frames of libmikmod's 32-bit mix
// (channels samples each, full scale 32768 << 9), in place.
void mixer_level_apply(int32_t *samples, size_t frames, int channels);

// Lets the limiter's gain back to 1 at once (a new start of the song).
void mixer_level_reset(void);

// Has libmikmod's mixer hand each block to the level before it becomes
// 16-bit samples (its VC callback), and starts the limiter afresh.
void mixer_level_install(void);

#endif
