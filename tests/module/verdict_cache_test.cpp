// The record of modules that passed their trial: a pass is found again only
// for the same bytes under the same libmikmod; a damaged record counts as
// none and is written afresh; the folder follows XDG_CACHE_HOME and HOME;
// and the show's acceptance takes a pass on record without a trial, records
// a pass of its own, and never records a refusal.
#include <gtest/gtest.h>
#include <mikmod.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "module_verdict_cache.h"
#include "module_vet.h"
#include "support.h"
#include "support/capture.h"

namespace {

const long kVersion = 0x030311;

std::vector<std::string> files_in(const std::string &dir) {
  std::vector<std::string> names;
  FILE *list = popen(("ls -A '" + dir + "' 2>/dev/null").c_str(), "r");
  char line[512];
  while (list && fgets(line, sizeof line, list)) names.push_back(std::string(line, strcspn(line, "\n")));
  if (list) pclose(list);
  return names;
}

TEST(VerdictCache, APassIsFoundOnlyForTheSameBytesAndLibmikmod) {
  const std::string dir = scratch_dir() + "/not/yet/there";
  const std::vector<char> song = read_bytes(song_path());
  ASSERT_FALSE(song.empty());
  EXPECT_FALSE(verdictcachedin(dir, song, kVersion));
  ASSERT_EQ(verdictstorein(dir, song, kVersion), 0);
  EXPECT_TRUE(verdictcachedin(dir, song, kVersion));
  EXPECT_FALSE(verdictcachedin(dir, song, kVersion + 1));
  // One bit anywhere (the first byte, the middle, each of the last bytes
  // past the sums' last whole stripe), or two words trading places.
  const size_t n = song.size();
  for (size_t at : {size_t(0), n / 2, n - 1, n - 2, n - 9, n - 33}) {
    std::vector<char> edited = song;
    edited[at] ^= 1;
    EXPECT_FALSE(verdictcachedin(dir, edited, kVersion)) << "a bit changed at byte " << at;
  }
  for (size_t apart : {size_t(8), size_t(32), size_t(64)}) {
    std::vector<char> swapped = song;
    std::swap_ranges(swapped.begin() + 1024, swapped.begin() + 1032, swapped.begin() + 1024 + apart);
    ASSERT_NE(swapped, song);
    EXPECT_FALSE(verdictcachedin(dir, swapped, kVersion)) << "words " << apart << " bytes apart swapped";
  }
  std::vector<char> longer = song;
  longer.push_back(0);
  EXPECT_FALSE(verdictcachedin(dir, longer, kVersion));
  EXPECT_FALSE(verdictcachedin("", song, kVersion));
  // One record, nothing half-written left beside it.
  EXPECT_EQ(files_in(dir).size(), 1u);
}

TEST(VerdictCache, ADamagedRecordIsNoneAndIsWrittenAfresh) {
  const std::vector<char> song = read_bytes(song_path());
  struct Damage {
    const char *name;
    std::function<void(const std::string &path)> apply;
  };
  const std::vector<Damage> damages = {
      {"cut short", [](const std::string &p) { ASSERT_EQ(truncate(p.c_str(), 10), 0); }},
      {"emptied", [](const std::string &p) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
      {"grown", [](const std::string &p) { ASSERT_EQ(system(("echo more >> '" + p + "'").c_str()), 0); }},
      {"a byte written over",
       [](const std::string &p) { ASSERT_EQ(system(("printf X | dd of='" + p + "' bs=1 seek=30 conv=notrunc 2>/dev/null").c_str()), 0); }},
      {"a folder", [](const std::string &p) { ASSERT_EQ(unlink(p.c_str()), 0); ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
      {"a FIFO", [](const std::string &p) { ASSERT_EQ(unlink(p.c_str()), 0); ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
  };
  for (const Damage &d : damages) {
    SCOPED_TRACE(d.name);
    const std::string dir = scratch_dir();
    ASSERT_EQ(verdictstorein(dir, song, kVersion), 0);
    const std::vector<std::string> names = files_in(dir);
    ASSERT_EQ(names.size(), 1u);
    const std::string path = dir + "/" + names[0];
    d.apply(path);
    EXPECT_FALSE(verdictcachedin(dir, song, kVersion));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    if (!S_ISDIR(st.st_mode)) {  // what is in the way is replaced by the next pass
      EXPECT_EQ(verdictstorein(dir, song, kVersion), 0);
      EXPECT_TRUE(verdictcachedin(dir, song, kVersion));
    } else {  // a folder stays, and is still no pass
      EXPECT_EQ(verdictstorein(dir, song, kVersion), -1);
      EXPECT_FALSE(verdictcachedin(dir, song, kVersion));
      EXPECT_EQ(files_in(dir).size(), 1u) << "a half-written record was left";
    }
  }
}

TEST(VerdictCache, AFolderThatCannotBeWrittenLeavesNoRecord) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  const std::string dir = scratch_dir();
  ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
  EXPECT_EQ(verdictstorein(dir, read_bytes(song_path()), kVersion), -1);
  EXPECT_TRUE(files_in(dir).empty());
  chmod(dir.c_str(), 0700);
}

TEST(VerdictCache, TheFolderFollowsXdgCacheHomeThenHome) {
  struct Case {
    const char *xdg, *home, *folder;
  };
  const Case cases[] = {
      {"/c", "/h", "/c/kvodemo"},
      {nullptr, "/h", "/h/.cache/kvodemo"},
      {"", "/h", "/h/.cache/kvodemo"},
      {"relative", "/h", "/h/.cache/kvodemo"},  // a relative one is ignored
      {nullptr, nullptr, ""},
      {"relative", "also", ""},
  };
  const char *xdg = getenv("XDG_CACHE_HOME"), *home = getenv("HOME");
  const std::string xdg_was = xdg ? xdg : "", home_was = home ? home : "";
  for (const Case &c : cases) {
    c.xdg ? setenv("XDG_CACHE_HOME", c.xdg, 1) : unsetenv("XDG_CACHE_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(verdictcachedir(), c.folder) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
  }
  xdg ? setenv("XDG_CACHE_HOME", xdg_was.c_str(), 1) : unsetenv("XDG_CACHE_HOME");
  home ? setenv("HOME", home_was.c_str(), 1) : unsetenv("HOME");
}

// The show's acceptance, with the records in a folder of the test's own.
class Acceptance : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_ = scratch_dir();
    setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_CACHE_HOME"); }
  std::string cache_;
};

TEST_F(Acceptance, APassIsRecordedWithItsLengthAndARefusalIsNot) {
  std::vector<char> bytes;
  unsigned long long frames = 0, recorded = 0;
  ASSERT_EQ(acceptmodule(song_path().c_str(), 0, bytes, &frames), 0);
  EXPECT_GT(frames, 0u);
  EXPECT_TRUE(verdictcachedin(cache_ + "/kvodemo", bytes, MikMod_GetVersion(), 0, &recorded));
  EXPECT_EQ(recorded, frames) << "the length the trial measured";
  EXPECT_FALSE(verdictcachedin(cache_ + "/kvodemo", bytes, MikMod_GetVersion(), 3))
      << "a pass from another start says nothing of the length from there";
  // Taken from the record the second time: the same length, no trial.
  unsigned long long again = 0;
  ASSERT_EQ(acceptmodule(song_path().c_str(), 0, bytes, &again), 0);
  EXPECT_EQ(again, frames);
  kvo_test::StderrCapture err;
  EXPECT_EQ(acceptmodule(fixture_path("corrupted.xm").c_str(), 0, bytes, &frames), -1);
  EXPECT_NE(err.Take().find("corrupted.xm"), std::string::npos);
  EXPECT_EQ(files_in(cache_ + "/kvodemo").size(), 1u);
}

TEST_F(Acceptance, APassOnRecordIsTakenWithoutATrial) {
  // A module libmikmod cannot load, with a pass on record: taken as it is,
  // so no trial ran (one would have refused it) -- ahead or not.
  const std::string path = fixture_path("corrupted.xm");
  const std::vector<char> corrupted = read_bytes(path);
  ASSERT_EQ(verdictstorein(cache_ + "/kvodemo", corrupted, MikMod_GetVersion(), 0, 1234), 0);
  std::vector<char> bytes;
  unsigned long long frames = 0;
  EXPECT_EQ(acceptmodule(path.c_str(), 0, bytes, &frames), 0);
  EXPECT_EQ(bytes, corrupted);
  EXPECT_EQ(frames, 1234u);
  startmoduletrial(path.c_str(), 0);
  frames = 0;
  EXPECT_EQ(acceptmodule(path.c_str(), 0, bytes, &frames), 0);
  EXPECT_EQ(bytes, corrupted);
  EXPECT_EQ(frames, 1234u);
}

}  // namespace
