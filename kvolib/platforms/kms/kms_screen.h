// What the show does with the screen from one frame to the next, while the
// console switches to another VT and back, the screen is unplugged and
// plugged in again, and the kernel refuses a flip. Plain state and
// decisions, no kernel call: window_kms.cpp carries each step out and
// reports what came of it.
//
// The screen is shown only while the show's VT is in front, DRM master is
// held and the connector has a screen; then the CRTC is set once and every
// later frame flips. Any of the three going stops the flips (the frames are
// drawn and dropped, at the mode's rate); all three back, the mode is set
// again and the flips resume. A failure is said once, and tried again a
// second later, until a success: the show does not end over a screen.
#ifndef KVOLIB_PLATFORM_KMS_SCREEN_H
#define KVOLIB_PLATFORM_KMS_SCREEN_H

#include <stdint.h>

#include <string>
#include <vector>

#include "kms_select.h"

struct kms_screen_t {
  std::string where;          // "HDMI-A-1 (/dev/dri/card1)", for the lines said
  bool vt_away = false;       // another VT is in front (master given up)
  bool master = true;         // this process holds DRM master
  bool connected = true;      // the connector has a screen in the mode, as hotplug last said
  int link_state = 2;         // that last report: 0 disconnected, 1 without the mode, 2 with it
  bool mode_set = false;      // the CRTC shows the show's buffers in its mode
  bool ever_set = false;      // the first set succeeded (a failure before it is fatal)
  bool failure_said = false;  // a failure was said; quiet until a success
  uint64_t retry_at_ms = 0;   // after a failure, no new try before this time
};

enum kms_step_t {
  KMS_STEP_HOLD,         // nothing to show on: drop the frame, wait a frame's time
  KMS_STEP_TAKE_MASTER,  // take DRM master back, report with kms_screen_master
  KMS_STEP_SET_MODE,     // set the CRTC to the mode and this frame, kms_screen_set
  KMS_STEP_FLIP,         // page-flip to this frame, kms_screen_flip
};

// The step for the frame that is ready at now_ms.
kms_step_t kms_screen_step(const kms_screen_t &s, uint64_t now_ms);

// The VT was switched away from (master has been dropped) or back to.
void kms_screen_vt_released(kms_screen_t *s);
void kms_screen_vt_acquired(kms_screen_t *s);
// The switches counted by the signal handlers since the last look (away
// and back alternate, away first), taken in their order; *seen_* are the
// counts already taken.
void kms_screen_vt_counts(kms_screen_t *s, long releases, long acquires, long *seen_releases,
                          long *seen_acquires);

// Each returns the line to say, or "" for none.
// DRM master taken back (ok), or refused with errno err.
std::string kms_screen_master(kms_screen_t *s, bool ok, int err, uint64_t now_ms);
// The CRTC set (err 0) or not (errno).
std::string kms_screen_set(kms_screen_t *s, int err, uint64_t now_ms);
// A page flip (or an overlay plane's update) queued (err 0) or refused.
std::string kms_screen_flip(kms_screen_t *s, int err);
// What the connector reports after a hotplug event: its link, and the
// show's mode among its modes (kms_same_mode), -1 when it has gone. mode
// names the show's mode for the lines ("1280x800@75").
std::string kms_screen_link(kms_screen_t *s, kms_link_t link, int same_mode,
                            const std::string &mode);

// The show's mode (a size and refresh; its surface cannot change size) in a
// connector's new list of modes: the same size, progressive or not as it
// was, at the same refresh, else the nearest refresh. -1 when the size is
// not there.
int kms_same_mode(const std::vector<kms_mode_t> &modes, const kms_mode_t &shown);

#endif
