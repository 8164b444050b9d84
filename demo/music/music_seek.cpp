// Seeking and pausing the song: see music_seek.h.
#include "music_seek.h"

#include "playxm.h"
#include "silent_song.h"
#include "song_end.h"
#include "song_orders.h"
#include "song_played.h"
#include "sound_position.h"

namespace {

bool paused;

}  // namespace

int music_positions(void) {
  if (!xmplaying) return 0;
  if (!module) return SILENTSONG_POSITIONS;
  return songfilepositions();
}

int music_seek(int p) {
  if (p < 0 || p >= music_positions()) return -1;
  if (!module) {
    silentsongseek(p);
    return 0;
  }
  // In libmikmod's numbering: a skip marker is played past.
  const int q = songplayerposition(p);
  if (q < 0) return -1;
  // The output stopped and started again around the jump, as for a loop
  // (song_end.cpp): the mixer's part-done tick is dropped, and the outputs
  // forget the positions they had queued to be heard, so the picture shows
  // the new position at once.
  MikMod_DisableOutput();
  // Position 0 first: the song's initial speed, tempo and volume, whatever
  // position the jump comes from.
  Player_SetPosition(0);
  if (q > 0) Player_SetPosition((UWORD)q);
  songplayedseek(q);
  if (!paused) MikMod_EnableOutput();
  // Paused, the output does not start again yet: the position heard is the
  // new one from now on all the same.
  sound_position_reset();
  sound_position_at(sound_now_us(), q, 0);
  songwatchstart();
  xmtrack = songfileposition(q);
  xmrow = 0;
  return 0;
}

void music_pause(int pause) {
  if ((pause != 0) == paused || !xmplaying) return;
  paused = pause != 0;
  if (!module) {
    silentsongpause(pause);
    return;
  }
  // With the output stopped, MikMod_Update mixes nothing and the player
  // does not advance; started again, our outputs begin a fresh stream
  // (sound_output.h), with no gap said for the time paused.
  if (paused) MikMod_DisableOutput();
  else MikMod_EnableOutput();
}

int music_paused(void) { return paused ? 1 : 0; }
