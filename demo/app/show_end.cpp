// The show's end, or its loop: see show_end.h.
#include "show_end.h"

#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "kvolib.h"
#include "song_end.h"
#include "start.h"
#include "trace.h"

static bool loop;
static bool ended;
static int restarts;

void show_end_settings(void) {
  const char *v = getenv("KVO_LOOP");
  if (!v || !*v || strcmp(v, "0") == 0) return;
  if (strcmp(v, "1") != 0) kvo_die(2, "KVO_LOOP \"%s\" is not 0 or 1", v);
  loop = true;
}

// The module's end, or the silent song's when there is none; in the
// sound-off build, once its clock has given the last scene one position.
static bool song_over(void) {
  if (!sound) return xmtrack >= schedule_end();
  return songplayedout() != 0;
}

void show_end_check(void) {
  if (ended || !song_over()) return;
  if (!loop) {
    ended = true;
    kvo_runtime_request_end(0);
    return;
  }
  restarts++;
  trace("the show starts over (loop %d)", restarts + 1);
  if (sound) songrestart();
  start_rewind();  // KVO_START: the loop starts over there
  if (sound) start_music();
  schedule_restart();
  start_enter();
}

int show_ended(void) { return ended ? 1 : 0; }

int show_loops(void) { return loop ? 1 : 0; }
