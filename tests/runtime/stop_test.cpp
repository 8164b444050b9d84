// Ctrl+C, SIGTERM and SIGHUP stop the show in every window layer and in a
// capture, sent to the program's process group as a
// terminal or a service manager sends them, once the show is under way. The
// program then ends by that signal (the shell's 130, 143, 129). A stopped
// capture leaves its files whole for the frames it made, and says so.
//
// The sound is the machine's own path: no KVO_* setting for it, whatever
// driver libmikmod settles on here.
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime_support.h"
#include "support/time_bound.h"
#include "support/xvfb.h"
#include "show/support.h"

namespace {

using kvo_test::Describe;

struct StopCase {
  const char *name;
  const char *layer;  // "headless", "x11", "capture" (demo.mp4 where ffmpeg is), "png"
  int sig;
};

const StopCase kCases[] = {
    {"HeadlessCtrlC", "headless", SIGINT},  {"HeadlessTerm", "headless", SIGTERM},
    {"HeadlessHangUp", "headless", SIGHUP}, {"X11CtrlC", "x11", SIGINT},
    {"X11Term", "x11", SIGTERM},            {"X11HangUp", "x11", SIGHUP},
    {"CaptureCtrlC", "capture", SIGINT},    {"CaptureTerm", "capture", SIGTERM},
    {"CaptureHangUp", "capture", SIGHUP},   {"PngCaptureTerm", "png", SIGTERM},
};

class StopTest : public ::testing::TestWithParam<StopCase> {};

// The frames, music and video of a capture stopped after `frames` frames.
void ExpectWholeCapture(const std::string &dir, const std::string &err, int sig, bool mp4) {
  std::vector<show::TimelineLine> lines;
  std::string why;
  ASSERT_TRUE(show::ReadTimeline(dir, &lines, &why)) << why;
  ASSERT_FALSE(lines.empty());
  for (size_t i = 0; i < lines.size(); i++) ASSERT_EQ(lines[i].frame, (long)i + 1);
  const long frames = (long)lines.size();

  show::Wav wav;
  ASSERT_TRUE(show::ReadWav(dir + "/music.wav", &wav, &why)) << why;
  // Frame n's slice ends at n x 44100 / 10 samples.
  const uint64_t samples = (uint64_t)frames * 44100 / 10;
  EXPECT_EQ(wav.data_size, samples * 4) << frames << " frames";
  EXPECT_EQ(wav.file_size, 44 + samples * 4);

  EXPECT_FALSE(show::Exists(dir + "/.video-only.mp4"));
  if (mp4) {
    std::string bytes;
    ASSERT_TRUE(show::ReadFile(dir + "/demo.mp4", &bytes));
    EXPECT_GT(bytes.size(), 1000u);
    const std::string probe = show::FindOnPath("ffprobe");
    if (!probe.empty()) {
      kvo_test::RunResult r = kvo_test::Run(
          {probe, "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
           "stream=nb_read_frames", "-of", "csv=p=0", dir + "/demo.mp4"});
      EXPECT_EQ(r.out, std::to_string(frames) + "\n") << Describe(r);
    }
  } else {
    EXPECT_EQ(show::ListDir(dir, "frame-").size(), (size_t)frames);
  }
  const std::vector<std::string> said = show::Lines(err);
  ASSERT_FALSE(said.empty());
  const std::string last = said.back().substr(said.back().rfind('\r') + 1);
  const std::string want = std::string("capture: stopped by SIG") + sigabbrev_np(sig) +
                           " after " + std::to_string(frames) + " frames";
  EXPECT_EQ(last.compare(0, want.size(), want), 0) << last;
}

// One run: started, under way, stopped. False (with the reason) when it
// could not be brought that far.
struct StopRun {
  runtime_test::Stopped stopped;
  std::string dir;  // the capture's folder
};

testing::AssertionResult RunAndStop(const StopCase &c, const kvo_test::TempDir &out, StopRun *run) {
  runtime_test::ShowFolder folder("aac");
  if (!folder.ok()) return testing::AssertionFailure() << "no run folder";
  std::unique_ptr<kvo_test::Xvfb> xvfb;
  kvo_test::EnvList env;
  const std::string layer = c.layer;
  run->dir = out.path() + "/show";
  show::RemoveTree(run->dir);
  if (layer == "x11") {
    xvfb.reset(new kvo_test::Xvfb(640, 360));
    if (!xvfb->ok()) return testing::AssertionFailure() << xvfb->error();
    env = {{"DISPLAY", xvfb->display()}};
  } else if (layer == "headless") {
    env = {{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "320x180"}};
  } else {
    env = show::CaptureEnv(run->dir, 0, layer == "capture");
  }
  const bool mp4 = layer == "capture" && !show::FindOnPath("ffmpeg").empty();
  auto demo = runtime_test::StartDemo(env, folder.path());
  // Under way: a capture well into its third scene, a show in real time
  // half a second after its music started.
  const bool capture = layer == "capture" || layer == "png";
  const char *cue = capture ? "scene jojo" : ": music: ";
  if (!demo->WaitForErr(cue, 120000)) return testing::AssertionFailure() << Describe(demo->Wait(0));
  usleep(500000);
  if (!demo->Running()) return testing::AssertionFailure() << Describe(demo->Wait(0));
  // With a video to finish: no frame more after half a second, and the
  // program says so; ffmpeg then takes its time to finish and mux it.
  run->stopped = runtime_test::StopBySignal(*demo, c.sig, mp4 ? "; finishing " : "");
  return testing::AssertionSuccess();
}

// How long the stop took is printed: the bound only catches a signal that
// does not end the show, since a loaded machine (a whole test run in
// parallel, with other builds beside it) can hold any process up.
TEST_P(StopTest, EndsByTheSignal) {
  const StopCase &c = GetParam();
  kvo_test::TempDir out("kvo-stopped-capture");
  StopRun run;
  ASSERT_TRUE(RunAndStop(c, out, &run));
  const runtime_test::Stopped &s = run.stopped;
  EXPECT_EQ(s.result.signal, c.sig) << Describe(s.result);
  EXPECT_LE(s.seconds, kvo_test::HangSeconds(10)) << Describe(s.result);
  printf("stopped %.2f s after the signal\n", s.seconds);
  const std::string layer = c.layer;
  const bool mp4 = layer == "capture" && !show::FindOnPath("ffmpeg").empty();
  if (mp4) printf("stopped in %.2f s, files finished %.2f s after the signal\n", s.seconds, s.ended);
  if (layer == "capture" || layer == "png") ExpectWholeCapture(run.dir, s.result.err, c.sig, mp4);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StopCase> &i) { return i.param.name; });

}  // namespace
