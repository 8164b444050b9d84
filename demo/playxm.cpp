// Music playback. The libmikmod calls, in their order: the drivers one by
// one and MikMod_RegisterAllLoaders, the software-music bit of md_mode,
// MikMod_Init (sound_output.cpp tries the outputs in turn), Player_Load,
// Player_Start; then per frame Player_Active, MikMod_Update and the
// module's sngpos and patpos, which the output turns into the position
// being heard.
//
// When no output can be opened, the message is written and the song is
// played on our clock driver instead: silently, at the pace of the
// monotonic clock. libmikmod's own "nosound" driver is never used: it mixes
// a fixed 8192 frames (186 ms of song) per MikMod_Update, whatever the
// time, so the song would race through at many times its pace. Without a
// module, the position comes from the application's silent clock.
#include "playxm.h"

#include <stdio.h>

#include "demo.h"
#include "music_drivers.h"
#include "sound_output.h"

// The sound-off build's clock (app.cpp): one step of xmrow/xmtrack.
extern void silentclock(void);

int xmplaying = 0;
MODULE *module = nullptr;

namespace {

// No module: the silent clock takes over, and as in the sound-off build its
// first step gives track 0, row 0.
void hand_over_to_silent_clock(void) {
  xmtrack = -1;
  xmrow = 128;
}

}  // namespace

int playxm(void) {
  if (xmplaying) return 0;
  xmplaying = 1;

  // The drivers are registered one by one, in the order they are tried
  // (sound_output.cpp).
  MikMod_RegisterAllLoaders();
  md_mode |= DMODE_SOFT_MUSIC;

  int result = 0;
  if (music_capture_requested()) {
    if (music_init_with(&music_capture_driver) != 0) {
      hand_over_to_silent_clock();
      return -1;
    }
  } else {
    const sound_start_result started = sound_output_start();
    if (started != SOUND_PLAYING) {
      if (started == SOUND_FAILED) {
        fputs("Failed to load mikmod drivers.\n", stderr);
        kvo_say("sound: no sound output could be opened; the show goes on silently, in time");
      }
      result = -1;
      if (music_init_with(&music_clock_driver) != 0) {
        hand_over_to_silent_clock();
        return -1;
      }
    }
  }

  char filename[] = "aac.xm";
  module = Player_Load(filename, 64, 0);
  if (module) {
    Player_Start(module);
  } else {
    hand_over_to_silent_clock();
  }
  return result;
}

int xmupdate(void) {
  if (!module) {
    if (xmplaying) silentclock();
    return 0;
  }
  if (Player_Active()) MikMod_Update();
  sound_output_show_position(module->sngpos, module->patpos, &xmtrack, &xmrow);
  return 0;
}
