// What a capture says while it runs, and what one that never made a frame
// leaves: nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "show/support.h"

namespace {

using kvo_test::Describe;

// At frame 30 of 40 (10 fps): the song position and row of that frame,
// 3.0 s of the 4.0 s asked for, a speed, and the time left.
TEST(CaptureProgressTest, SaysPositionShowTimeSpeedAndTimeLeft) {
  kvo_test::TempDir out("kvo-progress");
  kvo_test::RunResult r = show::RunDemo(show::CaptureEnv(out.path(), 40, false), 120);
  ASSERT_EQ(r.status, 0) << Describe(r);
  std::vector<show::TimelineLine> lines;
  std::string why;
  ASSERT_TRUE(show::ReadTimeline(out.path(), &lines, &why)) << why;
  ASSERT_EQ(lines.size(), 40u);
  const show::TimelineLine &f = lines[29];
  const std::string head = "capture: position " + std::to_string(f.track) + " row " +
                           std::to_string(f.row) + "  0:03.0 of 0:04.0  ";
  const size_t at = r.err.find("\r" + head);
  ASSERT_NE(at, std::string::npos) << head << "\nnot in\n" << r.err;
  const std::string line = r.err.substr(at + 1, r.err.find('\r', at + 1) - at - 1);
  EXPECT_NE(line.find("x real time  0:0"), std::string::npos) << line;
  EXPECT_NE(line.find(" left  " + f.scene), std::string::npos) << line;
}

// The window cannot be opened: one line, status 1, and the folders the
// capture made are gone with its files.
TEST(CaptureProgressTest, ACaptureThatMadeNoFrameLeavesNothing) {
  kvo_test::TempDir out("kvo-no-frame");
  const std::string dir = out.path() + "/made/by/the/capture";
  kvo_test::RunResult r = show::RunDemo(
      {{"KVO_VIDEO", "x11"}, {"DISPLAY", ":987"}, {"KVO_CAPTURE", dir}}, 60);
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.err, "kvodemo: cannot open X display \":987\"; KVO_VIDEO=headless renders offscreen\n");
  EXPECT_EQ(show::ListDir(out.path()), std::vector<std::string>{}) << "left behind";
}

}  // namespace
