// Recording the music on virtual time: instead of a sound device, playxm
// mixes into memory, exactly as many samples as the caller asks for before
// each xmupdate (44100 Hz, 16-bit, stereo). Deterministic: two runs give
// identical samples.
#ifndef DEMO_MUSIC_CAPTURE_H
#define DEMO_MUSIC_CAPTURE_H

#include <stdint.h>

// Call before the first playxm(): playxm then uses the capture driver in
// place of a sound device and prints nothing.
void xmcapture_begin(void);

// Before each xmupdate(): the next MikMod_Update mixes exactly this many
// stereo sample frames.
void xmcapture_request(uint32_t sample_frames);

// After xmupdate(): the interleaved left/right samples mixed for the last
// request, exactly the requested count (zeros once the song has ended, or
// when no module is loaded). The pointer is valid until the next request.
const int16_t *xmcapture_samples(uint32_t *sample_frames);

// Nonzero once playxm has run and either no module could be loaded or the
// loaded module has played out (see songplayedout: it stopped, or came back
// to a position it had played).
int xmfinished(void);

#endif
