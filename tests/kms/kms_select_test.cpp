// The kms layer's decisions over fake device descriptions: which device,
// connector, mode and CRTC; where the window goes; which plane and pixel
// format; what counts as Escape; and the one-line messages.
#include <errno.h>
#include <limits.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kms_select.h"

namespace {

// The values are width, height, refresh and preferred; an optional fifth one marks an interlaced
// mode, as in tv4k below. Of these two, k1080 is the mode that the screen prefers.
const kms_mode_t k1080{1920, 1080, 60, true};
const kms_mode_t k720{1280, 720, 60, false};

// The name follows from the id, so 31 becomes HDMI-A-1 and 33 becomes HDMI-A-3, and the messages
// expected below rely on that. The mask in possible counts positions in the device's CRTC list,
// not CRTC ids: the default 0x3 allows both CRTCs of card(). A current_crtc of 0 means that no
// CRTC drives the connector yet.
kms_connector_t hdmi(uint32_t id, kms_link_t link, std::vector<kms_mode_t> modes = {k720, k1080},
                     uint32_t current_crtc = 0, uint32_t possible = 0x3) {
  return {id, "HDMI-A-" + std::to_string(id - 30), link, modes, current_crtc, possible};
}

// A device with mode setting, CRTCs 100 and 101.
kms_device_t card(int n, std::vector<kms_connector_t> connectors, bool master = true) {
  // The 0 is the open error, so this device opened; the next two values say that it has mode
  // setting and whether this process became DRM master. Passing false for master makes the device
  // that leads to KMS_BUSY.
  return {"/dev/dri/card" + std::to_string(n), 0, true, master, {100, 101}, connectors};
}
// A render-only device: opens, has no mode-setting resources (the Pi 5's card0).
kms_device_t render_only(int n) { return {"/dev/dri/card" + std::to_string(n), 0, false, false, {}, {}}; }
// err is the errno of the failed open. EACCES and EPERM lead to KMS_NO_PERMISSION, while ENXIO
// leads to KMS_OPEN_FAILED with the system's text for it in the message.
kms_device_t unopenable(int n, int err) {
  return {"/dev/dri/card" + std::to_string(n), err, false, false, {}, {}};
}

// device and connector are indexes into the row's own lists, not ids or card numbers. They and
// crtc_id are compared only for KMS_OK, and message only for a failure, so the zeros and empty
// strings in the other rows are fillers.
struct choose_case {
  const char *name;
  std::vector<kms_device_t> devices;
  kms_failure_t failure;
  size_t device, connector;  // when chosen
  uint32_t crtc_id;
  const char *message;  // a part of the message when not chosen
};

// The rows fix a ranking. A connected connector with modes wins over one in unknown state, even
// when the unknown one is on an earlier device; an unknown one is used when nothing is connected.
// When nothing can be shown, a busy device is told before a missing mode or a refused open, and a
// refused permission before other open errors, so the user hears of the cause closest to a working
// screen.
TEST(KmsChoose, OverDeviceTables) {
  // The expected CRTC is 100, the first in card()'s list, except where the connector already runs
  // on 101 and keeps it.
  const choose_case cases[] = {
      {"empty card0, connected card1", {render_only(0), card(1, {hdmi(31, KMS_CONNECTED)})},
       KMS_OK, 1, 0, 100, ""},
      {"card0 with only a disconnected connector",
       {card(0, {hdmi(31, KMS_DISCONNECTED)}), card(1, {hdmi(32, KMS_DISCONNECTED), hdmi(33, KMS_CONNECTED)})},
       KMS_OK, 1, 1, 100, ""},
      {"second connector of a device", {card(0, {hdmi(31, KMS_DISCONNECTED), hdmi(32, KMS_CONNECTED, {k1080}, 101)})},
       KMS_OK, 0, 1, 101, ""},
      {"unknown state when nothing is connected", {card(0, {hdmi(31, KMS_DISCONNECTED), hdmi(32, KMS_UNKNOWN)})},
       KMS_OK, 0, 1, 100, ""},
      {"a connected screen beats an earlier unknown one",
       {card(0, {hdmi(31, KMS_UNKNOWN)}), card(1, {hdmi(32, KMS_CONNECTED)})}, KMS_OK, 1, 0, 100, ""},
      {"an unopenable device beside a working one",
       {unopenable(0, EACCES), card(1, {hdmi(31, KMS_CONNECTED)})}, KMS_OK, 1, 0, 100, ""},
      {"a connector without modes beside one with", {card(0, {hdmi(31, KMS_CONNECTED, {}), hdmi(32, KMS_CONNECTED)})},
       KMS_OK, 0, 1, 100, ""},
      {"no device", {}, KMS_NO_DEVICE, 0, 0, 0, "no display connected (no DRM device in /dev/dri)"},
      {"nothing connected", {render_only(0), card(1, {hdmi(31, KMS_DISCONNECTED)})}, KMS_NO_DISPLAY, 0, 0, 0,
       "no display connected (no screen on /dev/dri/card0, /dev/dri/card1)"},
      {"a device without connectors", {card(0, {})}, KMS_NO_DISPLAY, 0, 0, 0, "no display connected"},
      {"permission denied", {render_only(0), unopenable(1, EACCES)}, KMS_NO_PERMISSION, 0, 0, 0,
       "not allowed to open /dev/dri/card1 (Permission denied); add the user to the video group"},
      {"permission denied beats other open errors", {unopenable(0, ENXIO), unopenable(1, EPERM)},
       KMS_NO_PERMISSION, 0, 0, 0, "/dev/dri/card1"},
      {"another open error", {unopenable(0, ENXIO)}, KMS_OPEN_FAILED, 0, 0, 0,
       "cannot open /dev/dri/card0: No such device or address"},
      {"DRM master busy", {render_only(0), card(1, {hdmi(31, KMS_CONNECTED)}, false)}, KMS_BUSY, 0, 0, 0,
       "the display on /dev/dri/card1 is held by another program (another DRM master"},
      {"busy is told before no mode",
       {card(0, {hdmi(31, KMS_CONNECTED, {})}), card(1, {hdmi(32, KMS_CONNECTED)}, false)}, KMS_BUSY, 0, 0, 0,
       "/dev/dri/card1"},
      {"busy is told before a device the user may not open",
       {unopenable(0, EACCES), card(1, {hdmi(31, KMS_CONNECTED)}, false)}, KMS_BUSY, 0, 0, 0, "another DRM master"},
      {"no mode", {card(1, {hdmi(31, KMS_CONNECTED, {})})}, KMS_NO_MODE, 0, 0, 0,
       "the screen on HDMI-A-1 (/dev/dri/card1) offers no display mode"},
      {"no CRTC", {card(0, {hdmi(31, KMS_CONNECTED, {k1080}, 0, 0)})}, KMS_NO_CRTC, 0, 0, 0,
       "no CRTC can drive HDMI-A-1 (/dev/dri/card0)"},
      {"no mode on a connected screen is told, not unknown ones",
       {card(0, {hdmi(31, KMS_CONNECTED, {}), hdmi(32, KMS_UNKNOWN)})}, KMS_NO_MODE, 0, 0, 0, "HDMI-A-1"},
  };
  for (const choose_case &c : cases) {
    SCOPED_TRACE(c.name);
    kms_choice_t r = kms_choose(c.devices);
    EXPECT_EQ(r.failure, c.failure);
    if (c.failure == KMS_OK) {
      EXPECT_EQ(r.device, c.device);
      EXPECT_EQ(r.connector, c.connector);
      EXPECT_EQ(r.crtc_id, c.crtc_id);
      // This has to stop the test, because the next check casts the index to size_t and a negative
      // one would read far outside the list.
      ASSERT_GE(r.crtc_index, 0);
      // The choice carries the CRTC both as a position and as an id, and the two must agree: CRTC
      // 100 goes with index 0, 101 with index 1. Masks such as possible_crtcs are tested by
      // position, while kms_pick_plane takes both forms.
      EXPECT_EQ(c.devices[r.device].crtcs[(size_t)r.crtc_index], r.crtc_id);
      EXPECT_EQ(r.message, "");
    } else {
      // A part is enough here, so that a row can name just what matters, such as the path of the
      // device that is blamed.
      EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
      // The run tests expect the message as a single line after the program's name, so it must
      // bring no line break of its own.
      EXPECT_EQ(r.message.find('\n'), std::string::npos);
    }
  }
}

TEST(KmsChoose, TakesThePreferredMode) {
  // The flagged mode is neither first nor largest, so index 1 can come only from the flag. It is
  // not above 1920x1080 either, so the default rule has no reason to leave it.
  kms_mode_t a{3840, 2160, 30, false}, b{1920, 1080, 60, true}, c{1280, 720, 60, false};
  kms_choice_t r = kms_choose({card(1, {hdmi(31, KMS_CONNECTED, {a, b, c})})});
  ASSERT_EQ(r.failure, KMS_OK);
  EXPECT_EQ(r.mode, 1u);
}

TEST(KmsPickMode, PreferredElseFirst) {
  kms_mode_t p{1920, 1080, 60, true}, q{1280, 720, 60, false};
  EXPECT_EQ(kms_pick_mode({q, q, p}), 2);
  // Two modes carry the flag and the earlier one is taken.
  EXPECT_EQ(kms_pick_mode({q, p, p}), 1);
  EXPECT_EQ(kms_pick_mode({q, q}), 0);
  // An empty list has no valid index, so callers must test for -1 before they use the result.
  // kms_choose turns this case into KMS_NO_MODE.
  EXPECT_EQ(kms_pick_mode({}), -1);
}

// What a 4K television lists (preferred first, as the kernel orders them).
const std::vector<kms_mode_t> tv4k = {
    {3840, 2160, 60, true}, {3840, 2160, 30, false}, {2560, 1440, 60, false},
    {1920, 1080, 60, false, true},  // 1080i
    {1920, 1080, 60, false},        {1920, 1080, 50, false}, {1280, 720, 60, false},
};

struct mode_case {
  const char *name;
  // A nullptr stands for the variable being unset.
  const char *request;  // KVO_MODE
  std::vector<kms_mode_t> modes;
  // An index into modes, or -1 when the list is empty.
  int mode;
  const char *note;  // the whole note; "" for none
};

// By default a preferred mode within 1920x1080 is kept. Above that in width or height, the pick is
// the largest progressive mode within 1920x1080 at the preferred refresh; without one at that
// refresh, size comes first and then the nearest refresh. With 24 Hz preferred, 1920x1080 is
// offered at 60 and 30 Hz, 36 and 6 away, so the 30 Hz mode at index 3 wins. If no progressive
// mode fits, the preferred one stays and no note is written.
TEST(KmsPickMode, OverConnectorModeTables) {
  // Shared by the rows where the default rule leaves the preferred mode of tv4k. Index 4 is
  // expected there because index 3 has the same size and refresh but is interlaced.
  const char *tv_note = "HDMI-A-1 (/dev/dri/card1) prefers 3840x2160@60; showing 1920x1080@60"
                        " (KVO_MODE=preferred for the screen's own)";
  // A requested size without a refresh looks for the preferred mode's refresh first: with 60 Hz
  // preferred, 1920x1080 takes the 60 Hz mode at index 2 over the 75 Hz one before it. An
  // interlaced mode is used when nothing else has the size. A request that matches no mode does
  // not fail; it falls back to the default rule, and the note then names the request instead of
  // the preferred mode.
  const mode_case cases[] = {
      {"4K TV: 1080p at its refresh, not 1080i", nullptr, tv4k, 4, tv_note},
      {"empty KVO_MODE is the default", "", tv4k, 4, tv_note},
      {"4K at 30 Hz: 1080p at 30 Hz",
       nullptr, {{3840, 2160, 30, true}, {1920, 1080, 60, false}, {1920, 1080, 30, false}}, 2,
       "HDMI-A-1 (/dev/dri/card1) prefers 3840x2160@30; showing 1920x1080@30"
       " (KVO_MODE=preferred for the screen's own)"},
      {"the preferred refresh before the size",
       nullptr, {{3840, 2160, 60, true}, {1920, 1080, 50, false}, {1280, 720, 60, false}}, 2,
       "HDMI-A-1 (/dev/dri/card1) prefers 3840x2160@60; showing 1280x720@60"
       " (KVO_MODE=preferred for the screen's own)"},
      {"no mode at the preferred refresh: the largest, nearest refresh",
       nullptr, {{3840, 2160, 24, true}, {1280, 720, 60, false}, {1920, 1080, 60, false},
                 {1920, 1080, 30, false}}, 3,
       "HDMI-A-1 (/dev/dri/card1) prefers 3840x2160@24; showing 1920x1080@30"
       " (KVO_MODE=preferred for the screen's own)"},
      {"a smaller preferred mode is kept", nullptr, {{1920, 1080, 60, false}, {1280, 1024, 60, true}}, 1, ""},
      {"1080p preferred", nullptr, {{1920, 1080, 60, true}, {1280, 720, 60, false}}, 0, ""},
      {"the touch display", nullptr, {{800, 480, 60, true}}, 0, ""},
      {"no preferred flag: the first counts as preferred",
       nullptr, {{3840, 2160, 60, false}, {1920, 1080, 60, false}}, 1,
       "HDMI-A-1 (/dev/dri/card1) prefers 3840x2160@60; showing 1920x1080@60"
       " (KVO_MODE=preferred for the screen's own)"},
      {"ultra-wide: the width counts as well",
       nullptr, {{2560, 1080, 60, true}, {1680, 1050, 60, false}, {1920, 1080, 60, false}}, 2,
       "HDMI-A-1 (/dev/dri/card1) prefers 2560x1080@60; showing 1920x1080@60"
       " (KVO_MODE=preferred for the screen's own)"},
      {"equal modes: the kernel's first",
       nullptr, {{3840, 2160, 60, true}, {1920, 1080, 60, false}, {1920, 1080, 60, false}}, 1,
       "HDMI-A-1 (/dev/dri/card1) prefers 3840x2160@60; showing 1920x1080@60"
       " (KVO_MODE=preferred for the screen's own)"},
      {"nothing up to 1080p: the preferred mode",
       nullptr, {{2560, 1600, 60, true}, {3840, 2400, 60, false}}, 0, ""},
      {"a portrait panel", nullptr, {{1080, 1920, 60, true}}, 0, ""},
      {"only 1080i up to 1080p: the preferred mode",
       nullptr, {{3840, 2160, 60, true}, {1920, 1080, 60, false, true}}, 0, ""},
      {"preferred: the screen's own", "preferred", tv4k, 0, ""},
      {"a size", "1280x720", tv4k, 6, ""},
      {"a size and refresh", "1920x1080@50", tv4k, 5, ""},
      {"a size: progressive before the 1080i listed first", "1920x1080", tv4k, 4, ""},
      {"a size at the preferred refresh before a faster one", "1920x1080",
       {{3840, 2160, 60, true}, {1920, 1080, 75, false}, {1920, 1080, 60, false}}, 2, ""},
      {"a size without the preferred refresh: the fastest", "3840x2160",
       {{1920, 1080, 60, true}, {3840, 2160, 24, false}, {3840, 2160, 30, false}}, 2, ""},
      {"only interlaced has the size", "1920x1080", {{1280, 720, 60, true}, {1920, 1080, 60, false, true}}, 1, ""},
      {"a size the screen does not have: the default and a note", "1024x768", tv4k, 4,
       "KVO_MODE 1024x768 is not a mode of HDMI-A-1 (/dev/dri/card1); showing 1920x1080@60"},
      {"a refresh the screen does not have", "1920x1080@75", tv4k, 4,
       "KVO_MODE 1920x1080@75 is not a mode of HDMI-A-1 (/dev/dri/card1); showing 1920x1080@60"},
      {"no modes", nullptr, {}, -1, ""},
      {"no modes and a size", "1280x720", {}, -1, ""},
  };
  for (const mode_case &c : cases) {
    SCOPED_TRACE(c.name);
    kms_mode_request_t r;
    // The request comes from the real parser, so a row covers the path from the variable's text to
    // the mode. The test stops on a refused text because r would not hold the row's request.
    ASSERT_TRUE(kms_parse_mode_request(c.request, &r));
    // The old text shows that the note is emptied when there is nothing to say; rows expecting an
    // empty note would fail if it were merely left alone.
    std::string note = "stale";
    EXPECT_EQ(kms_pick_mode(c.modes, r, "HDMI-A-1 (/dev/dri/card1)", &note), c.mode);
    EXPECT_EQ(note, c.note);
  }
}

// The whole text must match: a lower-case x, no spaces or signs, nothing behind the last number,
// and no number that is zero or missing. Five digits pass and six are refused, which keeps the
// values far below the limit of uint32_t.
TEST(KmsModeRequest, Forms) {
  using R = kms_mode_request_t;
  struct {
    const char *text;
    bool ok;
    R::kind_t kind;
    // A part that the text leaves out reads as 0, so hz is 0 when a size comes without a refresh.
    uint32_t w, h, hz;
  } cases[] = {
      {nullptr, true, R::DEFAULT, 0, 0, 0},
      {"", true, R::DEFAULT, 0, 0, 0},
      {"preferred", true, R::PREFERRED, 0, 0, 0},
      {"1280x720", true, R::SIZE, 1280, 720, 0},
      {"1920x1080@50", true, R::SIZE, 1920, 1080, 50},
      {"99999x99999@999", true, R::SIZE, 99999, 99999, 999},
      {"Preferred", false, R::DEFAULT, 0, 0, 0},
      {"1280", false, R::DEFAULT, 0, 0, 0},
      {"1280x", false, R::DEFAULT, 0, 0, 0},
      {"x720", false, R::DEFAULT, 0, 0, 0},
      {"1280x720@", false, R::DEFAULT, 0, 0, 0},
      {"1280X720", false, R::DEFAULT, 0, 0, 0},
      {"0x720", false, R::DEFAULT, 0, 0, 0},
      {"1280x720@0", false, R::DEFAULT, 0, 0, 0},
      {" 1280x720", false, R::DEFAULT, 0, 0, 0},
      {"1280x720 ", false, R::DEFAULT, 0, 0, 0},
      {"1280x720@60x", false, R::DEFAULT, 0, 0, 0},
      {"1280x720x60", false, R::DEFAULT, 0, 0, 0},
      {"-1280x720", false, R::DEFAULT, 0, 0, 0},
      {"123456x720", false, R::DEFAULT, 0, 0, 0},  // more digits than any screen
      {"4kp60", false, R::DEFAULT, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    R r;
    // The 7 is a marker. A successful parse has to reset the width even when the text holds no
    // size, as the rows for an unset variable and for preferred expect 0.
    r.width = 7;
    ASSERT_EQ(kms_parse_mode_request(c.text, &r), c.ok);
    // A refused text makes no promise about the contents of r, so its fields are not looked at.
    if (!c.ok) continue;
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.width, c.w);
    EXPECT_EQ(r.height, c.h);
    EXPECT_EQ(r.refresh, c.hz);
  }
}

TEST(KmsChoose, TheModeFollowsTheRequestAndSaysWhy) {
  // The usable screen sits on the second device, so the note can name card1 only if its label is
  // built from the chosen device and connector.
  std::vector<kms_device_t> devs = {render_only(0), card(1, {hdmi(31, KMS_CONNECTED, tv4k)})};
  kms_choice_t r = kms_choose(devs);
  ASSERT_EQ(r.failure, KMS_OK);
  EXPECT_EQ(r.mode, 4u);
  EXPECT_EQ(r.note, "HDMI-A-1 (/dev/dri/card1) prefers 3840x2160@60; showing 1920x1080@60"
                    " (KVO_MODE=preferred for the screen's own)");
  kms_mode_request_t pref;
  ASSERT_TRUE(kms_parse_mode_request("preferred", &pref));
  // Same devices, explicit request: the mode moves from index 4 to the screen's own at index 0,
  // and the note is empty because the screen gets what it prefers.
  r = kms_choose(devs, pref);
  EXPECT_EQ(r.mode, 0u);
  EXPECT_EQ(r.note, "");
}

// The second argument is the connector's index and the result is a position in d.crtcs, or -1. A
// CRTC that already drives the connector is kept; next comes a possible one that no other
// connector uses, then a possible one that is taken.
TEST(KmsPickCrtc, CurrentThenFreeThenAny) {
  kms_device_t d = card(0, {hdmi(31, KMS_CONNECTED, {k1080}, 0, 0x3),
                            hdmi(32, KMS_CONNECTED, {k1080}, 100, 0x3)});
  // With three CRTCs, mask bits 0x1, 0x2 and 0x4 name existing positions and 0x8 is the first bit
  // past the end.
  d.crtcs = {100, 101, 102};
  EXPECT_EQ(kms_pick_crtc(d, 1), 0) << "the CRTC its encoder drives already";
  EXPECT_EQ(kms_pick_crtc(d, 0), 1) << "100 drives the other connector";
  d.connectors[0].possible_crtcs = 0x1;
  EXPECT_EQ(kms_pick_crtc(d, 0), 0) << "only one possible, taken or not";
  d.connectors[0].possible_crtcs = 0x8;  // a bit past the device's CRTCs
  EXPECT_EQ(kms_pick_crtc(d, 0), -1);
  d.connectors[0].current_crtc = 555;  // an id the device does not list
  // Bit 0x4 is position 2, CRTC 102. The listed CRTCs do not include 555, so it cannot be kept and
  // the choice goes on to the mask.
  d.connectors[0].possible_crtcs = 0x4;
  EXPECT_EQ(kms_pick_crtc(d, 0), 2);
}

// A name counts only if it is card followed by digits to its end, so card01x and the bare card
// drop out. The double card2 is reported once. Sorting is by number, as text order would put
// card10 before card2.
TEST(KmsCardNumbers, NumericOrderOfCardNodesOnly) {
  EXPECT_EQ(kms_card_numbers({"card10", "card2", "renderD128", "by-path", ".", "card", "cardX",
                              "card1", "card01x", "card2"}),
            (std::vector<int>{1, 2, 10}));
  EXPECT_TRUE(kms_card_numbers({}).empty());
}

// The first argument is the kernel's connector type and the second the count within that type. A
// type without a known name keeps its number, so 99 and 3 give Unknown99-3 and a message can still
// tell such connectors apart.
TEST(KmsConnectorName, KernelNames) {
  EXPECT_EQ(kms_connector_name(11, 1), "HDMI-A-1");
  EXPECT_EQ(kms_connector_name(11, 2), "HDMI-A-2");
  EXPECT_EQ(kms_connector_name(16, 1), "DSI-1");
  EXPECT_EQ(kms_connector_name(5, 1), "Composite-1");
  EXPECT_EQ(kms_connector_name(20, 1), "USB-1");
  EXPECT_EQ(kms_connector_name(99, 3), "Unknown99-3");
}

// A window fits when its origin is not negative, its sides are positive and its far edges stay
// within the mode: 1 + 1919 = 1920 fits a width of 1920, 1 + 1920 = 1921 does not. Full screen
// needs the origin 0,0 and exactly the mode's size.
TEST(KmsPlace, WindowInsideTheMode) {
  struct {
    uint32_t mw, mh;
    int x, y, w, h;
    bool fits, full;
  } cases[] = {
      {1920, 1080, 0, 0, 1920, 1080, true, true},
      {1920, 1080, 96, 32, 1728, 1016, true, false},  // overscan 50 and 30
      {1920, 1080, 320, 180, 1280, 720, true, false},  // KVO_WINDOWSIZE=1280x720
      {1920, 1080, 0, 27, 1920, 1026, true, false},
      {1920, 1080, 1, 0, 1919, 1080, true, false},     // touching the right edge
      {1920, 1080, 0, 0, 2000, 1200, false, false},    // larger than the screen
      {1920, 1080, 1, 0, 1920, 1080, false, false},    // one pixel past the edge
      {1920, 1080, 0, 0, 0, 600, false, false},
      {1920, 1080, 0, 0, 800, -1, false, false},
      {1920, 1080, -1, 0, 800, 600, false, false},
      {1920, 1080, 10, 10, INT_MAX, INT_MAX, false, false},  // no overflow in x + w
      {0, 0, 0, 0, 1, 1, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.x) +
                 "," + std::to_string(c.y));
    kms_placement_t p = kms_place(c.mw, c.mh, c.x, c.y, c.w, c.h);
    EXPECT_EQ(p.fits, c.fits);
    EXPECT_EQ(p.full_screen, c.full);
    // Position and size come back as given even when the window does not fit, because
    // kms_msg_window_does_not_fit prints them from the placement.
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.width, c.w);
  }
}

