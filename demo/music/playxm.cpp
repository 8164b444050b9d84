// Music playback. The libmikmod calls, in their order:
// MikMod_RegisterAllDrivers, MikMod_RegisterLoader for XM, MOD, S3M and IT,
// the software-music bit of md_mode, MikMod_Init, Player_LoadMem,
// Player_Start; then per frame Player_Active, MikMod_Update and the module's
// sngpos and patpos.
//
// "aac.xm" is read whole and tried out in a child process first (see
// module_vet.h): a module that is missing, not a regular file, unreadable,
// not loadable, empty, or that crashes libmikmod gets one line, and the
// song position then comes from the silent song, at a standard song's pace
// (silent_song.h).
//
// Without a usable sound device the message is written and the song is
// played on our clock driver instead: silently, at the pace of the monotonic
// clock. "Without a usable device" is either of what MikMod_Init("") does on
// a machine with no sound: it fails (autodetection takes the first driver
// that says it is present, here SDL or PulseAudio, and its set-up fails), or
// it settles on libmikmod's "nosound" driver and succeeds. The nosound driver
// mixes a fixed 8192 frames (186 ms of song) per MikMod_Update, whatever the
// time, so the song would race through at many times its pace; it counts as
// a failed set-up.
#include "playxm.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "module_loaders.h"
#include "module_vet.h"
#include "music_drivers.h"
#include "silent_song.h"
#include "song_end.h"
#ifdef __EMSCRIPTEN__
#include "music_web.h"
#endif

int xmplaying = 0;
MODULE *module = nullptr;

namespace {

// MikMod_Init with standard error sent to /dev/null for the call: the audio
// libraries under libmikmod's drivers (ALSA, SDL, PulseAudio) print their
// own complaints when they find no device, and the only line the music
// writes is its own.
BOOL init_default_driver_quietly(void) {
  fflush(stderr);
  const int saved = dup(2);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) dup2(null, 2);
  char params[] = "";
  const BOOL failed = MikMod_Init(params);
  fflush(stderr);
  if (saved >= 0) {
    dup2(saved, 2);
    close(saved);
  }
  if (null >= 0) close(null);
  return failed;
}

// The "nosound" driver: no sound device, and no pace either (see above).
bool on_nosound_driver(void) {
  return md_driver == &drv_nos ||
         (md_driver && md_driver->Alias && strcmp(md_driver->Alias, drv_nos.Alias) == 0);
}

const char kSongFile[] = "aac.xm";

// No module: the silent song takes over from track 0, row 0.
void hand_over_to_silent_clock(void) { silentsongstart(); }

}  // namespace

int playxm(void) {
  if (xmplaying) return 0;
  xmplaying = 1;

  MikMod_RegisterAllDrivers();
  registermoduleloaders();
  md_mode |= DMODE_SOFT_MUSIC;

  // The module is tried out before any driver starts in this process (the
  // trial forks; a driver's threads would not survive it). Without a module
  // there is no music to set a driver up for.
  std::vector<char> song;
  if (acceptmodule(kSongFile, song) != 0) {
    hand_over_to_silent_clock();
    return 0;
  }

  int result = 0;
  if (music_capture_requested()) {
    if (music_init_with(&music_capture_driver) != 0) {
      hand_over_to_silent_clock();
      return -1;
    }
  } else {
#ifdef __EMSCRIPTEN__
    // In a browser: our Web Audio driver, which knows what is being heard.
    BOOL failed = music_init_with(&music_web_driver) != 0;
#else
    BOOL failed = init_default_driver_quietly();
#endif
    if (!failed && on_nosound_driver()) {
      MikMod_Exit();
      failed = 1;
    }
    if (failed) {
      fputs("Failed to load mikmod drivers.\n", stderr);
      result = -1;
      if (music_init_with(&music_clock_driver) != 0) {
        hand_over_to_silent_clock();
        return -1;
      }
    }
  }

  module = loadacceptedmodule(kSongFile, song);
  if (module) {
    Player_Start(module);
    songwatchstart();
  } else {
    hand_over_to_silent_clock();
  }
  return result;
}

int xmupdate(void) {
  if (!module) {
    if (xmplaying) silentsongstep();
    return 0;
  }
  if (Player_Active()) MikMod_Update();
  xmrow = module->patpos;
  xmtrack = module->sngpos;
  songobserve();
#ifdef __EMSCRIPTEN__
  // The picture follows the song as it is heard, up to 139 ms behind the mixer.
  music_web_heard(&xmtrack, &xmrow);
#endif
  return 0;
}

int xmfinished(void) {
  if (!xmplaying) return 0;
  return songplayedout();
}
