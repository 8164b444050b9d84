// The author's keys: see preview.h.
#include "preview.h"

#include "demo.h"
#include "kvolib.h"
#include "music_seek.h"
#include "scene_reload.h"

namespace {

bool paused;

const char *scene_name(void) { return currentscene >= 0 ? scenes[currentscene].name : "-"; }

// The positions the show can be at: the song's, or in the sound-off build
// the schedule's up to the end of the show.
int show_positions(void) { return sound ? music_positions() : schedule_end(); }

// The clock moves first because schedule_enter_at leaves the song position as it was. The paused
// flag is not touched, so a seek does not resume the show.
void seek(int p) {
  if (sound) music_seek(p);
  else silentclockseek(p);
  schedule_enter_at(p);
  kvo_say("preview: position %d, scene %s%s", p, scene_name(), paused ? " (paused)" : "");
}

void set_paused(bool on) {
  paused = on;
  // Without sound there is no music to stop: the draw callback asks preview_paused instead and
  // skips silentclock, which keeps the row still.
  if (sound) music_pause(on ? 1 : 0);
  kvo_platform_hold_tics(on ? 1 : 0);
  kvo_say("preview: %s at position %d row %d, scene %s", on ? "paused" : "resumed", xmtrack, xmrow,
          scene_name());
}

}  // namespace

preview_action preview_action_for(int key, const preview_state &state) {
  // A position before the start counts as 0: from -1, Left seeks to 0 and Right to 1.
  const int p = state.position < 0 ? 0 : state.position;
  switch (key) {
    case KVO_KEY_LEFT:
      return {PREVIEW_SEEK, p > 0 ? p - 1 : 0};
    case KVO_KEY_RIGHT:
      // With 21 positions the last is 20, and 20 + 1 is not below 21, so Right stops there.
      if (p + 1 < state.positions) return {PREVIEW_SEEK, p + 1};
      return {PREVIEW_NOTHING, 0};
    case ' ':
      return {state.paused ? PREVIEW_RESUME : PREVIEW_PAUSE, 0};
    case 'r':
      return {PREVIEW_RELOAD, 0};
    default:
      return {PREVIEW_NOTHING, 0};
  }
}

void preview_keys(void) {
  for (int key; (key = kvo_platform_next_key()) != KVO_KEY_NONE;) {
    // Taken afresh for each key, since the key before may have changed it: two Spaces in one frame
    // pause and then resume.
    const preview_state state = {xmtrack, show_positions(), paused ? 1 : 0};
    const preview_action a = preview_action_for(key, state);
    switch (a.kind) {
      case PREVIEW_SEEK: seek(a.position); break;
      case PREVIEW_PAUSE: set_paused(true); break;
      case PREVIEW_RESUME: set_paused(false); break;
      case PREVIEW_RELOAD: scene_reload(); break;
      case PREVIEW_NOTHING: break;
    }
  }
}

int preview_paused(void) { return paused ? 1 : 0; }
