// The fixed-rate logic clock: one tic every kvo_ticsize milliseconds,
// counted on the monotonic clock so that steps of the wall clock (no
// battery-backed clock on a Pi, NTP at boot) neither freeze nor flood it.
#include <time.h>

#include "kvolib_platform.h"
#include "kvolib_hooks.h"
#include "platform_keys.h"

int kvo_ticsize = 25;
int kvo_tics = 0;
uint64_t ts_next = 0;

static uint64_t monotonic_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)(ts.tv_nsec / 1000000);
}

static uint64_t (*clock_source)(void) = monotonic_ms;

uint64_t kvo_platform_now_ms(void) { return clock_source(); }

void kvo_platform_set_clock(uint64_t (*now_ms)(void)) {
  clock_source = now_ms ? now_ms : monotonic_ms;
}

static bool held;
static uint64_t held_since;

void kvo_platform_hold_tics(int hold) {
  if ((hold != 0) == held) return;
  const uint64_t now = clock_source();
  held = hold != 0;
  if (held) held_since = now;
  else if (ts_next != 0) ts_next += now - held_since;  // the time held is not owed
}

int kvo_platform_tics_held(void) { return held ? 1 : 0; }

static int due(int restart) {
  if (held) return 0;
  const uint64_t now = clock_source();
  if (restart || ts_next == 0) {
    ts_next = now;
    kvo_tics = 0;
    return 1;
  }
  if (now > ts_next) {
    kvo_tics++;
    ts_next += (uint64_t)kvo_ticsize;
    return 1;
  }
  return 0;
}

// A tic that is due takes the keys' changes since the last one; the
// window's pending input is read first, so that they are as fresh as can be.
// A restart is no tic that an update follows: what the keys did before it
// waits for the first that is.
int kvo_platform_ticready(int restart) {
  if (!due(restart)) return 0;
  if (!restart) {
    kvo_platform_quit_requested();
    kvo_platform_keys_tic();
  }
  return 1;
}
