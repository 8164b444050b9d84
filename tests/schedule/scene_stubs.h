// Recording stand-ins for the scenes' callbacks, the music and the
// animation table, so that the schedule runs on its own.
#ifndef TESTS_SCHEDULE_SCENE_STUBS_H
#define TESTS_SCHEDULE_SCENE_STUBS_H

#include <stdint.h>

#include <string>
#include <vector>

struct SceneCall {
  std::string what;  // "create", "update", "extrareset", "playxm", "xmupdate"
  std::string scene;
  uint32_t sprites;  // kvo_sprites when called
  int track, row;    // xmtrack, xmrow when called
};

extern std::vector<SceneCall> scene_calls;

// Names of the scenes whose create callbacks ran, in order.
std::vector<std::string> Created();

#endif
