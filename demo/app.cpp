// The demo's three callbacks, the scene switch and the song-driven schedule.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "boxanim.h"
#include "capture.h"
#include "playxm.h"
#include "show_trace.h"
#include "sound_output.h"

const char *kvo_application_title = "kvodemo - sixteen scenes to a tracker song";

int currentscene = -1;
int lasttrack = -2;
#ifndef DEMO_SOUND
#define DEMO_SOUND 1
#endif
int sound = DEMO_SOUND;
unsigned char bg = 0;
int xmtrack = 0, xmrow = 0;
int quit = 0;

struct schedule_row {
  int position;
  const char *scene;
};

static const schedule_row schedule[] = {
    {0, "black"},  {1, "fade"},   {2, "jojo"},   {5, "knock"},  {6, "beat1"}, {7, "beat2"},
    {8, "beat3"},  {9, "lead2"},  {11, "heart"}, {12, "cred1"}, {13, "cred3"}, {14, "cred2"},
    {15, "lead1"}, {16, "beat2"}, {17, "hal1"},  {20, "hal2"},
};

const char *schedule_scene_at(int p) {
  for (const schedule_row &row : schedule)
    if (row.position == p) return row.scene;
  return nullptr;
}

void switchscene(const char *name) {
  kvo_sprites = 0;
  extrareset();
  for (int i = 0; i < DEMO_SCENES; i++) {
    if (strncmp(scenes[i].name, name, sizeof scenes[i].name) != 0) continue;
    if (currentscene >= 0 && scenes[currentscene].f_destroy) scenes[currentscene].f_destroy();
    if (scenes[i].f_create) scenes[i].f_create();
    currentscene = i;
  }
}

// One step of the song position without music: rows 0 to 128, then the next
// track. Also the fallback position when the module could not be loaded.
void silentclock(void) {
  if (xmrow <= 127) {
    xmrow++;
  } else {
    xmrow = 0;
    xmtrack++;
  }
}

int kvo_application_init(void) {
  capture_setup();
  sound_output_setup();
  show_trace_setup();
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_alphamode = 1;
  kvo_init();
  int frameset = kvo_loadframeset("out.png", nullptr, 0, demotileset, DEMO_TILESET_ROWS);
  if (sound == 0) {
    // The first frame's step of the silent clock gives track 0, row 0.
    xmtrack = -1;
    xmrow = 128;
  }
  return frameset;
}

int kvo_application_update(void) {
  const int p = xmtrack;
  // Before the song has reached its start (the silent clock's track -1 in a
  // tic that comes before the first frame's step) there is nothing to
  // schedule yet: wait for it without recording the position.
  if (p >= 0 && !(p < lasttrack || lasttrack == -1)) {
    const char *name = schedule_scene_at(p);
    if (name && lasttrack != p) {
      const bool opening = p == 0 && strcmp(name, "black") == 0;
      // The song back at its start a second time would end the show; the
      // schedule only moves forward, so in practice the show runs on.
      if (opening && quit) exit(0);
      switchscene(name);
      if (opening) quit = 1;
    }
    lasttrack = p;
  }
  if (currentscene >= 0) scenes[currentscene].f_update();
  while (kvo_event_get()) {
  }
  return 0;
}

int kvo_application_drawframe(void) {
  capture_audio_before();
  if (sound) {
    playxm();
    xmupdate();
  } else {
    silentclock();
  }
  capture_audio_after();
  kvo_clear(bg, bg, bg, 255);
  return 0;
}
