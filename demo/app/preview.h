// An author's keys, in a window that reports them (kvo_platform_next_key):
// Left and Right go to the previous and next order position of the song
// (music and scene), Space pauses and resumes music and picture together,
// R reloads the current scene's file (rebuilt from its text form when that
// is newer, scene_reload.h). Each action is said in one line.
#ifndef DEMO_PREVIEW_H
#define DEMO_PREVIEW_H

enum preview_kind {
  PREVIEW_NOTHING,
  PREVIEW_SEEK,    // to `position`, row 0
  PREVIEW_PAUSE,
  PREVIEW_RESUME,
  PREVIEW_RELOAD,
};

struct preview_action {
  preview_kind kind;
  int position;  // PREVIEW_SEEK's
};

// What the show is at when a key comes.
struct preview_state {
  int position;   // order position shown (xmtrack)
  int positions;  // order positions the show can be at: 0 .. positions - 1
  int paused;
};

// The action of one key (KVO_KEY_LEFT, 'r', ...) in that state. Left from
// position 0 goes to its row 0 again; Right from the last position, and
// every key without an action, does nothing.
preview_action preview_action_for(int key, const preview_state &state);

// Once per frame, from the draw callback before the song position is
// read: takes every key pressed and does what it says.
void preview_keys(void);
// Nonzero while the author has paused the show.
int preview_paused(void);

#endif
