// A capture stopped by a signal is all or nothing for the folder it
// records into: stopped before its first frame, it leaves the set the
// folder held as it was (and no folder it made); stopped again while
// ffmpeg finishes the film, it ends ffmpeg, leaves the earlier set as it
// was and says so.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime_support.h"
#include "show/support.h"

namespace {

using kvo_test::Describe;

// An earlier set, of made-up bytes that no capture writes, and a file of
// the user's beside it.
const std::vector<std::pair<std::string, std::string>> kEarlier = {
    {"demo.mp4", "the earlier film\n"},
    {"music.wav", "the earlier music\n"},
    {"notes.txt", "the user's\n"},
    {"timeline.tsv", "the earlier timeline\n"},
};

void PutEarlierSet(const std::string &dir) {
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  for (const auto &f : kEarlier) ASSERT_TRUE(kvo_test::WriteFile(dir + "/" + f.first, f.second));
}

testing::AssertionResult HoldsTheEarlierSet(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &f : kEarlier) names.push_back(f.first);
  if (show::ListDir(dir) != names) {
    const std::vector<std::string> now = show::ListDir(dir);
    std::string listed;
    for (size_t i = 0; i < now.size() && i < 8; i++) listed += " " + now[i];
    return testing::AssertionFailure() << dir << " holds " << now.size() << " names:" << listed;
  }
  for (const auto &f : kEarlier) {
    std::string bytes;
    if (!show::ReadFile(dir + "/" + f.first, &bytes) || bytes != f.second)
      return testing::AssertionFailure() << f.first << " changed: \"" << bytes << "\"";
  }
  return testing::AssertionSuccess();
}

// Stops at moments from the start on, through the start-up (the module's
// trial, the window, the atlas) that comes before the first frame: a run
// stopped before it leaves the earlier set whole and no file of its own;
// one stopped later has replaced it with its own whole set.
TEST(CaptureStop, BeforeTheFirstFrameLeavesTheEarlierSetAsItWas) {
  runtime_test::ShowFolder folder("aac");
  ASSERT_TRUE(folder.ok());
  kvo_test::TempDir out("kvo-stop-early");
  int before_first = 0;
  for (int ms : {0, 2, 10, 30, 60, 100, 200, 400}) {
    SCOPED_TRACE("SIGTERM " + std::to_string(ms) + " ms after the start");
    const std::string dir = out.path() + "/show-" + std::to_string(ms);
    PutEarlierSet(dir);
    auto demo = runtime_test::StartDemo(show::CaptureEnv(dir, 0, false), folder.path());
    usleep((useconds_t)ms * 1000);
    // To the process itself: its group may not be made yet.
    kill(demo->pid(), SIGTERM);
    kvo_test::RunResult r = demo->Wait(20000);
    ASSERT_FALSE(r.timed_out) << Describe(r);
    EXPECT_EQ(r.signal, SIGTERM) << Describe(r);
    if (r.err.find("capture: stopped by SIGTERM after ") != std::string::npos) {
      std::vector<show::TimelineLine> lines;
      std::string why;
      EXPECT_TRUE(show::ReadTimeline(dir, &lines, &why)) << why;
      EXPECT_FALSE(show::Exists(dir + "/demo.mp4")) << "a film beside PNG frames";
      EXPECT_EQ(show::ListDir(dir, "frame-").size(), lines.size());
    } else {
      before_first++;
      EXPECT_TRUE(HoldsTheEarlierSet(dir)) << Describe(r);
    }
  }
  EXPECT_GT(before_first, 0) << "no stop came before the first frame";
}

