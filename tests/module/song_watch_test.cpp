// The played-out test on sequences of looks at a player, as the show and
// the trial take them: the song ends when the player stops or when it comes
// back to a position it has played, and a position that plays more than 16
// times its pattern's rows in one visit has jumped back to itself; a pattern
// loop of up to 16 plays, forward jumps and skipped rows do not end it.
// And the silent clocks' song, which ends after the song's 23 positions.
#include <gtest/gtest.h>

#include <vector>

#include "playxm.h"
#include "song_end.h"
#include "support.h"

namespace {

struct Case {
  const char *name;
  std::vector<songlook_t> looks;
  int over_at;  // the first look after which the song has played out; -1 never
};

songlook_t at(int position, int row, int rows = 16) { return songlook_t{position, row, rows, 0}; }
songlook_t stopped(int position) { return songlook_t{position, 0, 16, 1}; }

// Every row of the positions in order, rows rows each, `passes` times each.
std::vector<songlook_t> through(std::vector<int> positions, int rows, int passes = 1) {
  std::vector<songlook_t> v;
  for (int p : positions)
    for (int pass = 0; pass < passes; pass++)
      for (int r = 0; r < rows; r++) v.push_back(at(p, r, rows));
  return v;
}

std::vector<songlook_t> join(std::vector<songlook_t> a, const std::vector<songlook_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int first_over(const std::vector<songlook_t> &looks) {
  songwatch_t w;
  songwatch_reset(&w);
  for (size_t i = 0; i < looks.size(); i++) {
    songwatch_observe(&w, &looks[i]);
    if (w.over) return (int)i;
  }
  return -1;
}

TEST(SongWatch, EndsWhereTheSongStopsOrComesBack) {
  const std::vector<Case> cases = {
      {"straight through", through({0, 1, 2}, 4), -1},
      {"player stops", join(through({0, 1}, 4), {stopped(2)}), 8},
      {"stopped at the first look", {stopped(0)}, 0},
      {"back to an earlier position", join(through({0, 1, 2}, 4), {at(1, 0)}), 12},
      {"back to the start", join(through({0, 1, 2}, 4), {at(0, 0)}), 12},
      {"seen back only after more rows", join(through({0, 1, 2}, 4), {at(1, 3)}), 12},
      {"forward jump, then back to a skipped position, then into a played one",
       {at(0, 0), at(5, 0), at(3, 0), at(4, 0), at(5, 0)}, 4},
      {"skipped rows between looks", {at(0, 0), at(0, 5), at(0, 11), at(1, 2), at(2, 15)}, -1},
      {"negative positions are not looked at", {at(0, 0), at(-1, 0), at(0, 1), at(1, 0)}, -1},
      // 8 rows: 16 plays are 128 rows, the 17th play's first row is one more.
      {"jump to itself", through({0}, 8, 20), 16 * 8},
      {"pattern loop of 16 plays, then on", join(through({0}, 16, 16), through({1}, 16)), -1},
      {"pattern delay holds the row", {at(0, 0), at(0, 0), at(0, 0), at(0, 1), at(1, 0)}, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(first_over(c.looks), c.over_at) << c.name;
}

TEST(SongWatch, StaysOverAndResetForgets) {
  songwatch_t w;
  songwatch_reset(&w);
  const songlook_t looks[] = {at(0, 0), at(1, 0), at(0, 0)};
  for (const songlook_t &l : looks) songwatch_observe(&w, &l);
  ASSERT_EQ(w.over, 1);
  const songlook_t next = at(2, 0);
  songwatch_observe(&w, &next);
  EXPECT_EQ(w.over, 1);

  songwatch_reset(&w);
  for (const songlook_t &l : {at(0, 0), at(1, 0), at(2, 0)}) songwatch_observe(&w, &l);
  EXPECT_EQ(w.over, 0);
}

TEST(SongWatch, HighestPositionsAreRemembered) {
  songwatch_t w;
  songwatch_reset(&w);
  for (const songlook_t &l : {at(65535, 0), at(0, 0), at(65534, 0), at(65535, 3)})
    songwatch_observe(&w, &l);
  EXPECT_EQ(w.over, 1);
}

// Without a module: the silent song of the standard song's positions.
TEST(ShowSong, SilentSongPlaysOutAfterTwentyThreePositions) {
  ASSERT_EQ(module, nullptr);
  xmplaying = 0;  // before playxm: nothing has played yet
  xmtrack = 30;
  EXPECT_EQ(songplayedout(), 0);

  xmplaying = 1;  // playxm found no module: the silent song plays
  for (const auto &c : std::vector<std::pair<int, int>>{{0, 0}, {22, 0}, {23, 1}, {24, 1}}) {
    xmtrack = c.first;
    EXPECT_EQ(songplayedout(), c.second) << "track " << c.first;
  }
  songrestart();  // the silent song from its start
  EXPECT_EQ(xmtrack, 0);
  EXPECT_EQ(xmrow, 0);
  EXPECT_EQ(songplayedout(), 0);
  xmplaying = 0;
}

}  // namespace
