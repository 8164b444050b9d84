// The kms layer's decisions over plain descriptions (see kms_select.h).
#include "kms_select.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "kvolib_message.h"

namespace {

// DRM_MODE_CONNECTOR_* values of the kernel's uapi, and the names the
// kernel itself gives them (drm_connector_enum_list).
const char *const connector_types[] = {
    "Unknown", "VGA",  "DVI-I",  "DVI-D",   "DVI-A",   "Composite", "SVIDEO", "LVDS",
    "Component", "DIN", "DP",     "HDMI-A",  "HDMI-B",  "TV",        "eDP",    "Virtual",
    "DSI",     "DPI",  "Writeback", "SPI",   "USB",
};

std::string list_paths(const std::vector<kms_device_t> &devices) {
  std::string s;
  for (const kms_device_t &d : devices) {
    if (!s.empty()) s += ", ";
    s += d.path;
  }
  return s;
}

std::string where(const kms_device_t &d, const kms_connector_t &c) {
  return c.name + " (" + d.path + ")";
}

// A candidate's obstacle, 0 (none) or the failure; lower rank is more telling.
int rank(kms_failure_t f) {
  switch (f) {
    case KMS_BUSY: return 1;
    case KMS_NO_CRTC: return 2;
    case KMS_NO_MODE: return 3;
    default: return 9;
  }
}

}  // namespace

// *out is reset first, so a rejected text leaves the default request behind. "1280x800@75" fills n
// with 1280, 800 and 75; "1280x800" leaves the refresh at 0, meaning any.
bool kms_parse_mode_request(const char *text, kms_mode_request_t *out) {
  *out = kms_mode_request_t();
  if (!text || !*text) return true;
  if (strcmp(text, "preferred") == 0) {
    out->kind = kms_mode_request_t::PREFERRED;
    return true;
  }
  // WxH or WxH@Hz: digits only, each number 1 to 99999.
  uint32_t n[3] = {0, 0, 0};
  int field = 0, digits = 0;
  for (const char *p = text;; p++) {
    if (*p >= '0' && *p <= '9') {
      // Five digits at most, leading zeros included, keeps each number far below the uint32_t
      // limit.
      if (++digits > 5) return false;
      n[field] = n[field] * 10 + (uint32_t)(*p - '0');
      continue;
    }
    // Any character that isn't a digit ends a number, so an empty or zero one is refused here:
    // "x800", "1280x" and "1280x0" all fail.
    if (digits == 0 || n[field] == 0) return false;
    if (*p == '\0' && field >= 1) break;
    // Only 'x' after the first number and '@' after the second move on, so field never passes 2
    // and n is not overrun. A lone "1280" also fails here, as its terminating null is neither.
    if (!((*p == 'x' && field == 0) || (*p == '@' && field == 1))) return false;
    field++;
    digits = 0;
  }
  out->kind = kms_mode_request_t::SIZE;
  out->width = n[0];
  out->height = n[1];
  out->refresh = n[2];
  return true;
}

std::string kms_mode_name(const kms_mode_t &m) {
  return std::to_string(m.width) + "x" + std::to_string(m.height) + (m.interlaced ? "i" : "") +
         "@" + std::to_string(m.refresh);
}

