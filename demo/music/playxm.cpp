// Music playback. The libmikmod calls, in their order: the sound outputs'
// drivers one by one (sound_output.cpp; in a browser, our Web Audio
// driver), MikMod_RegisterLoader for XM, MOD, S3M and IT, the software-music
// bit of md_mode, MikMod_Init (sound_output.cpp tries the outputs in turn),
// Player_LoadMem, Player_Start; then per frame Player_Active, MikMod_Update
// and the position being played (song_played.h: the module's sngpos and
// patpos as each tick takes its row up), which the output turns into the
// position being heard.
//
// "aac.xm" is read whole and tried out in a child process first (see
// module_vet.h): a module that is missing, not a regular file, unreadable,
// not loadable, empty, or that crashes libmikmod gets one line, and the
// song position then comes from the silent song, at a standard song's pace
// (silent_song.h).
//
// When no output can be opened, the message is written and the song is
// played on our clock driver instead: silently, at the pace of the
// monotonic clock. libmikmod's own "nosound" driver is never used: it mixes
// a fixed 8192 frames (186 ms of song) per MikMod_Update, whatever the
// time, so the song would race through at many times its pace.
#include "playxm.h"

#include <stdio.h>

#include <vector>

#include "mixer_level.h"
#include "module_loaders.h"
#include "module_orders.h"
#include "module_vet.h"
#include "music_drivers.h"
#include "silent_song.h"
#include "song_end.h"
#include "song_length.h"
#include "song_orders.h"
#include "song_played.h"
#ifdef __EMSCRIPTEN__
#include "music_web.h"
#else
#include "sound_output.h"
#endif
#include "kvolib_message.h"

int xmplaying = 0;
MODULE *module = nullptr;

namespace {

const char kSongFile[] = "aac.xm";
int start_position;  // playxm_prepare's

// No module: the silent song takes over from track 0, row 0.
void hand_over_to_silent_clock(void) { silentsongstart(); }

}  // namespace

void playxm_prepare(int start) {
  start_position = start;
  startmoduletrial(kSongFile, start);
}

void playxm_prepare_output(void) {
#ifndef __EMSCRIPTEN__
  if (!music_capture_requested()) sound_output_prepare();
#endif
}

int playxm_waits(void) {
  // A recording's frames follow the music from its first frame: it waits.
  return !xmplaying && !music_capture_requested() && moduletrialpending(kSongFile);
}

int playxm(void) {
  if (xmplaying) return 0;
  xmplaying = 1;

  registermoduleloaders();
  md_mode |= DMODE_SOFT_MUSIC;

  // The module is tried out before any driver starts in this process (the
  // trial forks; a driver's threads would not survive it). Without a module
  // there is no music to set a driver up for.
  std::vector<char> song;
  unsigned long long song_frames = 0;
  if (acceptmodule(kSongFile, start_position, song, &song_frames) != 0) {
#ifndef __EMSCRIPTEN__
    sound_output_forget();
#endif
    hand_over_to_silent_clock();
    return 0;
  }

  int result = 0;
  if (music_capture_requested()) {
#ifndef __EMSCRIPTEN__
    sound_output_forget();
#endif
    if (music_init_with(&music_capture_driver) != 0) {
      hand_over_to_silent_clock();
      return -1;
    }
  } else {
#ifdef __EMSCRIPTEN__
    // In a browser: our Web Audio driver, which knows what is being heard.
    const bool failed = music_init_with(&music_web_driver) != 0;
    const bool said = false;
#else
    const sound_start_result started = sound_output_start();
    const bool failed = started != SOUND_PLAYING;
    const bool said = started != SOUND_FAILED;  // KVO_AUDIO=none has said its line
#endif
    if (failed) {
      if (!said) {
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

  module = loadacceptedmodule(kSongFile, song);
  if (module) {
    songordersuse(module, fileorderindex(song, module));
    songlengthmeasured(start_position, song_frames);
    mixer_level_for(module->numchn);
    Player_Start(module);
    songplayedstart(module);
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
  songobserve();
#ifdef __EMSCRIPTEN__
  // The picture follows the song as it is heard, up to 139 ms behind the mixer.
  xmrow = songplayedrow();
  xmtrack = songplayedposition();
  music_web_heard(&xmtrack, &xmrow);
#else
  sound_output_show_position(songplayedposition(), songplayedrow(), &xmtrack, &xmrow);
#endif
  songheard(xmtrack, xmrow);
  // The show counts positions as the file's order list does.
  xmtrack = songfileposition(xmtrack);
  return 0;
}

int xmfinished(void) {
  if (!xmplaying) return 0;
  return songplayedout();
}
