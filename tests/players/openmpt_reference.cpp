#include "openmpt_reference.h"

#include <libopenmpt/libopenmpt.h>
#include <math.h>

namespace kvo_test {

namespace {

openmpt_module *load(const std::vector<uint8_t> &bytes, std::string *error) {
  int code = 0;
  const char *message = nullptr;
  openmpt_module *mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                           nullptr, nullptr, &code, &message, nullptr);
  if (!mod) *error = message ? message : "libopenmpt cannot load it";
  openmpt_free_string(message);
  if (mod) openmpt_module_set_repeat_count(mod, 0);
  return mod;
}

// Started at `start`, libopenmpt plays on past the list's end into its
// first positions, until it comes to a row it has played; the show's song
// ends at the list's end. The song's frames to there, to within a small
// slice.
uint64_t frames_from(openmpt_module *mod, int start) {
  const uint32_t kSmall = 16;
  int16_t slice[kSmall * 2];
  uint64_t frames = 0;
  openmpt_module_set_position_order_row(mod, start, 0);
  for (;;) {
    const size_t got = openmpt_module_read_interleaved_stereo(mod, 44100, kSmall, slice);
    if (got < kSmall || openmpt_module_get_current_order(mod) < start) return frames + got;
    frames += got;
  }
}

}  // namespace

bool PlayWithOpenmpt(const std::vector<uint8_t> &bytes, uint32_t slice_frames, int start,
                     ReferencePlay *play, std::string *error) {
  *play = ReferencePlay();
  openmpt_module *mod = load(bytes, error);
  if (!mod) return false;
  if (start > 0) {
    play->frames = frames_from(mod, start);
    openmpt_module_set_position_order_row(mod, start, 0);
  } else {
    play->frames = (uint64_t)llround(openmpt_module_get_duration_seconds(mod) * 44100);
  }
  std::vector<int16_t> slice((size_t)slice_frames * 2);
  for (;;) {
    const size_t got = openmpt_module_read_interleaved_stereo(mod, 44100, slice_frames, slice.data());
    const SongPlace place{openmpt_module_get_current_order(mod), openmpt_module_get_current_row(mod)};
    if (got < slice_frames || place.position < start) break;
    play->samples.insert(play->samples.end(), slice.begin(), slice.begin() + got * 2);
    play->places.push_back(place);
  }
  openmpt_module_destroy(mod);
  return true;
}

}  // namespace kvo_test
