// The song position as it is heard. The mixer runs ahead of the loudspeaker
// by the output's buffer and latency; the outputs record, for each change of
// order position or row, the monotonic time at which its first sample will
// be heard, and the show reads the position that is sounding now.
#ifndef DEMO_SOUND_POSITION_H
#define DEMO_SOUND_POSITION_H

#include <stdint.h>

// Microseconds on CLOCK_MONOTONIC.
uint64_t sound_now_us(void);

// Forgets every recorded change (a new start of the output).
void sound_position_reset(void);

// The song is at (track, row) from heard_us on. Times that go backwards
// (jitter in a latency report) are held at the last one recorded.
void sound_position_at(uint64_t heard_us, int track, int row);

// The output was held up (it ran dry, or the server stalled): everything
// recorded to be heard after from_us is heard delay_us later.
void sound_position_delay(uint64_t from_us, uint64_t delay_us);

// The position heard at time when_us: the last change at or before it, or
// the first change recorded when none is that early yet. False when nothing
// has been recorded.
bool sound_position_heard(uint64_t when_us, int *track, int *row);

#endif
