// What a capture says while it runs, on a terminal and off one, and what
// one that never made a frame leaves: nothing.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "show/support.h"
#include "support/clock.h"

namespace {

using kvo_test::Describe;

// Runs the built demo in its run folder with standard error (and output)
// on a terminal of its own, raw (no newline turned into CR LF), and
// returns what the terminal showed; status as Run's.
kvo_test::RunResult RunOnTerminal(const kvo_test::EnvList &env, int timeout_s) {
  kvo_test::RunResult r;
  struct termios raw;
  memset(&raw, 0, sizeof raw);
  cfmakeraw(&raw);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid < 0) return r;
  if (pid == 0) {
    for (char **e = environ; *e;) {
      if (strncmp(*e, "KVO_", 4) == 0 || strncmp(*e, "DISPLAY=", 8) == 0) {
        const std::string name(*e, strchr(*e, '=') - *e);
        unsetenv(name.c_str());
      } else {
        e++;
      }
    }
    for (const auto &kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    if (chdir(KVO_RUN_DIR) != 0) _exit(126);
    execl(KVO_DEMO, KVO_DEMO, (char *)nullptr);
    _exit(127);
  }
  const double start = kvo_test::MonotonicSeconds();
  char buf[4096];
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (kvo_test::MonotonicSeconds() - start > timeout_s) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(&p, 1, 200) <= 0) continue;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child and its terminal are gone
    r.err.append(buf, (size_t)n);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.seconds = kvo_test::MonotonicSeconds() - start;
  return r;
}

// On a terminal, at frame 30 of 40 (10 fps): the line rewritten in place
// with the song position and row of that frame, 3.0 s of the 4.0 s asked
// for, a speed, and the time left; the last line, the summary, in place of
// the progress line.
TEST(CaptureProgressTest, OnATerminalSaysPositionShowTimeSpeedAndTimeLeftInPlace) {
  kvo_test::TempDir out("kvo-progress");
  kvo_test::RunResult r = RunOnTerminal(show::CaptureEnv(out.path(), 40, false), 120);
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
  const size_t summary = r.err.rfind("\rcapture: 40 frames (4.00 s at 10 fps) written: ");
  ASSERT_NE(summary, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line on the terminal:\n" << r.err;
}

// An ffmpeg of the test's own that takes about 20 ms for each frame of
// 320x180 (86400 bytes of YUV), so that a capture takes its time on any
// machine; its film is a word.
std::string SlowFfmpeg(const std::string &folder) {
  const std::string script =
      "#!/bin/sh\n"
      "for a; do last=$a; done\n"
      "case \" $* \" in\n"
      "  *\" pipe:0 \"*)\n"
      "    while [ \"$(/bin/dd bs=86400 count=1 iflag=fullblock 2>/dev/null | /usr/bin/wc -c)\" -gt 0 ]; do\n"
      "      /bin/sleep 0.02\n"
      "    done\n"
      "    echo video > \"${last#file:}\" ;;\n"
      "  *) echo film > \"${last#file:}\" ;;\n"
      "esac\n";
  const std::string path = folder + "/ffmpeg";
  if (!kvo_test::WriteFile(path, script) || chmod(path.c_str(), 0755) != 0) return "";
  return folder;
}

// Standard error in a file, a pipe or the journal: no line rewritten in
// place, but a line of its own at most every 10 s, the first 10 s in.
TEST(CaptureProgressTest, OffATerminalIsAPlainLineAtMostEveryTenSeconds) {
  kvo_test::TempDir out("kvo-progress-plain"), programs("kvo-slow-ffmpeg");
  const std::string bin = SlowFfmpeg(programs.path());
  ASSERT_FALSE(bin.empty());
  kvo_test::EnvList env = show::CaptureEnv(out.path() + "/show", 600, true);
  const char *path = getenv("PATH");
  env.push_back({"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")});
  kvo_test::RunResult r = show::RunDemo(env, 300);
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.back(), '\n');
  size_t progress = 0;
  for (const std::string &line : show::Lines(r.err)) {
    if (line.rfind("capture: position ", 0) != 0) continue;
    progress++;
    EXPECT_NE(line.find(" of 1:00.0  "), std::string::npos) << line;
    EXPECT_NE(line.find("x real time  "), std::string::npos) << line;
  }
  printf("%zu progress lines in %.1f s\n", progress, r.seconds);
  EXPECT_LE((double)progress, r.seconds / 10) << r.err;
  if (r.seconds >= 12) {
    EXPECT_GE(progress, 1u) << r.err;
  }
  EXPECT_EQ(show::Lines(r.err).back().rfind("capture: 600 frames (60.00 s at 10 fps) written: ", 0), 0u)
      << r.err;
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
