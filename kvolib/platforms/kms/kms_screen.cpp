// The screen's steps from frame to frame (see kms_screen.h).
#include "kms_screen.h"

#include "kvolib_message.h"

namespace {

const uint64_t kRetryMs = 1000;

// A failure: say it once, try again after a while.
std::string failed(kms_screen_t *s, uint64_t now_ms, const std::string &line) {
  // The retry time moves on at every failure, even a silent one, so kms_screen_step keeps holding
  // for a second between attempts.
  s->retry_at_ms = now_ms + kRetryMs;
  if (s->failure_said) return "";
  s->failure_said = true;
  return line;
}

}  // namespace

// The order of the tests matters: no attempt is made while nothing can be shown or a retry is
// pending, and master comes before the mode because setting a CRTC needs it.
kms_step_t kms_screen_step(const kms_screen_t &s, uint64_t now_ms) {
  if (s.vt_away || !s.connected) return KMS_STEP_HOLD;
  if (now_ms < s.retry_at_ms) return KMS_STEP_HOLD;
  if (!s.master) return KMS_STEP_TAKE_MASTER;
  return s.mode_set ? KMS_STEP_FLIP : KMS_STEP_SET_MODE;
}

// Clearing mode_set along with master makes the way back go through TAKE_MASTER and then SET_MODE
// before any flip. The retry time is dropped so that the return isn't delayed by an old failure.
void kms_screen_vt_released(kms_screen_t *s) {
  s->vt_away = true;
  s->master = false;
  s->mode_set = false;
  s->retry_at_ms = 0;
}

void kms_screen_vt_acquired(kms_screen_t *s) {
  s->vt_away = false;
  s->retry_at_ms = 0;
}

// Replays the switches one at a time. *seen_releases is either equal to *seen_acquires (in front)
// or one ahead (away), and that decides which kind is taken next. With 2 releases, 1 acquire and
// nothing seen yet, it takes release, acquire, release and ends away. An acquire without its
// release stays uncounted until the release shows up.
void kms_screen_vt_counts(kms_screen_t *s, long releases, long acquires, long *seen_releases,
                          long *seen_acquires) {
  for (;;) {
    if (*seen_releases < releases && *seen_releases == *seen_acquires) {
      ++*seen_releases;
      kms_screen_vt_released(s);
    } else if (*seen_acquires < acquires && *seen_acquires < *seen_releases) {
      ++*seen_acquires;
      kms_screen_vt_acquired(s);
    } else {
      return;
    }
  }
}

// Success leaves failure_said alone: only a working mode set or flip, or the screen coming back,
// ends the silence.
std::string kms_screen_master(kms_screen_t *s, bool ok, int err, uint64_t now_ms) {
  if (ok) {
    s->master = true;
    return "";
  }
  return failed(s, now_ms,
                "cannot take the display " + s->where + " back (" + kvo_error_text(err) +
                    "; another program holds it?); trying again every second");
}

std::string kms_screen_set(kms_screen_t *s, int err, uint64_t now_ms) {
  if (err == 0) {
    s->mode_set = true;
    s->ever_set = true;
    s->failure_said = false;
    s->retry_at_ms = 0;
    return "";
  }
  s->mode_set = false;
  // The VT switched away while setting: its own step, nothing to say.
  if (s->vt_away) return "";
  return failed(s, now_ms,
                "setting the mode of " + s->where + " failed (" + kvo_error_text(err) +
                    "); trying again every second");
}

// No retry time is set here, unlike the other failures, so with mode_set cleared the next
// kms_screen_step can answer SET_MODE immediately.
std::string kms_screen_flip(kms_screen_t *s, int err) {
  if (err == 0) {
    s->failure_said = false;
    return "";
  }
  s->mode_set = false;
  if (s->vt_away) return "";
  // The next step sets the mode again, at once: a driver that turned the
  // CRTC off (a screen gone without a hotplug event) takes a new mode set.
  std::string line = "a page flip on " + s->where + " failed (" + kvo_error_text(err) +
                     "); setting the mode again";
  if (s->failure_said) return "";
  s->failure_said = true;
  return line;
}

std::string kms_screen_link(kms_screen_t *s, kms_link_t link, int same_mode,
                            const std::string &mode) {
  // An unknown link is judged by its modes, like a connected one; only a definite disconnect gives
  // 0. An unchanged state returns at once, so repeated hotplug events don't force a new mode set.
  const int state = link == KMS_DISCONNECTED ? 0 : same_mode >= 0 ? 2 : 1;
  if (state == s->link_state) return "";
  s->link_state = state;
  s->connected = state == 2;
  s->mode_set = false;
  s->retry_at_ms = 0;
  switch (state) {
    case 2:
      s->failure_said = false;
      return "the display " + s->where + " is back; showing " + mode + " again";
    case 1:
      return "the display " + s->where + " came back without the " + mode +
             " mode; waiting for it";
    default:
      return "the display " + s->where +
             " was disconnected (unplugged or switched off); waiting for it";
  }
}

// For 1280x800@75 against a list of 1280x800@60 and 1280x800@75, the first is taken at a distance
// of 15 and then replaced at 0. The strict comparison keeps the earlier of two equally near modes.
int kms_same_mode(const std::vector<kms_mode_t> &modes, const kms_mode_t &shown) {
  int best = -1;
  for (size_t i = 0; i < modes.size(); i++) {
    const kms_mode_t &m = modes[i];
    if (m.width != shown.width || m.height != shown.height || m.interlaced != shown.interlaced)
      continue;
    if (best < 0) {
      best = (int)i;
      continue;
    }
    uint32_t d = m.refresh > shown.refresh ? m.refresh - shown.refresh : shown.refresh - m.refresh;
    const kms_mode_t &b = modes[(size_t)best];
    uint32_t bd = b.refresh > shown.refresh ? b.refresh - shown.refresh : shown.refresh - b.refresh;
    if (d < bd) best = (int)i;
  }
  return best;
}