namespace {

// Returns 0 for an empty list too, which is no valid index then; kms_pick_mode turns empty lists
// away before calling it.
int preferred_index(const std::vector<kms_mode_t> &modes) {
  for (size_t i = 0; i < modes.size(); i++)
    if (modes[i].preferred) return (int)i;
  return 0;
}

uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// The largest progressive mode up to 1920x1080, at the preferred mode's
// refresh where one is, else the nearest refresh; the first of equals (the
// kernel's order). -1 when none fits.
int largest_up_to_1080p(const std::vector<kms_mode_t> &modes, uint32_t refresh) {
  int best = -1;
  for (size_t i = 0; i < modes.size(); i++) {
    const kms_mode_t &m = modes[i];
    if (m.interlaced || m.width > 1920 || m.height > 1080) continue;
    if (best < 0) {
      best = (int)i;
      continue;
    }
    const kms_mode_t &b = modes[(size_t)best];
    bool m_at = m.refresh == refresh, b_at = b.refresh == refresh;
    uint64_t m_area = (uint64_t)m.width * m.height, b_area = (uint64_t)b.width * b.height;
    // Matching the refresh outranks size. With a preferred refresh of 60, 1280x720@60 beats
    // 1920x1080@50; area counts only when both modes match or both miss, and the distance in
    // refresh only when the areas are equal too.
    if (m_at != b_at) {
      if (m_at) best = (int)i;
    } else if (m_area != b_area) {
      if (m_area > b_area) best = (int)i;
    } else if (distance(m.refresh, refresh) < distance(b.refresh, refresh)) {
      best = (int)i;
    }
  }
  return best;
}

// Needs a non-empty list and always returns a valid index. Both sides are checked, so a preferred
// 1920x1200 is over the limit by its height and starts the search. *note is written only when
// another mode replaces the preferred one.
int default_mode(const std::vector<kms_mode_t> &modes, const std::string &screen,
                 std::string *note) {
  int p = preferred_index(modes);
  const kms_mode_t &pm = modes[(size_t)p];
  if (pm.width <= 1920 && pm.height <= 1080) return p;
  int m = largest_up_to_1080p(modes, pm.refresh);
  if (m < 0) return p;
  if (note)
    *note = screen + " prefers " + kms_mode_name(pm) + "; showing " +
            kms_mode_name(modes[(size_t)m]) + " (KVO_MODE=preferred for the screen's own)";
  return m;
}

// The mode of the requested size: progressive before interlaced, then the
// requested refresh (exactly), else the preferred one's, else the fastest.
int sized_mode(const std::vector<kms_mode_t> &modes, const kms_mode_request_t &r,
               uint32_t preferred_refresh) {
  int best = -1;
  for (size_t i = 0; i < modes.size(); i++) {
    const kms_mode_t &m = modes[i];
    if (m.width != r.width || m.height != r.height) continue;
    if (r.refresh && m.refresh != r.refresh) continue;
    if (best < 0) {
      best = (int)i;
      continue;
    }
    const kms_mode_t &b = modes[(size_t)best];
    if (m.interlaced != b.interlaced) {
      if (!m.interlaced) best = (int)i;
    } else if ((m.refresh == preferred_refresh) != (b.refresh == preferred_refresh)) {
      if (m.refresh == preferred_refresh) best = (int)i;
    } else if (m.refresh > b.refresh && b.refresh != preferred_refresh) {
      best = (int)i;
    }
  }
  return best;
}

}  // namespace

int kms_pick_mode(const std::vector<kms_mode_t> &modes, const kms_mode_request_t &request,
                  const std::string &screen, std::string *note) {
  // Cleared up front so that a caller reusing a string doesn't see the note of an earlier
  // connector.
  if (note) note->clear();
  if (modes.empty()) return -1;
  switch (request.kind) {
    case kms_mode_request_t::PREFERRED:
      return preferred_index(modes);
    case kms_mode_request_t::SIZE: {
      int m = sized_mode(modes, request, modes[(size_t)preferred_index(modes)].refresh);
      if (m >= 0) return m;
      std::string asked = std::to_string(request.width) + "x" + std::to_string(request.height) +
                          (request.refresh ? "@" + std::to_string(request.refresh) : "");
      // Passes no note, so that the line about the missing KVO_MODE mode is the one reported, not
      // the one about the preferred mode.
      int d = default_mode(modes, screen, nullptr);
      if (note)
        *note = "KVO_MODE " + asked + " is not a mode of " + screen + "; showing " +
                kms_mode_name(modes[(size_t)d]);
      return d;
    }
    case kms_mode_request_t::DEFAULT:
      break;
  }
  return default_mode(modes, screen, note);
}

