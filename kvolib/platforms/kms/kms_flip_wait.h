// Waiting for a page flip on a screen that may have gone: a flip the screen
// does not answer within the patience is said once (switched off, cable
// out), the wait goes on, and its return is said. SDL's kmsdrm backend also
// waits without end; ending a kiosk's show because the TV was off is worse.
#ifndef KVOLIB_PLATFORM_KMS_FLIP_WAIT_H
#define KVOLIB_PLATFORM_KMS_FLIP_WAIT_H

#include <signal.h>

#include <functional>
#include <string>

struct kms_flip_waiter {
  int event_fd = -1;        // the DRM device: page-flip events arrive here
  int key_fd = -1;          // the console keyboard in raw mode, -1 for none
  int patience_ms = 2000;   // silence after which the screen counts as gone
  std::string screen;       // for the messages: "HDMI-A-1 (/dev/dri/card1)"
  std::function<void()> handle_event;      // reads event_fd (drmHandleEvent)
  std::function<bool()> escape_pressed;    // reads key_fd; true on Escape
  std::function<void(const std::string &)> say;  // one line
  // Nonzero once the program is stopping (a stop signal): the wait gives up.
  const volatile sig_atomic_t *give_up = nullptr;
  // The kernel's device events (kms_uevent.h), -1 for none: read by
  // handle_watch while waiting, as they may say the screen has gone.
  int watch_fd = -1;
  std::function<void()> handle_watch;
  // True once the screen is not to be waited for any longer (the VT
  // switched away, the connector disconnected); asked after every wake-up.
  std::function<bool()> suspended;
};

enum kms_wait_result_t {
  KMS_FLIP_ANSWERED,  // *pending became 0
  KMS_FLIP_QUIT,      // Escape while waiting for a screen that had gone, or give_up
  KMS_FLIP_BROKEN,    // the device itself failed (poll error, device gone)
  KMS_FLIP_SUSPENDED, // suspended() became true; the flip may still be pending
};

// Waits until handle_event clears *pending.
kms_wait_result_t kms_wait_for_flip(const kms_flip_waiter &w, volatile int *pending);

#endif
