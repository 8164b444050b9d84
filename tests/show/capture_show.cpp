// The whole show, captured once: headless at 320x180, 10 frames per second,
// PNG frames (no ffmpeg on PATH), into the folder the show tests read.
#include <gtest/gtest.h>

#include <stdio.h>

#include "support.h"

using namespace show;

TEST(WholeShow, IsCapturedToTheEndOfTheSong) {
  const std::string dir = SHOW_CAPTURE_DIR;
  RemoveTree(dir);
  ASSERT_FALSE(Exists(dir));

  RunResult r = RunDemo(CaptureEnv(dir, 0, false), 900);
  printf("whole show captured in %.1f s\n", r.seconds);
  ASSERT_FALSE(r.timed_out) << r.err;
  ASSERT_EQ(r.signal, 0) << r.err;
  ASSERT_EQ(r.status, 0) << r.err;

  // Progress updates in place; the last line names what was written.
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.back(), '\n');
  std::vector<std::string> lines = Lines(r.err);
  ASSERT_FALSE(lines.empty());
  std::string last = lines.back();
  last = last.substr(last.rfind('\r') == std::string::npos ? 0 : last.rfind('\r') + 1);

  std::vector<std::string> frames = ListDir(dir, "frame-");
  ASSERT_FALSE(frames.empty());
  const long n = (long)frames.size();
  char expected[1024];
  snprintf(expected, sizeof expected,
           "capture: %ld frames (%.2f s at 10 fps) written: %s/frame-000001.png .. frame-%06ld.png, "
           "%s/music.wav, %s/timeline.tsv",
           n, n / 10.0, dir.c_str(), n, dir.c_str(), dir.c_str());
  EXPECT_EQ(last, expected);
}
