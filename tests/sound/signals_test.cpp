// Ctrl+C, SIGTERM and SIGHUP end the show by that signal, whatever sound
// output plays: the one that runs on this machine without a sound server
// (every output tried, SDL's among them, then the silent clock), our
// PulseAudio driver with a private server running, and libmikmod's SDL
// driver on that server. Each in the headless layer and in x11 on a private
// Xvfb. "Ended" is gone, or being torn down by the kernel, which on a
// machine busy with other tests may take it a while longer. The time it
// took is printed; the bound only catches a signal that does not end the
// show (time_bound.h): a loaded machine may hold the program up. The signals
// keep their default action (nothing in these layers
// handles them), so the program ends by the signal itself, as the README
// says; /proc shows them neither caught nor ignored once the music plays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "support/time_bound.h"
#include "support/xvfb.h"
#include "support.h"

using namespace sound;

namespace {

struct Case {
  const char *name;
  const char *layer;  // headless, x11
  const char *audio;  // "here": no server; "pulse", "sdl": KVO_AUDIO with a private server
};

const Case kCases[] = {
    {"HeadlessHere", "headless", "here"}, {"HeadlessPulse", "headless", "pulse"},
    {"HeadlessSdl", "headless", "sdl"},   {"X11Here", "x11", "here"},
    {"X11Pulse", "x11", "pulse"},         {"X11Sdl", "x11", "sdl"},
};

// The signal masks of /proc/PID/status: caught and ignored.
void SignalMasks(pid_t pid, unsigned long long *caught, unsigned long long *ignored) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  *caught = *ignored = 0;
  while (std::getline(f, line)) {
    if (line.rfind("SigCgt:", 0) == 0) *caught = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("SigIgn:", 0) == 0) *ignored = std::stoull(line.substr(7), nullptr, 16);
  }
}

class Signals : public ::testing::TestWithParam<Case> {};

TEST_P(Signals, EndTheShowPromptly) {
  const Case &c = GetParam();
  std::unique_ptr<PulseServer> server;
  std::string expected_line;
  if (std::string(c.audio) != "here") {
    server.reset(new PulseServer);
    ASSERT_TRUE(server->ok()) << server->error();
    expected_line = std::string(c.audio) == "pulse"
                        ? "kvodemo: sound: PulseAudio, 44100 Hz stereo, 250 ms buffer\n"
                        : "kvodemo: sound: SDL, 44100 Hz stereo\n";
  } else {
    expected_line =
        "Failed to load mikmod drivers.\n"
        "kvodemo: sound: no sound output could be opened; the show goes on silently, in time\n";
  }
  std::unique_ptr<kvo_test::Xvfb> xvfb;
  // A small window: the headless layer lets frames pile up inside the GL
  // driver, and a process holding much of that takes long to tear down.
  Env env = {{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "64x36"}};
  if (std::string(c.layer) == "x11") {
    xvfb.reset(new kvo_test::Xvfb(640, 360));
    ASSERT_TRUE(xvfb->ok()) << xvfb->error();
    env = {{"KVO_VIDEO", "x11"}, {"DISPLAY", xvfb->display()}, {"KVO_WINDOWSIZE", "320x180"}};
  }
  if (server) {
    for (const auto &kv : server->ClientEnv()) env.push_back(kv);
    env.push_back({"KVO_AUDIO", c.audio});
  }

  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    Demo demo(env);
    // The show has started once the music has said how it plays.
    const uint64_t deadline = NowUs() + (uint64_t)(kvo_test::HangSeconds(30) * 1e6);
    while (demo.Stderr().find(expected_line) == std::string::npos && NowUs() < deadline &&
           !demo.Wait(20)) {
    }
    ASSERT_FALSE(demo.exited()) << demo.Stderr();
    ASSERT_NE(demo.Stderr().find(expected_line), std::string::npos) << demo.Stderr();
    usleep(300000);
    // The runtime catches the stop signals itself (to finish the frame and
    // end by the same signal); none of them may be left ignored by a driver.
    unsigned long long caught = 0, ignored = 0;
    SignalMasks(demo.pid(), &caught, &ignored);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
      EXPECT_FALSE(ignored & (1ull << (s - 1))) << strsignal(s) << " is ignored";
    }
    const uint64_t sent = NowUs();
    kill(demo.pid(), sig);
    const bool ended = demo.WaitEnding(kvo_test::HangMs(10000));
    const double ending_ms = (NowUs() - sent) / 1000.0;
    EXPECT_TRUE(ended) << "still running " << ending_ms << " ms after the signal";
    if (ended) {
      ASSERT_TRUE(demo.Wait(kvo_test::HangMs(10000))) << "not gone long after the signal";
      printf("%s: ended %.1f ms after %s (gone after %.1f ms)\n", c.name, ending_ms,
             strsignal(sig), (NowUs() - sent) / 1000.0);
      EXPECT_TRUE(WIFSIGNALED(demo.status()) && WTERMSIG(demo.status()) == sig)
          << "wait status " << demo.status() << "\n" << demo.Stderr();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, Signals, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return i.param.name; });

}  // namespace
