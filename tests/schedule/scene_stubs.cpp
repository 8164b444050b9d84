#include "scene_stubs.h"

#include "boxanim.h"
#include "capture.h"
#include "demo.h"
#include "demotileset.h"
#include "playxm.h"

std::vector<SceneCall> scene_calls;

static void Record(const char *what, const char *scene) {
  scene_calls.push_back({what, scene, kvo_sprites, xmtrack, xmrow});
}

std::vector<std::string> Created() {
  std::vector<std::string> names;
  for (const SceneCall &c : scene_calls)
    if (c.what == "create") names.push_back(c.scene);
  return names;
}

#define SCENE(name)                                        \
  void name##_create(void) { Record("create", #name); }    \
  void name##_update(void) { Record("update", #name); }

SCENE(black)
SCENE(fade)
SCENE(hello)
SCENE(jojo)
SCENE(knock)
SCENE(beat1)
SCENE(beat2)
SCENE(beat3)
SCENE(lead1)
SCENE(lead2)
SCENE(heart)
SCENE(cred1)
SCENE(cred2)
SCENE(cred3)
SCENE(hal1)
SCENE(hal2)

void extrareset(void) { Record("extrareset", ""); }
int playxm(void) {
  Record("playxm", "");
  return 0;
}
void playxm_prepare(int) {}  // no song to try out
void playxm_prepare_output(void) {}
int playxm_waits(void) { return 0; }
int xmupdate(void) {
  Record("xmupdate", "");
  return 0;
}

// Nothing played: no song that could be over.
MODULE *module = nullptr;
int xmplaying = 0;
int xmfinished(void) { return 0; }
int songplayedout(void) { return 0; }
void songrestart(void) { Record("songrestart", ""); }
// Moving about in the song: recorded, the position put as the player does.
int music_positions(void) { return 24; }
int music_seek(int p) {
  Record("seek", std::to_string(p).c_str());
  xmtrack = p;
  xmrow = 0;
  return 0;
}
void music_pause(int paused) { Record(paused ? "pause" : "resume", ""); }
int music_paused(void) { return 0; }
// The sound output's settings are the music's business.
void sound_output_setup(void) {}
void show_trace_setup(const char *const *) {}

// Not capturing: the show runs on the real clock.
void capture_setup(capture_describe_fn) {}
void capture_audio_before(void) {}
void capture_audio_after(void) {}
int capture_active(void) { return 0; }

const kvo_frame_t demotileset[DEMO_TILESET_ROWS] = {};