int kms_pick_crtc(const kms_device_t &device, size_t connector) {
  const kms_connector_t &c = device.connectors[connector];
  // possible_crtcs has 32 bits, so later CRTCs can't be expressed in it, and shifting by 32 or
  // more would be undefined.
  size_t n = std::min<size_t>(device.crtcs.size(), 32);
  if (c.current_crtc != 0)
    for (size_t i = 0; i < n; i++)
      if (device.crtcs[i] == c.current_crtc) return (int)i;
  int first_possible = -1;
  // With a mask of binary 110 and another connector driving crtcs[1], index 0 is not allowed,
  // index 1 is remembered as the fallback and index 2 is returned. If index 2 were taken as well,
  // index 1 would be the answer.
  for (size_t i = 0; i < n; i++) {
    if (!(c.possible_crtcs & (1u << i))) continue;
    if (first_possible < 0) first_possible = (int)i;
    bool taken = false;
    for (size_t k = 0; k < device.connectors.size(); k++)
      if (k != connector && device.connectors[k].current_crtc == device.crtcs[i]) taken = true;
    if (!taken) return (int)i;
  }
  return first_possible;
}

// Makes three passes: find out whether any screen is surely connected, try the connectors of that
// link state in order, and, if there was no candidate, explain it from the open errors. The first
// usable candidate returns at once. The indexes in the result mean something only when failure is
// KMS_OK.
kms_choice_t kms_choose(const std::vector<kms_device_t> &devices,
                        const kms_mode_request_t &request) {
  kms_choice_t out{};
  out.crtc_index = -1;

  bool any_connected = false;
  for (const kms_device_t &d : devices)
    if (d.open_errno == 0 && d.has_kms)
      for (const kms_connector_t &c : d.connectors)
        if (c.link == KMS_CONNECTED) any_connected = true;
  // One connected screen on any readable device rules out all unknown connectors, even if that
  // screen then turns out to be unusable.
  kms_link_t wanted = any_connected ? KMS_CONNECTED : KMS_UNKNOWN;

  kms_failure_t worst = KMS_OK;
  std::string worst_message;
  for (size_t di = 0; di < devices.size(); di++) {
    const kms_device_t &d = devices[di];
    if (d.open_errno != 0 || !d.has_kms) continue;
    for (size_t ci = 0; ci < d.connectors.size(); ci++) {
      const kms_connector_t &c = d.connectors[ci];
      if (c.link != wanted) continue;
      kms_failure_t f = KMS_OK;
      std::string m, note;
      int mode = kms_pick_mode(c.modes, request, where(d, c), &note);
      int crtc = kms_pick_crtc(d, ci);
      // Master is tested before mode and CRTC, so a held device is reported as busy even if its
      // connector also lacks a mode.
      if (!d.master) {
        f = KMS_BUSY;
        m = "the display on " + d.path +
            " is held by another program (another DRM master, such as a running desktop);"
            " stop it, or start the program from the desktop";
      } else if (mode < 0) {
        f = KMS_NO_MODE;
        m = "the screen on " + where(d, c) + " offers no display mode";
      } else if (crtc < 0) {
        f = KMS_NO_CRTC;
        m = "no CRTC can drive " + where(d, c);
      }
      if (f == KMS_OK) {
        out.failure = KMS_OK;
        out.device = di;
        out.connector = ci;
        out.mode = (size_t)mode;
        out.crtc_index = crtc;
        out.crtc_id = d.crtcs[(size_t)crtc];
        out.note = note;
        return out;
      }
      // The strict comparison keeps the first message among failures of equal rank.
      if (worst == KMS_OK || rank(f) < rank(worst)) {
        worst = f;
        worst_message = m;
      }
    }
  }
  // A screen that was found but can't be used is reported ahead of any device that failed to open.
  if (worst != KMS_OK) {
    out.failure = worst;
    out.message = worst_message;
    return out;
  }

  // Looks through all devices for a permission error before the next loop considers other open
  // errors, so the advice about the video group wins whatever the card order.
  for (const kms_device_t &d : devices)
    if (d.open_errno == EACCES || d.open_errno == EPERM) {
      out.failure = KMS_NO_PERMISSION;
      out.message = "not allowed to open " + d.path + " (" + kvo_error_text(d.open_errno) +
                    "); add the user to the video group (sudo usermod -aG video $USER)"
                    " and log in again";
      return out;
    }
  for (const kms_device_t &d : devices)
    if (d.open_errno != 0) {
      out.failure = KMS_OPEN_FAILED;
      out.message = "cannot open " + d.path + ": " + kvo_error_text(d.open_errno);
      return out;
    }
  out.failure = devices.empty() ? KMS_NO_DEVICE : KMS_NO_DISPLAY;
  out.message = devices.empty() ? "no display connected (no DRM device in /dev/dri)"
                                : "no display connected (no screen on " + list_paths(devices) + ")";
  return out;
}

