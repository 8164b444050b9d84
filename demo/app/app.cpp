// The demo's three callbacks, and what they tell a recording of each frame.
#include "capture.h"
#include "demo.h"
#include "demotileset.h"
#include "mixer_mode.h"
#include "playxm.h"
#ifndef __EMSCRIPTEN__
#include "sound_output.h"
#endif
#include "show_end.h"
#include "show_trace.h"
#include "trace.h"
#include "song_length.h"
#include "start.h"
#include "preview.h"

const char *kvo_application_title = "kvodemo - sixteen scenes to a tracker song";

#ifndef DEMO_SOUND
#define DEMO_SOUND 1
#endif
int sound = DEMO_SOUND;

static const char kAtlas[] = "out.png";
// The song playxm reads; here only so that nothing is written over it.
static const char kSong[] = "aac.xm";

static void describe_frame(capture_frame_t *frame) {
  frame->scene = currentscene >= 0 ? scenes[currentscene].name : "-";
  frame->track = xmtrack;
  frame->row = xmrow;
  frame->bg = bg;
  frame->music = sound;
  frame->over = show_ended();
  if (show_loops()) {
    // No end of its own: the length is KVO_FRAMES's, if any.
  } else if (sound) {
    frame->length_ms = songlength_from_ms(start_position());
  } else {
    frame->length_frames = (uint64_t)(schedule_end() - start_position()) * 129;
  }
}

[[noreturn]] static void refuse_atlas(const char *failure) {
  kvo_die(1, "out.png: %s; the show cannot start without its atlas", failure);
}

int kvo_application_init(void) {
  show_end_settings();
  start_settings();
  capture_setup(describe_frame);
  mixer_settings();
#ifndef __EMSCRIPTEN__
  sound_output_setup();
#endif
  const char *const inputs[] = {kAtlas, kSong, nullptr};
  show_trace_setup(inputs);
  // The song's trial runs in a child, and the atlas decodes on a thread,
  // while the window starts (the child forked first, from one thread); the
  // sound output opens once the window is there.
  if (sound) playxm_prepare(start_position());
  kvo_loadpng_ahead(kAtlas);
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_alphamode = 1;
  kvo_init();
  if (sound) playxm_prepare_output();  // opens while the shaders are built
  // The show opens on black: the atlas's pixels go on decoding (the thread
  // started above) past init, and reach the texture after the frame that
  // starts the song. A recording takes it whole here, as it always has.
  if (capture_active()) kvo_loadframeset(kAtlas, nullptr, 0, demotileset, DEMO_TILESET_ROWS);
  else kvo_loadframeset_later(kAtlas, demotileset, DEMO_TILESET_ROWS, refuse_atlas);
  // Every scene draws from the atlas: without it there is no show to give.
  if (*kvo_loadframeset_failure()) refuse_atlas(kvo_loadframeset_failure());
  start_rewind();  // track 0 (KVO_START's), row 0 from the first frame on
  start_enter();
  return 0;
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
    // Until the song's verdict is in, the show holds at its start: the
    // song position stays where start_rewind put it, and no sound plays.
    const bool waiting = !xmplaying && playxm_waits();
    if (!xmplaying && !waiting) {
      // The atlas decoded (on its thread since init) before the song
      // starts: a picture that turns out not to decode ends the show before
      // it has begun, and no frame with sprites waits for it with the song
      // playing on. Its upload comes after this frame.
      kvo_loadframeset_decoded(1);
      playxm();
      if (module) trace("music: aac.xm on libmikmod's \"%s\" driver", md_driver ? md_driver->Name : "?");
      else trace("music: none, the silent clock");
      start_music();
    }
    // The author's keys wait with the song: before it is loaded there are
    // no positions to move through, and a key taken now would be lost.
    if (!waiting) preview_keys();
    xmupdate();
  } else {
    preview_keys();
    if (!preview_paused()) silentclock();
  }
  show_end_check();
  capture_audio_after();
  kvo_clear(bg, bg, bg, 255);
  return 0;
}
