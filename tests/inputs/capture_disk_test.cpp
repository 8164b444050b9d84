// A capture whose files cannot be written (a full disk): one line naming
// the file and the error, status 1, and never a "written" line. Each file
// of the capture is put on /dev/full in turn (a link the capture writes
// through); then the whole capture on a small tmpfs, where that can be
// mounted.
#include <errno.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_folder.h"

namespace {

bool HaveFfmpeg() { return !kvo_test::FindOnPath("ffmpeg").empty(); }

// The line the capture ends with, after the progress line.
std::string LastLine(const std::string &err) {
  std::string text = err;
  for (char &c : text)
    if (c == '\r') c = '\n';
  const std::vector<std::string> lines = kvo_test::Lines(text);
  return lines.empty() ? "" : lines.back();
}

struct FullCase {
  const char *name;
  const char *file;  // the capture's file that lands on /dev/full
  bool ffmpeg;
  const char *said;  // after "kvodemo: capture: ", with DIR for the folder
};

const FullCase kCases[] = {
    {"Timeline", "timeline.tsv", false, "cannot write DIR/timeline.tsv: No space left on device"},
    {"Music", "music.wav", false, "cannot write DIR/music.wav: No space left on device"},
    {"Frame", "frame-000003.png", false, "cannot write DIR/frame-000003.png: No space left on device"},
    {"Video", ".video-only.mp4", true, "ffmpeg stopped taking frames at frame "},
    {"Film", "demo.mp4", true, "ffmpeg could not write DIR/demo.mp4 (status "},
};

std::string Replace(std::string text, const std::string &dir) {
  const size_t at = text.find("DIR");
  if (at != std::string::npos) text.replace(at, 3, dir);
  return text;
}

class FullFile : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullFile, EndsTheCaptureWithOneLineAndStatusOne) {
  if (GetParam().ffmpeg && !HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not on PATH";
  inputs::RunFolder run;
  const std::string cap = run / "cap";
  ASSERT_EQ(mkdir(cap.c_str(), 0777), 0);
  ASSERT_EQ(symlink("/dev/full", (cap + "/" + GetParam().file).c_str()), 0);
  kvo_test::RunResult r =
      run.Run({{"KVO_CAPTURE", cap}, {"KVO_FPS", "10"}, {"KVO_FRAMES", "20"}}, 120, GetParam().ffmpeg);
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  EXPECT_EQ(LastLine(r.err).rfind("kvodemo: capture: " + Replace(GetParam().said, cap), 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("written:"), std::string::npos) << r.err;
  // No half film is left to be taken for a whole one.
  if (std::string(GetParam().file) != "demo.mp4") {
    EXPECT_FALSE(kvo_test::Exists(cap + "/demo.mp4"));
  }
  EXPECT_FALSE(kvo_test::Exists(cap + "/.video-only.mp4") && std::string(GetParam().file) != ".video-only.mp4");
}

INSTANTIATE_TEST_SUITE_P(Capture, FullFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FullCase> &i) { return i.param.name; });

// A 2 MB tmpfs, unmounted when the test ends; skipped where mounting is not allowed.
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (mount("tmpfs", mountpoint_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(mountpoint_.path().c_str(), MNT_DETACH);
  }
  kvo_test::TempDir mountpoint_{"kvo-small-disk"};
  bool mounted_ = false;
};

TEST_F(SmallDisk, APngCaptureThatFillsItFails) {
  inputs::RunFolder run;
  const std::string cap = mountpoint_.path() + "/png";
  kvo_test::RunResult r = run.Run({{"KVO_CAPTURE", cap}, {"KVO_FPS", "10"}, {"KVO_FRAMES", "400"}}, 120);
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  const std::string last = LastLine(r.err);
  EXPECT_EQ(last.rfind("kvodemo: capture: cannot write " + cap + "/", 0), 0u) << last;
  EXPECT_NE(last.find(": No space left on device"), std::string::npos) << last;
  EXPECT_EQ(r.err.find("written:"), std::string::npos) << r.err;
}

TEST_F(SmallDisk, AnMp4CaptureThatFillsItFails) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not on PATH";
  inputs::RunFolder run;
  const std::string cap = mountpoint_.path() + "/mp4";
  kvo_test::RunResult r =
      run.Run({{"KVO_CAPTURE", cap}, {"KVO_FPS", "10"}, {"KVO_FRAMES", "400"}}, 120, true);
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  EXPECT_EQ(LastLine(r.err).rfind("kvodemo: capture: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("written:"), std::string::npos) << r.err;
  EXPECT_FALSE(kvo_test::Exists(cap + "/demo.mp4"));
}

}  // namespace
