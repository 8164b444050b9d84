// What each scene does: it takes its background grey and its box-art file
// from its row of sceneshows, and runs its animation, or the reveal that
// shows a growing run of its sprites on the beat of the song.
#include "demo.h"
#include "boxanim.h"
#include "boxart.h"

#include <string.h>

int ev_first = 0, ev_max = 0, ev_beat1 = 0, ev_pace = 2;

static void load(const char *file) {
  if (!scenes_without_files) boxart_loadfile(file);
}

// The scene's row of sceneshows; every scene of this file has one (a name
// missing from the table would show nothing over black).
static const sceneshow_t &show(const char *scene) {
  static const sceneshow_t none = {"", nullptr, 0};
  for (const sceneshow_t &s : sceneshows)
    if (strcmp(s.name, scene) == 0) return s;
  return none;
}

// A scene's usual entry: its grey, then its file.
static void enter(const char *scene) {
  bg = show(scene).bg;
  load(show(scene).file);
}

// The song's row counted from its start, 64 rows to each order position.
unsigned int beatnow(void) { return (unsigned int)xmrow + 64u * (unsigned int)xmtrack; }

// One step of the reveal: of the sprites ev_first .. ev_max-1, step n shows
// the first n+1 and hides the rest; n grows every ev_pace beats from ev_beat1.
void evolve(void) {
  if (!(ev_first < ev_max)) return;
  for (int i = ev_first; i < ev_max && (unsigned int)i < kvo_sprites; i++) {
    unsigned int n = ((beatnow() - (unsigned int)ev_beat1) / (unsigned int)ev_pace) %
                     (unsigned int)(ev_max - ev_first);
    kvo_sprite[i].visible = n >= (unsigned int)(i - ev_first) ? 1 : 0;
  }
}

// The reveal set-up shared by the scenes that build their file up on the
// beat: the scene's grey, then its file, revealed from first_offset on.
static void reveal(const char *scene, int first_offset, int max_override, int pace) {
  bg = show(scene).bg;
  ev_first = (int)kvo_sprites + first_offset;
  load(show(scene).file);
  ev_max = max_override ? max_override : (int)kvo_sprites;
  ev_beat1 = (int)beatnow();
  ev_pace = pace;
  evolve();
}

void black_create(void) { bg = show("black").bg; }
void black_update(void) {}

// "fade" starts from the grey the scene before left, and climbs.
void fade_create(void) { load(show("fade").file); }
void fade_update(void) {
  if (bg < show("fade").bg) bg += 5;
  spinboxes();
}

void hello_create(void) { bg = show("hello").bg; }
void hello_update(void) {}

void jojo_create(void) { reveal("jojo", 20, 9999, 1); }
void jojo_update(void) { evolve(); }

// "knock" keeps its sprites loaded but unseen, and shows 4, 8, 16, 32 of them
// as the song's knocks come; never more than its own file filled.
static uint32_t knock_loaded;
void knock_create(void) {
  enter("knock");
  knock_loaded = kvo_sprites;
  kvo_sprites = 0;
}
void knock_update(void) {
  uint32_t count = kvo_sprites;
  if (xmrow >= 27 && xmrow <= 28) count = 4;
  if (xmrow >= 29 && xmrow <= 41) count = 8;
  if (xmrow >= 42 && xmrow <= 43) count = 16;
  if (xmrow >= 44) count = 32;
  kvo_sprites = count < knock_loaded ? count : knock_loaded;
}

void beat1_create(void) { reveal("beat1", 0, 0, 2); }
void beat1_update(void) { evolve(); }

void beat2_create(void) { reveal("beat2", 0, 0, 2); }
void beat2_update(void) { evolve(); }

void beat3_create(void) { reveal("beat3", 0, 0, 2); }
void beat3_update(void) { evolve(); }

void lead1_create(void) { enter("lead1"); }
void lead1_update(void) { spinboxes(); }

void lead2_create(void) { reveal("lead2", 0, 0, 1); }
void lead2_update(void) { evolve(); }

void heart_create(void) { enter("heart"); }
void heart_update(void) { spinboxes(); }

void cred1_create(void) { enter("cred1"); }
void cred1_update(void) { spinboxes(); }

// The last nine sprites of the file are revealed, on the pace and origin that
// the previous reveal scene left.
void cred2_create(void) {
  enter("cred2");
  ev_max = (int)kvo_sprites;
  ev_first = (int)kvo_sprites - 9;
}
void cred2_update(void) { evolve(); }

void cred3_create(void) { enter("cred3"); }
void cred3_update(void) { spinboxes(); }

void hal1_create(void) { enter("hal1"); }
void hal1_update(void) { spinboxes(); }

void hal2_create(void) { enter("hal2"); }
void hal2_update(void) { spinboxes(); }
