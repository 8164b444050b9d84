// Shared pieces of the music tests: the application's song position and
// silent clock (stand-ins for app.cpp), one call of playxm with its standard
// error, the pace of the song position, and a scratch working directory.
//
// libmikmod keeps its drivers, mixer and player in process-wide state that
// cannot be set up twice reliably, so every test program plays at most one
// start of playxm, and its tests run in the order written (CTest runs each
// program as a whole, in its own process).
#ifndef TESTS_MUSIC_SUPPORT_H
#define TESTS_MUSIC_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "support/song_timing.h"

extern int xmtrack, xmrow;
extern int sound;  // the build setting of app.cpp: 1, the music
// Calls of silentclock() so far; it steps the position as app.cpp does.
extern int silentclock_calls;
void silentclock(void);

// What playxm writes when no sound output opens: libmikmod's own line, then
// the music's, that the show goes on without sound.
std::string driver_message();
// The music's line naming the output that plays starts with this.
std::string sound_line_prefix();

// A fresh empty directory under the system's temporary folder; made the
// working directory. With the song, aac.xm is copied in from the run folder.
std::string enter_scratch_dir(bool with_song);

// The run folder's aac.xm, read whole.
std::vector<uint8_t> read_file(const std::string &path);
std::string song_path();

// A sound card listed by ALSA, or a PulseAudio server named: then a real
// driver may start, and the clock driver's message is not expected.
bool machine_has_sound_device();

// One call of playxm with standard error captured: what it returned and
// wrote, and when it returned (seconds on CLOCK_MONOTONIC).
struct PlayxmCall {
  int rc;
  std::string err;
  double returned_at;
};
PlayxmCall call_playxm();

// Frames at about 60 a second, each one xmupdate(), for `seconds` from
// `started` (when the song started): how far, in rows, the position was
// from the row due at each frame.
struct PaceCheck {
  int frames = 0;
  int worst = 0;          // rows off at the worst frame
  std::string worst_at;   // that frame, its row and the rows that were due
  bool went_back = false; // a frame's position before the last one's
  int last = -1;          // the last frame's position in rows
};
PaceCheck follow_the_clock(double started, double seconds);

// The song's timing, read from the run folder's aac.xm (its speed, tempo
// and rows; libmikmod's whole frames a tick at 44100 Hz). A song that
// cannot be read fails the test that asks.
const kvo_test::SongTiming &song_timing();
uint32_t song_frames_per_row();
double song_seconds_per_row();

#endif
