// The demo's three callbacks, and what they tell a recording of each frame.
#include "capture.h"
#include "demo.h"
#include "demotileset.h"
#include "playxm.h"

const char *kvo_application_title = "kvodemo - sixteen scenes to a tracker song";

#ifndef DEMO_SOUND
#define DEMO_SOUND 1
#endif
int sound = DEMO_SOUND;

// The show is over when the song has played out (the module's, or the
// silent song's when there is none); in the sound-off build, once its clock
// has given the last scene one whole position.
static int show_over(void) {
  if (!sound) return xmtrack >= schedule_end();
  return xmfinished() != 0;
}

static void describe_frame(capture_frame_t *frame) {
  frame->scene = currentscene >= 0 ? scenes[currentscene].name : "-";
  frame->track = xmtrack;
  frame->row = xmrow;
  frame->bg = bg;
  frame->music = sound;
  frame->over = show_over();
}

int kvo_application_init(void) {
  capture_setup(describe_frame);
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_alphamode = 1;
  kvo_init();
  int frameset = kvo_loadframeset("out.png", nullptr, 0, demotileset, DEMO_TILESET_ROWS);
  // Every scene draws from the atlas: without it there is no show to give.
  if (*kvo_loadframeset_failure())
    kvo_die(1, "out.png: %s; the show cannot start without its atlas", kvo_loadframeset_failure());
  if (sound == 0) {
    // The first frame's step of the silent clock gives track 0, row 0.
    xmtrack = -1;
    xmrow = 128;
  }
  return frameset;
}

int kvo_application_update(void) {
  schedule_follow(xmtrack);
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
