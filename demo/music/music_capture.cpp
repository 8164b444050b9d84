// The capture driver: libmikmod's software mixer writing into memory, as
// many stereo sample frames per update as were asked for, no more.
#include <string.h>

#include <vector>

#include "music_capture.h"
#include "mixer_driver.h"
#include "music_drivers.h"

namespace {

bool requested;                 // xmcapture_begin was called
uint32_t pending;               // frames the next update mixes
bool mixed;                     // the update for the last request ran
bool counted;                   // the silent clock took the last request
std::vector<int16_t> samples;   // interleaved, 2 per frame

void capture_update(void) {
  if (mixed) return;  // one update per request
  // The mixer writes every byte it is asked for; only what it might leave
  // is zeroed (zeroing the whole block first cost the song's trial ~7%).
  samples.resize((size_t)pending * 2);
  const ULONG want = (ULONG)pending * 4;
  const ULONG wrote = pending ? VC_WriteBytes((SBYTE *)samples.data(), want) : 0;
  if (wrote < want) memset((char *)samples.data() + wrote, 0, want - wrote);
  mixed = true;
}

}  // namespace

MDRIVER music_capture_driver = mixer_driver({"kvo capture", "kvo capture driver v1.0",
                                                  "kvocapture", nullptr, nullptr, nullptr,
                                                  capture_update, nullptr});

int music_capture_requested(void) { return requested ? 1 : 0; }

void xmcapture_begin(void) { requested = true; }

void xmcapture_request(uint32_t sample_frames) {
  pending = sample_frames;
  mixed = false;
  counted = false;
}

uint32_t music_capture_take_request(void) {
  if (counted) return 0;
  counted = true;
  return pending;
}

const int16_t *xmcapture_samples(uint32_t *sample_frames) {
  if (!mixed) {
    // No update mixed for this request: the song is over or never began.
    samples.assign((size_t)pending * 2, 0);
    mixed = true;
  }
  if (sample_frames) *sample_frames = (uint32_t)(samples.size() / 2);
  return samples.data();
}
