// The trial of a module in a child process: the show's song and the made
// fixtures, each accepted with the length at which it plays out or refused
// with libmikmod's reason; the bound; the words for each kind of end; and
// the loaders registered.
#include <gtest/gtest.h>

#include "module_loaders.h"
#include "module_vet.h"
#include "support.h"
#include "support/clock.h"
#include "support/song_timing.h"
#include "support/time_bound.h"

namespace {

struct Accepted {
  const char *name;
  double first_row, last_row;  // the song plays out within [first_row, last_row)
};

TEST(Vet, AcceptsSongsThatPlayOutAndMeasuresWhere) {
  kvo_test::SongTiming song;
  std::string error;
  ASSERT_TRUE(kvo_test::ReadSongTiming(song_path(), &song, &error)) << error;
  const unsigned long long song_frames_per_row = song.FramesPerRow();
  const std::vector<Accepted> cases = {
      {"aac.xm", 16 + 21 * 64 + 32, 16 + 21 * 64 + 33},  // stops after its 23 positions
      // Position 3 jumps to order 1 on its last row: that row is played
      // out, and the song is over as order 1 comes round again.
      {"loop_back.xm", 64, 64.1},
      // 8 rows jumping to themselves: 16 plays, over as the 17th starts.
      {"self_loop.xm", 16 * 8, 16 * 8 + 0.1},
      // 16 plays of a 16-row loop and one more position: all of it.
      {"pattern_loop.xm", 272, 273},
      // A jump far past the end of two positions in row 2 of the second.
      {"break_out.mod", 66, 67},
  };
  for (const Accepted &c : cases) {
    const std::string path = c.name == std::string("aac.xm") ? song_path() : fixture_path(c.name);
    const std::vector<char> bytes = read_bytes(path);
    ASSERT_FALSE(bytes.empty()) << path;
    std::string why;
    unsigned long long frames = 0;
    EXPECT_EQ(vetmodule(bytes, kModuleVetSeconds, why, &frames), 0) << c.name << ": " << why;
    // Rows of the module's own pace (aac.xm's from its header; the
    // fixtures are standard songs).
    const double rows = frames / (double)(c.name == std::string("aac.xm") ? song_frames_per_row
                                                                         : kFramesPerRow);
    EXPECT_GE(rows, c.first_row) << c.name;
    EXPECT_LT(rows, c.last_row) << c.name;
  }
}

struct Refused {
  const char *name;
  const char *why;
};

TEST(Vet, RefusesWithLibmikmodsReason) {
  const std::vector<Refused> cases = {
      {"no_orders.xm", "its song has no positions to play"},
      {"truncated.xm", "not a module libmikmod can load (Module sample format not recognized)"},
      {"corrupted.xm", "not a module libmikmod can load (Failure loading module pattern)"},
      {"text.xm", "not a module libmikmod can load (Module format not recognized)"},
  };
  for (const Refused &c : cases) {
    std::string why;
    EXPECT_EQ(vetmodule(read_bytes(fixture_path(c.name)), kModuleVetSeconds, why), -1) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
  // No bytes at all (the file reader refuses an empty file before this).
  std::string why;
  EXPECT_EQ(vetmodule({}, kModuleVetSeconds, why), -1);
  EXPECT_EQ(why, "not a module libmikmod can load (libmikmod gives no reason)");
}

TEST(Vet, RefusesASongThatDoesNotEndWithinTheBound) {
  const std::vector<char> bytes = read_bytes(fixture_path("endless.xm"));
  std::string why;
  const double t0 = kvo_test::MonotonicSeconds();
  EXPECT_EQ(vetmodule(bytes, 1.0, why), -1);
  const double took = kvo_test::MonotonicSeconds() - t0;
  EXPECT_EQ(why, "libmikmod did not play it to its end within 1 s");
  EXPECT_GE(took, 1.0);
  EXPECT_LT(took, 1.0 + kvo_test::HangSeconds(5));  // held to the bound, not left to run
}

struct Verdict {
  childoutcome_t out;
  int result;
  const char *why;
  unsigned long long frames;
};

TEST(Vet, WordsForEachEnd) {
  const std::vector<Verdict> cases = {
      {{CHILD_FINISHED, 0, "ok:123"}, 0, "", 123},
      {{CHILD_FINISHED, -1, "ok:5"}, 0, "", 5},  // SIGCHLD ignored: the report decides
      {{CHILD_SIGNALLED, 11, ""}, -1, "libmikmod crashed playing it (signal 11, Segmentation fault)", 0},
      {{CHILD_SIGNALLED, 6, "load:"}, -1, "libmikmod crashed playing it (signal 6, Aborted)", 0},
      {{CHILD_OVERTIME, 0, ""}, -1, "libmikmod did not play it to its end within 5 s", 0},
      {{CHILD_FAILED, 1, ""}, -1, "libmikmod failed playing it (status 1)", 0},
      {{CHILD_FINISHED, -1, ""}, -1, "libmikmod's trial of it ended without a word", 0},
      {{CHILD_FAILED, 2, "load:Out of memory"}, -1, "not a module libmikmod can load (Out of memory)", 0},
      {{CHILD_FAILED, 3, "mixer:Out of memory"}, -1, "could not be tried out (libmikmod: Out of memory)", 0},
      {{CHILD_NOT_RUN, EAGAIN, ""}, -1, "could not be tried out (Resource temporarily unavailable)", 0},
  };
  for (const Verdict &c : cases) {
    std::string why;
    unsigned long long frames = 0;
    EXPECT_EQ(vetverdict(c.out, 5.0, why, &frames), c.result) << c.why;
    EXPECT_EQ(why, c.result ? c.why : "") << c.why;
    EXPECT_EQ(frames, c.frames) << c.why;
  }
}

int list_loaders(int fd, void *) {
  registermoduleloaders();
  registermoduleloaders();  // a second call must not register them again
  const char *info = MikMod_InfoLoader();
  return info && write(fd, info, strlen(info)) >= 0 ? 0 : 1;
}

TEST(Vet, OnlyTheFourLoadersAreRegistered) {
  const childoutcome_t out = runboundedchild(list_loaders, nullptr, 5.0);
  EXPECT_EQ(out.end, CHILD_FINISHED);
  EXPECT_EQ(out.report,
            "XM (FastTracker 2)\nMOD (31 instruments)\nS3M (Scream Tracker 3)\nIT (Impulse Tracker)");
}

}  // namespace
