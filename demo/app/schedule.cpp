// The song-driven schedule: which scene each order position enters, and the
// switch that enters it.
#include <stdlib.h>
#include <string.h>

#include "boxanim.h"
#include "demo.h"
#include "trace.h"

int currentscene = -1;
int lasttrack = -2;
int quit = 0;
int scenes_without_files = 0;

struct schedule_row {
  int position;
  const char *scene;
};

static const schedule_row schedule[] = {
    {0, "black"},  {1, "fade"},   {2, "jojo"},   {5, "knock"},  {6, "beat1"}, {7, "beat2"},
    {8, "beat3"},  {9, "lead2"},  {11, "heart"}, {12, "cred1"}, {13, "cred3"}, {14, "cred2"},
    {15, "lead1"}, {16, "beat2"}, {17, "hal1"},  {20, "hal2"},
};

const char *schedule_scene_at(int p) {
  for (const schedule_row &row : schedule)
    if (row.position == p) return row.scene;
  return nullptr;
}

const char *schedule_due_at(int p) {
  const char *due = nullptr;
  for (const schedule_row &row : schedule)
    if (row.position <= p) due = row.scene;
  return due;
}

void schedule_enter_at(int p) {
  int due = -1;
  const int n = (int)(sizeof schedule / sizeof schedule[0]);
  for (int i = 0; i < n; i++)
    if (schedule[i].position <= p) due = i;
  if (due < 0) return;
  const int track = xmtrack, row = xmrow;
  for (int i = 0; i <= due; i++) {
    // Each scene as the show enters it: at the first row of its position.
    xmtrack = schedule[i].position;
    xmrow = 0;
    scenes_without_files = i < due;
    switchscene(schedule[i].scene);
  }
  scenes_without_files = 0;
  xmtrack = track;
  xmrow = row;
  lasttrack = p;
  trace("scene %s at position %d", schedule[due].scene, p);
}

int schedule_end(void) {
  int last = 0;
  for (const schedule_row &row : schedule)
    if (row.position > last) last = row.position;
  return last + 1;
}

void switchscene(const char *name) {
  kvo_sprites = 0;
  extrareset();
  for (int i = 0; i < DEMO_SCENES; i++) {
    if (strncmp(scenes[i].name, name, sizeof scenes[i].name) != 0) continue;
    if (currentscene >= 0 && scenes[currentscene].f_destroy) scenes[currentscene].f_destroy();
    if (scenes[i].f_create) scenes[i].f_create();
    currentscene = i;
  }
}

void schedule_restart(void) {
  lasttrack = -2;
  quit = 0;
}

void schedule_follow(int p) {
  // Before the song has reached its start (the silent clock's track -1 in a
  // tic that comes before the first frame's step) there is nothing to
  // schedule yet: wait for it without recording the position.
  if (p < 0 || p < lasttrack || lasttrack == -1) return;
  const char *name = schedule_scene_at(p);
  if (name && lasttrack != p) {
    // The show's end (the song back at a position it has played, or
    // played out) is show_end.cpp's: the schedule only moves forward.
    trace("scene %s at position %d", name, p);
    switchscene(name);
    if (p == 0 && strcmp(name, "black") == 0) quit = 1;
  }
  lasttrack = p;
}
