// A capture whose files cannot be written (a full disk): one line naming
// the file and the error and saying that the folder is left as it was,
// status 1, never a "written" line, and the set the folder held before
// untouched. Each file of the capture is put on /dev/full in turn (opened
// there in its place by a preloaded library, wherever the capture makes
// it); then the whole capture on a small tmpfs, where that can be mounted.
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
  // The line after "kvodemo: capture: ", with HIDDEN for the hidden folder
  // the capture writes into (DIR/.capture-XXXXXX) and "..." for any text.
  const char *said;
};

const FullCase kCases[] = {
    {"Timeline", "timeline.tsv", false, "cannot write HIDDEN/timeline.tsv: No space left on device"},
    {"Music", "music.wav", false, "cannot write HIDDEN/music.wav: No space left on device"},
    {"Frame", "frame-000003.png", false, "cannot write HIDDEN/frame-000003.png: No space left on device"},
    {"Video", ".video-only.mp4", true, "ffmpeg stopped taking frames at frame ... (status 1)"},
    {"Film", "demo.mp4", true, "ffmpeg could not write HIDDEN/demo.mp4 (status ...)"},
};

// Whether text matches the pattern, where "..." stands for any text and
// HIDDEN for DIR/.capture- and six characters.
bool Matches(const std::string &text, const std::string &pattern, const std::string &dir) {
  if (pattern.empty()) return text.empty();
  if (pattern.compare(0, 3, "...") == 0) {
    for (size_t i = 0; i <= text.size(); i++)
      if (Matches(text.substr(i), pattern.substr(3), dir)) return true;
    return false;
  }
  if (pattern.compare(0, 6, "HIDDEN") == 0) {
    const std::string head = dir + "/.capture-";
    return text.compare(0, head.size(), head) == 0 && text.size() >= head.size() + 6 &&
           Matches(text.substr(head.size() + 6), pattern.substr(6), dir);
  }
  return !text.empty() && text[0] == pattern[0] && Matches(text.substr(1), pattern.substr(1), dir);
}

// An earlier set in the folder, of made-up bytes, and a file of the user's.
const std::vector<std::pair<std::string, std::string>> kEarlier = {
    {"demo.mp4", "the earlier film\n"},
    {"frame-000001.png", "an earlier frame\n"},
    {"music.wav", "the earlier music\n"},
    {"notes.txt", "the user's\n"},
    {"timeline.tsv", "the earlier timeline\n"},
};

void ExpectTheEarlierSet(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &f : kEarlier) names.push_back(f.first);
  EXPECT_EQ(kvo_test::ListDir(dir), names) << "no more, no less, and no hidden folder";
  for (const auto &f : kEarlier) {
    std::string bytes;
    EXPECT_TRUE(kvo_test::ReadFile(dir + "/" + f.first, &bytes) && bytes == f.second) << f.first;
  }
}

// The settings that put `file` on a full disk (the sanitizers let the
// library come first).
kvo_test::EnvList OnAFullDisk(const std::string &file) {
  kvo_test::EnvList env = {{"LD_PRELOAD", FULL_DISK_SHIM}, {"FULL_DISK_FILE", file}};
  const char *asan = getenv("ASAN_OPTIONS");
  env.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"});
  return env;
}

class FullFile : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullFile, EndsTheCaptureWithOneLineAndStatusOne) {
  if (GetParam().ffmpeg && !HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not on PATH";
#ifdef KVO_TEST_EMULATED
  // Under emulation the demo is the target's and ffmpeg the machine's own:
  // the target's library cannot be loaded into it.
  if (GetParam().ffmpeg) GTEST_SKIP() << "ffmpeg is the host's; the full disk cannot be put under it";
#endif
  inputs::RunFolder run;
  const std::string cap = run / "cap";
  ASSERT_EQ(mkdir(cap.c_str(), 0777), 0);
  for (const auto &f : kEarlier) ASSERT_TRUE(kvo_test::WriteFile(cap + "/" + f.first, f.second));
  kvo_test::EnvList env = OnAFullDisk(GetParam().file);
  env.insert(env.end(), {{"KVO_CAPTURE", cap}, {"KVO_FPS", "10"}, {"KVO_FRAMES", "20"}});
  kvo_test::RunResult r = run.Run(env, 120, GetParam().ffmpeg);
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  const std::string said = std::string("kvodemo: capture: ") + GetParam().said + "; " + cap +
                           " is left as it was";
  EXPECT_TRUE(Matches(LastLine(r.err), said, cap)) << said << "\n" << r.err;
  EXPECT_EQ(r.err.find("written:"), std::string::npos) << r.err;
  // Neither a half film nor a half set in place of the whole earlier one.
  ExpectTheEarlierSet(cap);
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
  ASSERT_EQ(mkdir(cap.c_str(), 0777), 0);
  for (const auto &f : kEarlier) ASSERT_TRUE(kvo_test::WriteFile(cap + "/" + f.first, f.second));
  kvo_test::RunResult r = run.Run({{"KVO_CAPTURE", cap}, {"KVO_FPS", "10"}, {"KVO_FRAMES", "400"}}, 120);
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  const std::string last = LastLine(r.err);
  EXPECT_EQ(last.rfind("kvodemo: capture: cannot write " + cap + "/.capture-", 0), 0u) << last;
  EXPECT_NE(last.find(": No space left on device"), std::string::npos) << last;
  EXPECT_EQ(r.err.find("written:"), std::string::npos) << r.err;
  ExpectTheEarlierSet(cap);
}

TEST_F(SmallDisk, AnMp4CaptureThatFillsItFails) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not on PATH";
  inputs::RunFolder run;
  const std::string cap = mountpoint_.path() + "/mp4";
  ASSERT_EQ(mkdir(cap.c_str(), 0777), 0);
  for (const auto &f : kEarlier) ASSERT_TRUE(kvo_test::WriteFile(cap + "/" + f.first, f.second));
  kvo_test::RunResult r =
      run.Run({{"KVO_CAPTURE", cap}, {"KVO_FPS", "10"}, {"KVO_FRAMES", "400"}}, 120, true);
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  EXPECT_EQ(LastLine(r.err).rfind("kvodemo: capture: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("written:"), std::string::npos) << r.err;
  ExpectTheEarlierSet(cap);
}

}  // namespace