// The first character goes into the lowest byte, as DRM format codes are built: RG16 is the bytes
// 0x52, 0x47, 0x31, 0x36 and so 0x36314752, the number in the message test below. The array of
// five holds the four characters and the terminator, which is not used.
constexpr uint32_t fourcc(const char s[5]) {
  return (uint32_t)s[0] | (uint32_t)s[1] << 8 | (uint32_t)s[2] << 16 | (uint32_t)s[3] << 24;
}

// AR24 and XR24 have the same layout and differ only in whether the fourth byte counts as alpha,
// so the same buffer can be shown under the opaque name. A result of 0 means that the format has
// no such twin here, and it covers 16-bit, 10-bit and zero input.
TEST(KmsScanoutFormat, OpaqueTwinOf8BitVisuals) {
  EXPECT_EQ(kms_scanout_format(fourcc("AR24")), fourcc("XR24"));
  EXPECT_EQ(kms_scanout_format(fourcc("XR24")), fourcc("XR24"));
  EXPECT_EQ(kms_scanout_format(fourcc("AB24")), fourcc("XB24"));
  EXPECT_EQ(kms_scanout_format(fourcc("XB24")), fourcc("XB24"));
  EXPECT_EQ(kms_scanout_format(fourcc("RG16")), 0u);
  EXPECT_EQ(kms_scanout_format(fourcc("AR30")), 0u);
  EXPECT_EQ(kms_scanout_format(0), 0u);
}