std::vector<int> kms_card_numbers(const std::vector<std::string> &names) {
  std::vector<int> out;
  for (const std::string &n : names) {
    // A length of 5 to 8 means "card" and one to four digits, so atoi can't overflow.
    if (n.size() < 5 || n.size() > 8 || n.compare(0, 4, "card") != 0) continue;
    bool digits = true;
    for (size_t i = 4; i < n.size(); i++)
      if (n[i] < '0' || n[i] > '9') digits = false;
    if (digits) out.push_back(atoi(n.c_str() + 4));
  }
  // Sorting the numbers puts card2 before card10, which sorting the names would not, and it places
  // equal numbers side by side as std::unique requires.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string kms_connector_name(uint32_t type, uint32_t type_id) {
  const size_t n = sizeof connector_types / sizeof connector_types[0];
  // Type 11 with index 1 gives "HDMI-A-1". A type beyond the table keeps its number instead, so 25
  // with index 1 gives "Unknown25-1".
  std::string name = type < n ? connector_types[type] : "Unknown" + std::to_string(type);
  return name + "-" + std::to_string(type_id);
}

kms_placement_t kms_place(uint32_t mode_width, uint32_t mode_height, int x, int y, int width,
                          int height) {
  kms_placement_t p{false, false, x, y, width, height};
  int64_t mw = mode_width, mh = mode_height;
  // The sums are made in 64 bits, since x + width could overflow an int. On a 1920 wide mode, x
  // 100 with width 1820 just fits and x 101 does not.
  p.fits = width > 0 && height > 0 && x >= 0 && y >= 0 && (int64_t)x + width <= mw &&
           (int64_t)y + height <= mh;
  p.full_screen = p.fits && x == 0 && y == 0 && width == mw && height == mh;
  return p;
}

// DRM fourcc codes (drm_fourcc.h), spelled out so that this file needs no
// kernel header.
#define KMS_FOURCC(a, b, c, d) \
  ((uint32_t)(a) | ((uint32_t)(b) << 8) | ((uint32_t)(c) << 16) | ((uint32_t)(d) << 24))

// Both alpha and opaque visuals of one channel order map to the opaque format; the order itself
// must be kept or red and blue would swap.
uint32_t kms_scanout_format(uint32_t visual) {
  const uint32_t argb = KMS_FOURCC('A', 'R', '2', '4'), xrgb = KMS_FOURCC('X', 'R', '2', '4');
  const uint32_t abgr = KMS_FOURCC('A', 'B', '2', '4'), xbgr = KMS_FOURCC('X', 'B', '2', '4');
  if (visual == argb || visual == xrgb) return xrgb;
  if (visual == abgr || visual == xbgr) return xbgr;
  return 0;
}

int kms_pick_plane(const std::vector<kms_plane_t> &planes, int crtc_index, uint32_t crtc_id,
                   uint32_t format) {
  // Guards the shift below, which is defined only for 0 to 31, and turns away the -1 that
  // kms_pick_crtc gives for no CRTC.
  if (crtc_index < 0 || crtc_index >= 32) return -1;
  for (size_t i = 0; i < planes.size(); i++) {
    const kms_plane_t &p = planes[i];
    if (!(p.possible_crtcs & (1u << crtc_index))) continue;
    // A plane already on this CRTC is as good as a free one; one on another CRTC is left to it.
    if (p.crtc_id != 0 && p.crtc_id != crtc_id) continue;
    if (std::find(p.formats.begin(), p.formats.end(), format) == p.formats.end()) continue;
    return (int)i;
  }
  return -1;
}

