// The demo application's shared globals and functions.
#ifndef DEMO_DEMO_H
#define DEMO_DEMO_H

#include <stdint.h>
#include "kvolib.h"

// ---- scene table and schedule (scenes_table.cpp, app.cpp) ----
typedef struct scene_t {
  char name[20];
  void (*f_create)(void);
  void (*f_update)(void);
  void (*f_destroy)(void);
} scene_t;

#define DEMO_SCENES 16
extern scene_t scenes[DEMO_SCENES];
extern int currentscene;
extern int lasttrack;
extern int sound;           // 1: music drives the song position; 0: silent clock
extern unsigned char bg;    // grey level of every frame's clear
extern int xmtrack, xmrow;  // song position: order position and row
extern int quit;
void switchscene(const char *name);
// The scene entered at song position p, or null when p keeps the running one.
const char *schedule_scene_at(int p);

// ---- atlas table (demotileset.cpp) ----
#define DEMO_TILESET_ROWS 72
extern const kvo_frame_t demotileset[DEMO_TILESET_ROWS];

// ---- scenes (scenes.cpp) ----
extern int ev_first, ev_max, ev_beat1, ev_pace;
unsigned int beatnow(void);
void evolve(void);
void black_create(void);  void black_update(void);
void fade_create(void);   void fade_update(void);
void hello_create(void);  void hello_update(void);
void jojo_create(void);   void jojo_update(void);
void knock_create(void);  void knock_update(void);
void beat1_create(void);  void beat1_update(void);
void beat2_create(void);  void beat2_update(void);
void beat3_create(void);  void beat3_update(void);
void lead1_create(void);  void lead1_update(void);
void lead2_create(void);  void lead2_update(void);
void heart_create(void);  void heart_update(void);
void cred1_create(void);  void cred1_update(void);
void cred2_create(void);  void cred2_update(void);
void cred3_create(void);  void cred3_update(void);
void hal1_create(void);   void hal1_update(void);
void hal2_create(void);   void hal2_update(void);

#endif