TEST(KmsPickPlane, FirstFreePlaneForTheCrtcAndFormat) {
  const uint32_t xr = fourcc("XR24"), rg = fourcc("RG16");
  // Each plane has its id, a mask of CRTC positions, the id of the CRTC it is on now (0 for none)
  // and its formats.
  std::vector<kms_plane_t> planes = {
      {40, 0x2, 0, {xr}},        // another CRTC only
      {41, 0x1, 0, {rg}},        // wrong format
      {42, 0x1, 101, {rg, xr}},  // on another CRTC now
      {43, 0x3, 100, {xr}},      // already on ours
      {44, 0x1, 0, {xr}},
  };
  // The result is an index into the list, not a plane id. For position 0, plane 40 lacks bit 0x1,
  // 41 lacks the format and 42 is held by CRTC 101, so 43 at index 3 is the first that fits; being
  // on CRTC 100 already does not rule it out.
  EXPECT_EQ(kms_pick_plane(planes, 0, 100, xr), 3);
  planes[3].crtc_id = 0;
  // For position 1 the mask 0x2 of plane 40 matches, and it stands ahead of plane 43, which is
  // free now as well.
  EXPECT_EQ(kms_pick_plane(planes, 1, 101, xr), 0);
  EXPECT_EQ(kms_pick_plane(planes, 0, 100, fourcc("XB24")), -1);
  // Positions -1 and 40 must be turned away before the mask is tested, since shifting a 32-bit
  // value by either is undefined.
  EXPECT_EQ(kms_pick_plane(planes, -1, 100, xr), -1);
  EXPECT_EQ(kms_pick_plane(planes, 40, 100, xr), -1);
  EXPECT_EQ(kms_pick_plane({}, 0, 100, xr), -1);
}