// Walks the bytes sequence by sequence. 1b 5b 41 (arrow up) is skipped whole and gives false; 1b
// 1b gives true, because the second ESC stands last. The verdict rests on this one buffer, so an
// ESC at its end counts as the key itself.
bool kms_escape_pressed(const unsigned char *bytes, size_t count) {
  size_t i = 0;
  while (i < count) {
    if (bytes[i] != 0x1b) {
      i++;
      continue;
    }
    if (i + 1 == count) return true;  // ESC alone at the end: the Escape key
    unsigned char next = bytes[i + 1];
    if (next == 0x1b) {  // the first of two: the second decides
      i++;
      continue;
    }
    // Steps over ESC and the byte after it, which alone disposes of an Alt combination; the
    // branches below skip what longer sequences add.
    i += 2;
    if (next == '[') {  // control sequence: parameters, then one final byte
      while (i < count && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) i++;
      i++;
    } else if (next == 'O') {  // F1 to F4 and keypad: one more byte
      i++;
    }
    // any other byte after ESC is Alt with that key
  }
  return false;
}

std::string kms_msg_window_does_not_fit(const kms_placement_t &p, uint32_t mode_width,
                                        uint32_t mode_height) {
  // snprintf cuts a text that is too long to the buffer and still ends it with a null, here and in
  // the messages below.
  char s[200];
  snprintf(s, sizeof s,
           "the window (%dx%d at %d,%d) does not fit the %ux%u screen;"
           " ask for a smaller KVO_WINDOWSIZE or KVO_OVERSCAN",
           p.width, p.height, p.x, p.y, mode_width, mode_height);
  return s;
}

std::string kms_msg_no_plane(const std::string &connector, int width, int height,
                             uint32_t mode_width, uint32_t mode_height) {
  char s[240];
  snprintf(s, sizeof s,
           "%s has no overlay plane to show a %dx%d window on the %ux%u screen;"
           " unset KVO_WINDOWSIZE and KVO_OVERSCAN to run full screen",
           connector.c_str(), width, height, mode_width, mode_height);
  return s;
}

std::string kms_msg_format(uint32_t visual) {
  char s[160];
  char code[5];
  // A fourcc holds its first character in the lowest byte, so 0x34325258 reads "XR24". Unprintable
  // bytes become '?' to keep control characters out of the message; the hex value beside it stays
  // exact.
  for (int i = 0; i < 4; i++) {
    char ch = (char)((visual >> (8 * i)) & 0xff);
    code[i] = (ch >= 0x20 && ch < 0x7f) ? ch : '?';
  }
  code[4] = '\0';
  snprintf(s, sizeof s, "the EGL configuration's pixel format %s (0x%08x) cannot be shown on the screen",
           code, visual);
  return s;
}

std::string kms_msg_system_call(const char *what, const std::string &where, int err) {
  return std::string(what) + " failed on " + where + ": " + kvo_error_text(err);
}

// text must not be null. A text refused by kms_parse_mode_request never is, since null counts as
// unset there and is accepted.
std::string kms_msg_bad_mode_request(const char *text) {
  return std::string("KVO_MODE \"") + text + "\" is not WxH, WxH@Hz or preferred";
}

// Dividing by 1000.0 keeps the fraction, so 1500 ms reads "1.5 s".
std::string kms_msg_screen_gone(const std::string &where, int waited_ms) {
  char s[240];
  snprintf(s, sizeof s,
           "the display %s has not shown a frame for %.1f s (switched off or unplugged?);"
           " waiting for it",
           where.c_str(), waited_ms / 1000.0);
  return s;
}

std::string kms_msg_screen_back(const std::string &where, uint64_t gone_ms) {
  char s[200];
  snprintf(s, sizeof s, "the display %s is back after %.1f s", where.c_str(), gone_ms / 1000.0);
  return s;
}
