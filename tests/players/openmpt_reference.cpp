#include "openmpt_reference.h"

#include <libopenmpt/libopenmpt.h>
#include <math.h>

namespace kvo_test {

bool PlayWithOpenmpt(const std::vector<uint8_t> &bytes, uint32_t slice_frames, int start,
                     ReferencePlay *play, std::string *error) {
  *play = ReferencePlay();
  int code = 0;
  const char *message = nullptr;
  openmpt_module *mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                           nullptr, nullptr, &code, &message, nullptr);
  if (!mod) {
    *error = message ? message : "libopenmpt cannot load it";
    openmpt_free_string(message);
    return false;
  }
  openmpt_free_string(message);
  openmpt_module_set_repeat_count(mod, 0);
  const double from = start > 0 ? openmpt_module_set_position_order_row(mod, start, 0) : 0;
  play->frames = (uint64_t)llround((openmpt_module_get_duration_seconds(mod) - from) * 44100);
  std::vector<int16_t> slice((size_t)slice_frames * 2);
  for (;;) {
    const size_t got = openmpt_module_read_interleaved_stereo(mod, 44100, slice_frames, slice.data());
    play->samples.insert(play->samples.end(), slice.begin(), slice.begin() + got * 2);
    if (got < slice_frames) break;
    play->places.push_back(
        SongPlace{openmpt_module_get_current_order(mod), openmpt_module_get_current_row(mod)});
  }
  openmpt_module_destroy(mod);
  return true;
}

}  // namespace kvo_test
