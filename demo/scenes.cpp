// What each scene does: its background grey, the box-art file it loads, its
// animation, and the reveal that shows a growing run of its sprites on the
// beat of the song.
#include "demo.h"
#include "boxanim.h"
#include "boxart.h"

int ev_first = 0, ev_max = 0, ev_beat1 = 0, ev_pace = 2;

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

// The reveal set-up shared by the scenes that build their file up on the beat.
static void reveal_file(const char *file, int first_offset, int max_override, int pace) {
  ev_first = (int)kvo_sprites + first_offset;
  boxart_loadfile(file);
  ev_max = max_override ? max_override : (int)kvo_sprites;
  ev_beat1 = (int)beatnow();
  ev_pace = pace;
  evolve();
}

void black_create(void) { bg = 0; }
void black_update(void) {}

void fade_create(void) { boxart_loadfile("data/hello2.dat"); }
void fade_update(void) {
  if (bg < 250) bg += 5;
  spinboxes();
}

void hello_create(void) { bg = 255; }
void hello_update(void) {}

void jojo_create(void) {
  bg = 255;
  reveal_file("data/jojo2.dat", 20, 9999, 1);
}
void jojo_update(void) { evolve(); }

// "knock" keeps its sprites loaded but unseen, and shows 4, 8, 16, 32 of them
// as the song's knocks come; never more than its own file filled.
static uint32_t knock_loaded;
void knock_create(void) {
  bg = 255;
  boxart_loadfile("data/knock2.dat");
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

void beat1_create(void) {
  bg = 0;
  reveal_file("data/beattemp.dat", 0, 0, 2);
}
void beat1_update(void) { evolve(); }

void beat2_create(void) {
  bg = 0;
  reveal_file("data/beat2.dat", 0, 0, 2);
}
void beat2_update(void) { evolve(); }

void beat3_create(void) {
  bg = 255;
  reveal_file("data/beat3.dat", 0, 0, 2);
}
void beat3_update(void) { evolve(); }

void lead1_create(void) {
  bg = 255;
  boxart_loadfile("data/darkclouds.dat");
}
void lead1_update(void) { spinboxes(); }

void lead2_create(void) {
  bg = 255;
  reveal_file("data/lead2.dat", 0, 0, 1);
}
void lead2_update(void) { evolve(); }

void heart_create(void) {
  bg = 255;
  boxart_loadfile("data/heart.dat");
}
void heart_update(void) { spinboxes(); }

void cred1_create(void) {
  bg = 255;
  boxart_loadfile("data/tovrik.dat");
}
void cred1_update(void) { spinboxes(); }

// The last nine sprites of the file are revealed, on the pace and origin that
// the previous reveal scene left.
void cred2_create(void) {
  bg = 0;
  boxart_loadfile("data/ferolin.dat");
  ev_max = (int)kvo_sprites;
  ev_first = (int)kvo_sprites - 9;
}
void cred2_update(void) { evolve(); }

void cred3_create(void) {
  bg = 255;
  boxart_loadfile("data/eyezandrel.dat");
}
void cred3_update(void) { spinboxes(); }

void hal1_create(void) {
  bg = 255;
  boxart_loadfile("data/redspin.dat");
}
void hal1_update(void) { spinboxes(); }

void hal2_create(void) {
  bg = 0;
  boxart_loadfile("data/redspin2.dat");
}
void hal2_update(void) { spinboxes(); }
