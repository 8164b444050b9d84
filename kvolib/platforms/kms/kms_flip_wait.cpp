// The page-flip wait of the kms layer (see kms_flip_wait.h).
#include "kms_flip_wait.h"

#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <time.h>

#include "kms_select.h"

namespace {

uint64_t now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)(ts.tv_nsec / 1000000);
}

}  // namespace

kms_wait_result_t kms_wait_for_flip(const kms_flip_waiter &w, volatile int *pending) {
  const uint64_t start = now_ms();
  bool gone = false, keys = w.key_fd >= 0, watch = w.watch_fd >= 0;
  while (*pending) {
    // A stop signal interrupts the poll (or came just before it, and the
    // patience runs out): a screen that has gone must not keep the program.
    if (w.give_up && *w.give_up) return KMS_FLIP_QUIT;
    if (w.suspended && w.suspended()) return KMS_FLIP_SUSPENDED;
    struct pollfd p[3];
    nfds_t n = 0;
    p[n++] = {w.event_fd, POLLIN, 0};
    const nfds_t watch_at = watch ? n : 99;
    if (watch) p[n++] = {w.watch_fd, POLLIN, 0};
    // The keyboard counts only once the screen has gone: until then the
    // run loop reads it after the frame, as for every other frame.
    const nfds_t key_at = gone && keys ? n : 99;
    if (gone && keys) p[n++] = {w.key_fd, POLLIN, 0};
    int r = poll(p, n, w.patience_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return KMS_FLIP_BROKEN;
    if (r == 0) {
      if (!gone) w.say(kms_msg_screen_gone(w.screen, (int)(now_ms() - start)));
      gone = true;
      continue;
    }
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return KMS_FLIP_BROKEN;
    if (p[0].revents & POLLIN) w.handle_event();
    if (watch_at < n && (p[watch_at].revents & POLLIN) && w.handle_watch) w.handle_watch();
    if (watch_at < n && (p[watch_at].revents & (POLLERR | POLLHUP | POLLNVAL))) watch = false;
    if (key_at < n && (p[key_at].revents & POLLIN) && w.escape_pressed()) return KMS_FLIP_QUIT;
    if (key_at < n && (p[key_at].revents & (POLLERR | POLLHUP | POLLNVAL))) keys = false;
  }
  if (gone) w.say(kms_msg_screen_back(w.screen, now_ms() - start));
  return KMS_FLIP_ANSWERED;
}