// In these rows the answer is true exactly when the last byte is Escape. The key sends a lone
// 0x1b, while arrows, function keys and Alt combinations put more bytes behind it, so an Escape
// byte with something after it is taken as the start of a sequence.
TEST(KmsEscape, KeyboardBytes) {
  struct {
    const char *bytes;
    bool escape;
  } cases[] = {
      {"\x1b", true},
      {"abc\x1b", true},
      {"\x1b[A", false},       // arrow up
      {"\x1b[A\x1b", true},    // arrow, then Escape
      {"\x1b[[A", false},      // F1 on the Linux console
      {"\x1b[15~", false},     // F5
      {"\x1bOP", false},       // F1 in application mode
      {"\x1bx", false},        // Alt+x
      {"\x1b[", false},        // a sequence cut off
      {"\x1b\x1b", true},      // Escape twice, or Alt+Escape
      {"\x1b\x1b[A", false},  // Alt+arrow
      {"q", false},
      {"", false},
  };
  for (const auto &c : cases) {
    std::string b = c.bytes;
    SCOPED_TRACE(b);
    EXPECT_EQ(kms_escape_pressed(reinterpret_cast<const unsigned char *>(b.data()), b.size()),
              c.escape);
  }
}

TEST(KmsMessages, OneLineEachWithWhatToDo) {
  kms_placement_t p = kms_place(1920, 1080, 0, 0, 2000, 1200);
  std::string fit = kms_msg_window_does_not_fit(p, 1920, 1080);
  EXPECT_EQ(fit, "the window (2000x1200 at 0,0) does not fit the 1920x1080 screen;"
                 " ask for a smaller KVO_WINDOWSIZE or KVO_OVERSCAN");
  std::string plane = kms_msg_no_plane("DSI-1", 700, 400, 800, 480);
  EXPECT_EQ(plane, "DSI-1 has no overlay plane to show a 700x400 window on the 800x480 screen;"
                   " unset KVO_WINDOWSIZE and KVO_OVERSCAN to run full screen");
  EXPECT_EQ(kms_msg_format(fourcc("RG16")),
            "the EGL configuration's pixel format RG16 (0x36314752) cannot be shown on the screen");
  // The bytes 4, 3, 2 and 1 are not printable, so each becomes a question mark and the hexadecimal
  // number still identifies the format.
  EXPECT_NE(kms_msg_format(0x01020304).find("???? (0x01020304)"), std::string::npos);
  EXPECT_EQ(kms_msg_system_call("drmModeSetCrtc", "HDMI-A-1 (/dev/dri/card1)", EACCES),
            "drmModeSetCrtc failed on HDMI-A-1 (/dev/dri/card1): Permission denied");
  EXPECT_EQ(kms_msg_bad_mode_request("4k"), "KVO_MODE \"4k\" is not WxH, WxH@Hz or preferred");
  // The time goes in as milliseconds and is printed in seconds with one decimal: 2004 gives 2.0,
  // and 61300 below gives 61.3.
  EXPECT_EQ(kms_msg_screen_gone("HDMI-A-1 (/dev/dri/card1)", 2004),
            "the display HDMI-A-1 (/dev/dri/card1) has not shown a frame for 2.0 s"
            " (switched off or unplugged?); waiting for it");
  EXPECT_EQ(kms_msg_screen_back("HDMI-A-1 (/dev/dri/card1)", 61300),
            "the display HDMI-A-1 (/dev/dri/card1) is back after 61.3 s");
  for (const std::string &m : {fit, plane}) EXPECT_EQ(m.find('\n'), std::string::npos);
}

}  // namespace