// An ffmpeg of the test's own, first on PATH, that notes its process ids in
// $FFMPEG_PIDS: as the encoder it copies the frames into its output, as the
// mux it writes a film of one line at once.
std::string NotingFfmpeg(const std::string &folder) {
  const std::string path = folder + "/ffmpeg";
  const std::string script =
      "#!/bin/sh\n"
      "echo $$ >> \"$FFMPEG_PIDS\"\n"
      "for a; do last=$a; done\n"
      "case \" $* \" in\n"
      "  *\" pipe:0 \"*) exec /bin/cat > \"${last#file:}\" ;;\n"
      "  *) echo film > \"${last#file:}\" ;;\n"
      "esac\n";
  if (!kvo_test::WriteFile(path, script) || chmod(path.c_str(), 0755) != 0) return "";
  return folder;
}

// The processes noted in the file that are still there.
std::vector<pid_t> StillRunning(const std::string &pids) {
  std::string text;
  std::vector<pid_t> left;
  if (!show::ReadFile(pids, &text)) return left;
  for (const std::string &line : show::Lines(text)) {
    const pid_t pid = (pid_t)atol(line.c_str());
    if (pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH)) left.push_back(pid);
  }
  return left;
}

// A stop just after each step that makes something of the recording: the
// check of the folder at the start-up (made and taken away again while a
// stop still ends the process at once), a later moment of the start-up
// (the atlas opened), then the first frame's folder, music and picture (by
// then the show takes the stop and finishes the frame), with ffmpeg too.
// Whichever the moment, the folder holds one whole set, the earlier one or
// the first frames', and no hidden folder; one that was not there before
// the run is not there after a run that made no frame; no ffmpeg is left.
TEST(CaptureStop, AtEachStepOfTheFirstFilesLeavesOneWholeSet) {
  runtime_test::ShowFolder folder("aac");
  ASSERT_TRUE(folder.ok());
  kvo_test::TempDir out("kvo-stop-step"), programs("kvo-noting-ffmpeg");
  const std::string bin = NotingFfmpeg(programs.path());
  ASSERT_FALSE(bin.empty());
  struct Step {
    const char *after;  // the stop shim's "CALL NAME N"
    bool earlier;       // no frame: the earlier set is left; else the first frames'
    bool fresh;         // the folder, and the one above it, made by the run
    bool ffmpeg;        // the test's ffmpeg on PATH: a film
  };
  const Step steps[] = {
      {"mkdtemp .capture- 1", true, false, false}, {"mkdtemp .capture- 1", true, true, false},
      {"open out.png 1", true, true, false},       {"mkdtemp .capture- 2", false, false, false},
      {"fopen music.wav 1", false, false, false},  {"open frame-000001.png 1", false, false, false},
      {"mkdtemp .capture- 1", true, false, true},  {"mkdtemp .capture- 2", false, false, true},
      {"fopen music.wav 1", false, false, true},
  };
  int n = 0;
  for (const Step &step : steps) {
    SCOPED_TRACE(std::string("SIGTERM after ") + step.after + (step.fresh ? ", new folder" : "") +
                 (step.ffmpeg ? ", ffmpeg" : ""));
    const std::string above = out.path() + "/run-" + std::to_string(++n);
    const std::string dir = step.fresh ? above + "/show" : above;
    const std::string pids = programs.path() + "/pids-" + std::to_string(n);
    if (!step.fresh) PutEarlierSet(dir);
    kvo_test::EnvList env = show::CaptureEnv(dir, 0, step.ffmpeg);
    const char *asan = getenv("ASAN_OPTIONS");
    env.insert(env.end(), {{"LD_PRELOAD", STOP_SHIM},
                           {"STOP_AFTER", step.after},
                           {"FFMPEG_PIDS", pids},
                           {"ASAN_OPTIONS", std::string(asan ? asan : "") +
                                                ":verify_asan_link_order=0"}});
    if (step.ffmpeg) {
      const char *path = getenv("PATH");
      env.push_back({"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")});
    }
    kvo_test::RunResult r = runtime_test::StartDemo(env, folder.path())->Wait(60000);
    ASSERT_FALSE(r.timed_out) << Describe(r);
    EXPECT_EQ(r.signal, SIGTERM) << Describe(r);
    EXPECT_EQ(StillRunning(pids), std::vector<pid_t>{}) << "ffmpeg left running";
    if (step.fresh) {
      EXPECT_FALSE(show::Exists(above)) << Describe(r);
      continue;
    }
    if (step.earlier) {
      EXPECT_TRUE(HoldsTheEarlierSet(dir)) << Describe(r);
      continue;
    }
    // The frame in progress is finished, and those the writers still had.
    EXPECT_NE(r.err.find("capture: stopped by SIGTERM after "), std::string::npos) << Describe(r);
    std::vector<show::TimelineLine> lines;
    std::string why;
    EXPECT_TRUE(show::ReadTimeline(dir, &lines, &why)) << why;
    std::vector<std::string> names = {"music.wav", "notes.txt", "timeline.tsv"};
    if (step.ffmpeg) {
      names.push_back("demo.mp4");
      std::string film;
      EXPECT_TRUE(show::ReadFile(dir + "/demo.mp4", &film) && film == "film\n") << film;
    }
    for (size_t i = 1; !step.ffmpeg && i <= lines.size(); i++)
      names.push_back(show::FramePath("", (long)i).substr(1));
    std::sort(names.begin(), names.end());
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(show::ListDir(dir), names) << Describe(r);
  }
}

