// The screen's steps from frame to frame over scripted events: VT switches,
// DRM master refused, the connector unplugged and plugged in, flips and
// mode sets that fail; which step each frame takes and what is said.
#include <errno.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kms_screen.h"

namespace {

const char *const kWhere = "Virtual-1 (/dev/dri/card0)";

// Runs a script of space-separated events and returns, for each, the step
// of the frame after it: H hold, T take master, S set the mode, F flip.
// Events: R/A the VT released/acquired, M+ M- master taken/refused, S+ S-
// the mode set or not, F+ F- a flip queued or refused (EACCES when the VT
// is away, EINVAL else), D the connector disconnected, C connected with
// the mode, N connected without it, W a second passes.
std::string run(const std::string &script, std::vector<std::string> *said) {
  kms_screen_t s;
  s.where = kWhere;
  uint64_t now = 1000;
  const char letters[] = {'H', 'T', 'S', 'F'};
  std::string steps;
  size_t at = 0;
  while (at < script.size()) {
    size_t end = script.find(' ', at);
    if (end == std::string::npos) end = script.size();
    const std::string e = script.substr(at, end - at);
    at = end + 1;
    std::string line;
    const std::vector<kms_mode_t> with = {{1024, 768, 60, false}, {1280, 800, 75, true}};
    const std::vector<kms_mode_t> without = {{1024, 768, 60, true}};
    const kms_mode_t shown{1280, 800, 75, true};
    if (e == "R") kms_screen_vt_released(&s);
    else if (e == "A") kms_screen_vt_acquired(&s);
    else if (e == "M+") line = kms_screen_master(&s, true, 0, now);
    else if (e == "M-") line = kms_screen_master(&s, false, EBUSY, now);
    else if (e == "S+") line = kms_screen_set(&s, 0, now);
    else if (e == "S-") line = kms_screen_set(&s, s.vt_away ? EACCES : EINVAL, now);
    else if (e == "F+") line = kms_screen_flip(&s, 0);
    else if (e == "F-") line = kms_screen_flip(&s, s.vt_away ? EACCES : EINVAL);
    else if (e == "D") line = kms_screen_link(&s, KMS_DISCONNECTED, -1, "1280x800@75");
    else if (e == "C") line = kms_screen_link(&s, KMS_CONNECTED, kms_same_mode(with, shown), "1280x800@75");
    else if (e == "N") line = kms_screen_link(&s, KMS_CONNECTED, kms_same_mode(without, shown), "1280x800@75");
    else if (e == "W") now += 1000;
    else ADD_FAILURE() << "unknown event " << e;
    if (!line.empty()) said->push_back(line);
    steps += letters[kms_screen_step(s, now)];
  }
  return steps;
}

struct script_case {
  const char *name, *script, *steps;
  std::vector<std::string> said;  // a part of each line said, in order
};

TEST(KmsScreen, StepsOverScriptedEvents) {
  const script_case cases[] = {
      {"the show's frames: set once, then flips", "S+ F+ F+", "FFF", {}},
      {"a VT switch away and back: no line, the mode set again", "S+ F+ R F- A M+ S+ F+", "FFHHTSFF", {}},
      {"a flip refused as the VT goes is not a failure", "S+ R F- S- A", "FHHHT", {}},
      {"master refused on the way back: said once, tried every second",
       "S+ R A M- M- W M- W M+ S+", "FHTHHTHTSF", {"cannot take the display " + std::string(kWhere) + " back (Device or resource busy"}},
      {"unplugged and plugged in again", "S+ F+ D F+ C S+ F+", "FFHHSFF",
       {"the display Virtual-1 (/dev/dri/card0) was disconnected", "the display Virtual-1 (/dev/dri/card0) is back; showing 1280x800@75 again"}},
      {"another event of the same state says nothing", "S+ D D N N D", "FHHHHH",
       {"was disconnected", "came back without the 1280x800@75 mode", "was disconnected"}},
      {"back without the mode, then with it", "S+ D N C S+", "FHHSF", {"was disconnected", "came back without", "is back"}},
      {"unplugged while away, back on the VT still unplugged", "S+ R D A M+ C", "FHHHHS", {"was disconnected", "is back"}},
      {"a flip the driver refuses: the mode set again at once", "S+ F- S+ F+", "FSFF", {"a page flip on Virtual-1 (/dev/dri/card0) failed (Invalid argument); setting the mode again"}},
      {"a mode set that keeps failing: said once, tried every second", "S+ F- S- S- W S- W S+ F- ", "FSHHSHSFS",
       {"a page flip on", "a page flip on"}},
      {"the first mode set failing", "S-", "H", {"setting the mode of Virtual-1 (/dev/dri/card0) failed (Invalid argument); trying again every second"}},
  };
  for (const script_case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> said;
    EXPECT_EQ(run(c.script, &said), c.steps);
    ASSERT_EQ(said.size(), c.said.size());
    for (size_t i = 0; i < said.size(); i++)
      EXPECT_NE(said[i].find(c.said[i]), std::string::npos) << said[i];
  }
}

// The handlers count; the frame loop takes what came since its last look.
TEST(KmsScreen, SwitchCountsTakenInTheirOrder) {
  struct { const char *name; long releases, acquires; bool away, master; } cases[] = {
      {"none", 0, 0, false, true},
      {"away", 1, 0, true, false},
      {"away and back between two frames", 1, 1, false, false},
      {"away, back, away again", 2, 1, true, false},
      {"an acquire with no release before it is not taken", 0, 1, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    kms_screen_t s;
    s.mode_set = true;
    long seen_r = 0, seen_a = 0;
    kms_screen_vt_counts(&s, c.releases, c.acquires, &seen_r, &seen_a);
    EXPECT_EQ(s.vt_away, c.away);
    EXPECT_EQ(s.master, c.master);
    EXPECT_EQ(s.mode_set, c.releases == 0);
    // Asked again with nothing new: nothing changes.
    kms_screen_vt_counts(&s, c.releases, c.acquires, &seen_r, &seen_a);
    EXPECT_EQ(s.vt_away, c.away);
  }
  // Later switches after ones already taken.
  kms_screen_t s;
  long seen_r = 0, seen_a = 0;
  kms_screen_vt_counts(&s, 1, 1, &seen_r, &seen_a);
  s.master = true;
  s.mode_set = true;
  kms_screen_vt_counts(&s, 2, 1, &seen_r, &seen_a);
  EXPECT_TRUE(s.vt_away);
  kms_screen_vt_counts(&s, 2, 2, &seen_r, &seen_a);
  EXPECT_FALSE(s.vt_away);
  EXPECT_FALSE(s.master);
}

TEST(KmsScreen, FirstSetFailingIsKnownAsSuch) {
  kms_screen_t s;
  kms_screen_set(&s, EINVAL, 0);
  EXPECT_FALSE(s.ever_set);
  kms_screen_set(&s, 0, 2000);
  kms_screen_flip(&s, EINVAL);
  EXPECT_TRUE(s.ever_set);
}

TEST(KmsSameMode, TheShownSizeAtTheNearestRefresh) {
  const kms_mode_t shown{1280, 800, 75, false};
  struct { const char *name; std::vector<kms_mode_t> modes; int want; } cases[] = {
      {"same list", {{1920, 1080, 60, true}, {1280, 800, 75, false}}, 1},
      {"another refresh only", {{1280, 800, 60, false}}, 0},
      {"the nearest refresh", {{1280, 800, 50, false}, {1280, 800, 70, false}, {1280, 800, 60, false}}, 1},
      {"the exact refresh after a nearer-listed other", {{1280, 800, 60, false}, {1280, 800, 75, false}}, 1},
      {"interlaced of that size is not it", {{1280, 800, 75, false, true}, {1024, 768, 75, false}}, -1},
      {"the size gone", {{1920, 1080, 60, true}}, -1},
      {"no modes", {}, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kms_same_mode(c.modes, shown), c.want);
  }
}

}  // namespace
