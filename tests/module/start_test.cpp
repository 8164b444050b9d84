// The show's start of the music with every kind of "aac.xm", each start in
// a process of its own (libmikmod is set up once per process): what is
// printed (one line naming the file and what is wrong, or nothing), whether
// the music or the silent song plays, and that the start returns and the
// show goes on, also for the modules that crashed libmikmod, alike whether
// the trial was started ahead at start-up or by the start itself; and a
// looping song that plays out in real time.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kvolib_message.h"
#include "music_capture.h"
#include "module_vet.h"
#include "playxm.h"
#include "silent_song.h"
#include "song_end.h"
#include "support.h"
#include "support/capture.h"
#include "support/clock.h"
#include "support/song_timing.h"
#include "support/time_bound.h"

namespace {

const char kGoesOn[] = "; the show goes on silently, in time\n";

struct Start {
  std::string dir;   // the working directory, with its aac.xm in place
  bool capture;      // the capture driver (no sound device needed)
  bool ahead;        // the trial started at start-up (playxm_prepare), as the show does
};

// In the child: the start, then a second of frames.
int start_the_music(int fd, void *arg) {
  const Start &s = *(const Start *)arg;
  if (chdir(s.dir.c_str()) != 0) return 10;
  if (s.capture) xmcapture_begin();
  kvo_test::StderrCapture err;
  if (s.ahead) {
    playxm_prepare(0);
    playxm_prepare_output();  // once the window is made
    usleep(50000);  // the shaders and the atlas, meanwhile
  }
  playxm();
  const std::string text = err.Take();
  for (int frame = 0; frame < 60; frame++) {
    if (s.capture) xmcapture_request(735);
    xmupdate();
  }
  const std::string report = text + "\x1e" + (module ? "music" : "silent") + "\x1e" +
                             std::to_string(xmtrack * 64 + xmrow);
  return write(fd, report.data(), report.size()) == (ssize_t)report.size() ? 0 : 11;
}

struct Outcome {
  bool went_on = false;
  std::string text, plays;
  int beat = -1;
  double seconds = 0;
};

Outcome start_with(const std::string &dir, bool capture = true, bool ahead = false) {
  Start s{dir, capture, ahead};
  const double t0 = kvo_test::MonotonicSeconds();
  const childoutcome_t out = runboundedchild(start_the_music, &s, kModuleVetSeconds + kvo_test::HangSeconds(15));
  Outcome o;
  o.seconds = kvo_test::MonotonicSeconds() - t0;
  o.went_on = out.end == CHILD_FINISHED;
  const size_t a = out.report.find('\x1e'), b = out.report.rfind('\x1e');
  if (a == std::string::npos || a == b) return o;
  o.text = out.report.substr(0, a);
  o.plays = out.report.substr(a + 1, b - a - 1);
  o.beat = atoi(out.report.c_str() + b + 1);
  return o;
}

std::string dir_with_song(const std::vector<char> &bytes) {
  const std::string dir = scratch_dir();
  if (!write_bytes(dir + "/aac.xm", bytes)) return "";
  return dir;
}

std::string line(const std::string &what) {
  return std::string(kvo_program_name()) + ": aac.xm: " + what + kGoesOn;
}

struct Case {
  const char *name;
  std::string dir;
  std::string text;  // exactly what is printed
  const char *plays;
  uint32_t frames_per_row;  // of the song that plays, or of the silent song
};

// Sample frames of a row of an XM module, from its header (0 when it
// cannot be read, which fails the case).
uint32_t xm_frames_per_row(const std::string &path) {
  kvo_test::SongTiming t;
  std::string error;
  if (!kvo_test::ReadSongTiming(path, &t, &error)) {
    ADD_FAILURE() << error;
    return 0;
  }
  return t.FramesPerRow();
}

TEST(MusicStart, EachKindOfFileGivesItsLineAndTheShowGoesOn) {
  const std::string fifo = scratch_dir(), directory = scratch_dir();
  ASSERT_EQ(mkfifo((fifo + "/aac.xm").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((directory + "/aac.xm").c_str(), 0755), 0);
  auto fixture = [](const char *name) { return dir_with_song(read_bytes(fixture_path(name))); };

  const uint32_t silent = SILENTSONG_FRAMES_PER_ROW;
  const std::vector<Case> cases = {
      {"the song", dir_with_song(read_bytes(song_path())), "", "music",
       xm_frames_per_row(song_path())},
      {"a song that loops", fixture("loop_back.xm"), "", "music",
       xm_frames_per_row(fixture_path("loop_back.xm"))},
      {"a MOD under the song's name", fixture("break_out.mod"), "", "music", kFramesPerRow},
      {"missing", scratch_dir(), line("missing"), "silent", silent},
      {"a FIFO", fifo, line("not a regular file (a FIFO)"), "silent", silent},
      {"a folder", directory, line("not a regular file (a folder)"), "silent", silent},
      {"empty", dir_with_song({}), line("empty"), "silent", silent},
      {"no orders", fixture("no_orders.xm"), line("its song has no positions to play"), "silent",
       silent},
      {"cut short", fixture("truncated.xm"),
       line("not a module libmikmod can load (Module sample format not recognized)"), "silent",
       silent},
      {"damaged", fixture("corrupted.xm"),
       line("not a module libmikmod can load (Failure loading module pattern)"), "silent", silent},
      {"not a module", fixture("text.xm"),
       line("not a module libmikmod can load (Module format not recognized)"), "silent", silent},
  };
  for (const bool ahead : {false, true}) {
    for (const Case &c : cases) {
      ASSERT_FALSE(c.dir.empty()) << c.name;
      const Outcome o = start_with(c.dir, true, ahead);
      const std::string name = std::string(c.name) + (ahead ? ", tried out ahead" : "");
      EXPECT_TRUE(o.went_on) << name;
      EXPECT_EQ(o.text, c.text) << name;
      EXPECT_EQ(o.plays, c.plays) << name;
      // A second of 60 fps frames (44100 sample frames) ends in the row
      // that its last frame belongs to, of the song that plays.
      ASSERT_GT(c.frames_per_row, 0u) << name;
      EXPECT_EQ(o.beat, (int)((60 * 735 - 1) / c.frames_per_row)) << name;
      // Not held to the trial's bound (a loaded or emulated machine takes
      // seconds where a desktop takes a tenth).
      EXPECT_LT(o.seconds, kModuleVetSeconds) << name;
    }
  }
}

TEST(MusicStart, ASongThatDoesNotEndInTimeIsRefusedAfterTheBound) {
  const Outcome o = start_with(dir_with_song(read_bytes(fixture_path("endless.xm"))));
  EXPECT_TRUE(o.went_on);
  EXPECT_EQ(o.text, line("libmikmod did not play it to its end within 20 s"));
  EXPECT_EQ(o.plays, "silent");
  EXPECT_GE(o.seconds, kModuleVetSeconds);
  EXPECT_LT(o.seconds, kModuleVetSeconds + kvo_test::HangSeconds(10));
}

// In the child, in real time: 60 Hz frames until the song has played out.
int play_out_in_real_time(int fd, void *arg) {
  if (chdir(((const Start *)arg)->dir.c_str()) != 0) return 10;
  playxm();
  const double t0 = kvo_test::MonotonicSeconds();
  while (!songplayedout() && kvo_test::MonotonicSeconds() < t0 + 15) {
    xmupdate();
    usleep(16667);
  }
  const std::string report = std::to_string(kvo_test::MonotonicSeconds() - t0) + " " +
                             std::to_string(songplayedout()) + " " + std::to_string(xmtrack);
  return write(fd, report.data(), report.size()) == (ssize_t)report.size() ? 0 : 11;
}

TEST(MusicStart, ALoopingSongPlaysOutInRealTimeWhereItJumpsBack) {
  Start s{dir_with_song(read_bytes(fixture_path("loop_back.xm"))), false, false};
  const childoutcome_t out = runboundedchild(play_out_in_real_time, &s, 20.0);
  ASSERT_EQ(out.end, CHILD_FINISHED);
  double seconds = 0;
  int over = 0, track = -1;
  ASSERT_EQ(sscanf(out.report.c_str(), "%lf %d %d", &seconds, &over, &track), 3) << out.report;
  EXPECT_EQ(over, 1);
  EXPECT_EQ(track, 1);
  // 63 rows of 120 ms, never sooner; later only by what a loaded machine
  // holds the frames up.
  EXPECT_GT(seconds, 63 * 0.12);
  EXPECT_LT(seconds, 63 * 0.12 + kvo_test::HangSeconds(3));
}

TEST(MusicStart, ModulesThatCrashedLibmikmodGiveALineOrPlay) {
  DIR *d = opendir(MODULE_CRASHERS_DIR);
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  while (dirent *e = readdir(d))
    if (e->d_name[0] != '.' && std::string(e->d_name) != "README.md") names.push_back(e->d_name);
  closedir(d);
  for (const std::string &name : names) {
    const Outcome o = start_with(dir_with_song(read_bytes(std::string(MODULE_CRASHERS_DIR) + "/" + name)));
    EXPECT_TRUE(o.went_on) << name;
    if (o.plays == "silent") {
      EXPECT_EQ(o.text.rfind(std::string(kvo_program_name()) + ": aac.xm: ", 0), 0u) << name << o.text;
      EXPECT_EQ(o.text.find('\n'), o.text.size() - 1) << name << o.text;
      EXPECT_NE(o.text.find(kGoesOn), std::string::npos) << name << o.text;
    } else {
      EXPECT_EQ(o.plays, "music") << name;
      EXPECT_EQ(o.text, "") << name;
    }
  }
}

}  // namespace
