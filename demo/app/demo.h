// The demo application: the three callbacks the runtime calls (app.cpp),
// the song-driven schedule and the scene switch (schedule.cpp), the table
// of the sixteen scenes with what each shows (scenes_table.cpp) and what
// each scene does (scenes.cpp).
//
// Part of kvodemo_app, the top of the demo and the only part that knows the
// others: kvodemo_content for the pictures (the atlas table, box art, box
// animation), kvodemo_music for the song and its position, kvodemo_capture
// for recordings, which the callbacks tell what each frame shows.
#ifndef DEMO_DEMO_H
#define DEMO_DEMO_H

#include <stdint.h>

#include "kvolib.h"
#include "music_position.h"

// ---- scene table (scenes_table.cpp) ----
typedef struct scene_t {
  char name[20];
  void (*f_create)(void);
  void (*f_update)(void);
  void (*f_destroy)(void);
} scene_t;

#define DEMO_SCENES 16
extern scene_t scenes[DEMO_SCENES];

// What each scene shows, row for row with scenes: the box-art file its
// create loads (null: none) and the grey it clears to. The scenes read it,
// and so does the boxart tool ("boxart scenes"), for the scripts.
typedef struct sceneshow_t {
  const char *name;
  const char *file;
  unsigned char bg;  // "fade" keeps the grey it finds and climbs to this one
} sceneshow_t;
extern const sceneshow_t sceneshows[DEMO_SCENES];

extern unsigned char bg;    // grey level of every frame's clear; the scenes set it

// ---- callbacks (app.cpp) ----
extern int sound;           // 1: music drives the song position; 0: silent clock

// ---- schedule and scene switch (schedule.cpp) ----
extern int currentscene;
extern int lasttrack;
extern int quit;
void switchscene(const char *name);
// The scene entered at song position p, or null when p keeps the running one.
const char *schedule_scene_at(int p);
// The position after the schedule's last row: from there on no scene is
// entered, and without a song the show has run its course one position on.
int schedule_end(void);
// Step 1 of every tic's update: the scene switch that song position p calls
// for, if any.
void schedule_follow(int p);
// The show starting over (KVO_LOOP): the next update enters the scene of
// the song's position as at the first start.
void schedule_restart(void);
// The scene due at song position p: the one of the last row at or before
// p, the one the show is in there; null before position 0.
const char *schedule_due_at(int p);
// Enters the scene due at p as the show would have it there (a start at
// p, an author's jump or reload): the scenes before it are entered first
// without their files, so that what one scene leaves to the next (the grey
// that "fade" climbs from, the reveal's pace and origin that "cred2" goes
// on with) is as in the show, and the scene itself is entered as at the
// start of its row's position. The song position is left as it was, and
// the schedule goes on from p.
void schedule_enter_at(int p);

// ---- scenes (scenes.cpp) ----
extern int ev_first, ev_max, ev_beat1, ev_pace;
// Nonzero: the creates set their grey and reveal settings but load no file
// (schedule_enter_at's run through the scenes before the one it enters).
extern int scenes_without_files;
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