// An ffmpeg of the test's own, first on PATH: as the encoder it copies the
// frames into its output; as the mux it starts its output and then takes
// a minute, so that a second stop always comes while it runs.
std::string SlowMuxFfmpeg(const std::string &folder) {
  const std::string path = folder + "/ffmpeg";
  const std::string script =
      "#!/bin/sh\n"
      "for a; do last=$a; done\n"
      "case \" $* \" in\n"
      "  *\" pipe:0 \"*) exec /bin/cat > \"${last#file:}\" ;;\n"
      "  *) echo part > \"${last#file:}\"; exec /bin/sleep 60 ;;\n"
      "esac\n";
  if (!kvo_test::WriteFile(path, script) || chmod(path.c_str(), 0755) != 0) return "";
  return folder;
}

TEST(CaptureStop, ASecondStopCutsTheMuxShortAndSaysWhatItLeft) {
  runtime_test::ShowFolder folder("aac");
  ASSERT_TRUE(folder.ok());
  kvo_test::TempDir out("kvo-stop-mux"), programs("kvo-slow-mux");
  const std::string bin = SlowMuxFfmpeg(programs.path());
  ASSERT_FALSE(bin.empty());
  const std::string dir = out.path() + "/show";
  PutEarlierSet(dir);
  kvo_test::EnvList env = show::CaptureEnv(dir, 0, true);
  const char *path = getenv("PATH");
  env.push_back({"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")});
  auto demo = runtime_test::StartDemo(env, folder.path());
  ASSERT_TRUE(demo->WaitForErr("scene fade", 120000)) << Describe(demo->Wait(0));
  kill(-demo->pid(), SIGTERM);
  ASSERT_TRUE(demo->WaitForErr("; finishing " + dir + "/demo.mp4\n", 20000))
      << Describe(demo->Wait(0));
  usleep(300000);  // the encoder's copy is done by now, the mux under way
  ASSERT_TRUE(demo->Running()) << Describe(demo->Wait(0));
  runtime_test::Stopped s = runtime_test::StopBySignal(*demo, SIGTERM);
  EXPECT_LE(s.seconds, 5.0) << "the mux was waited for";
  EXPECT_EQ(s.result.signal, SIGTERM) << Describe(s.result);
  const std::vector<std::string> said = show::Lines(s.result.err);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), "kvodemo: capture: stopped again by SIGTERM while finishing " + dir +
                             "/demo.mp4: nothing of this recording is kept, " + dir +
                             " is left as it was")
      << s.result.err;
  EXPECT_TRUE(HoldsTheEarlierSet(dir));
}

}  // namespace
