// Scene behaviours: the beat reveal, the row-driven count of "knock", the
// fade, and what each scene's create sets up from its file.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "boxanim.h"
#include "boxart.h"
#include "demo.h"
#include "support/files.h"

namespace {

// A box-art file of n sprite items on the default frame.
std::vector<unsigned char> sprites_file(int n) {
  // Each item is a fixed 49-byte record and starts zeroed apart from its first byte, so the fields
  // not set below stay 0.
  std::vector<unsigned char> bytes;
  for (int i = 0; i < n; i++) {
    unsigned char rec[49] = {2};
    // Only the low byte is written, so x1 wraps from item 26 on (260 becomes 4); the tests here
    // look at counts and visibility, not positions.
    rec[1] = (unsigned char)(10 * i);  // x1, little-endian
    const float one = 1.0f;
    // Offset 9 is not aligned for a float, hence the byte copy.
    memcpy(rec + 9, &one, 4);
    bytes.insert(bytes.end(), rec, rec + 49);
  }
  return bytes;
}

// Scene files are read from data/ under the working directory: each test
// runs in a folder of its own.
class SceneTest : public ::testing::Test {
 protected:
  // The old folder is saved before the move, since TearDown needs it to get back. The ev_ values
  // are not reset here: a test whose result depends on them must set them or run a create that
  // does.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_EQ(getcwd(old_, sizeof old_), old_);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    ASSERT_EQ(mkdir("data", 0777), 0);
    kvo_sprites = 0;
    extrareset();
    xmtrack = xmrow = 0;
    bg = 0;
  }
  // This runs before the members are destroyed, so the process has left the folder by the time
  // dir_ removes it.
  void TearDown() override {
    ASSERT_EQ(chdir(old_), 0);  // the folder goes with the fixture
  }
  void write_file(const char *name, int sprites) {
    std::vector<unsigned char> bytes = sprites_file(sprites);
    FILE *f = fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  // Fills the pool from memory, without a file or a scene's create. The buffer lives only until
  // this returns.
  void load(int sprites) {
    std::vector<unsigned char> bytes = sprites_file(sprites);
    boxart_load(bytes.data(), (int)bytes.size());
  }
  // The inverse of beatnow(): beat 103 becomes position 1, row 39.
  static void at_beat(unsigned beat) {
    xmtrack = (int)(beat / 64);
    xmrow = (int)(beat % 64);
  }
  // Slot 0 comes first and the string is kvo_sprites long, so comparing it checks the pool's size
  // as well.
  static std::string visible() {
    std::string v;
    for (uint32_t i = 0; i < kvo_sprites; i++) v += kvo_sprite[i].visible ? '1' : '0';
    return v;
  }
  kvo_test::TempDir dir_{"kvo-scenes"};  // removed with all it holds
  char old_[4096];
};

TEST_F(SceneTest, BeatIsRowPlusSixtyFourPerPosition) {
  xmtrack = 3;
  xmrow = 17;
  EXPECT_EQ(beatnow(), 3u * 64 + 17);
}

struct RevealCase {
  const char *what;
  int sprites, first, max, beat1, pace;
  unsigned beat;
  const char *visible;  // per pool slot after one evolve
};

class RevealTest : public SceneTest, public ::testing::WithParamInterface<RevealCase> {};

TEST_P(RevealTest, ShowsTheRunOfTheStep) {
  const RevealCase &c = GetParam();
  load(c.sprites);
  // evolve() takes its range, origin and pace from these globals, so all four are set before the
  // call.
  ev_first = c.first;
  ev_max = c.max;
  ev_beat1 = c.beat1;
  ev_pace = c.pace;
  at_beat(c.beat);
  evolve();
  EXPECT_EQ(visible(), c.visible) << c.what;
}

// The step is (beat - beat1) / pace, modulo the range's length; slots from first up to first +
// step show, the rest of the range hides, and slots outside it stay shown. At pace 2, beat 3 gives
// step 1 and "11000". Beat 8 with origin 10 wraps as unsigned to 4294967294, which modulo 5 is 4,
// so all five show.
INSTANTIATE_TEST_SUITE_P(
    Reveal, RevealTest,
    ::testing::Values(
        RevealCase{"pace 2, beat 0", 5, 0, 5, 0, 2, 0, "10000"},
        RevealCase{"pace 2, beat 1", 5, 0, 5, 0, 2, 1, "10000"},
        RevealCase{"pace 2, beat 2", 5, 0, 5, 0, 2, 2, "11000"},
        RevealCase{"pace 2, beat 3", 5, 0, 5, 0, 2, 3, "11000"},
        RevealCase{"pace 2, beat 8", 5, 0, 5, 0, 2, 8, "11111"},
        RevealCase{"pace 2, beat 9", 5, 0, 5, 0, 2, 9, "11111"},
        RevealCase{"pace 2, beat 10 starts again", 5, 0, 5, 0, 2, 10, "10000"},
        RevealCase{"jojo: 25 sprites, origin 100, beat 103", 25, 20, 9999, 100, 1, 103,
                   "1111111111111111111111110"},
        RevealCase{"fewer than nine: range starts below 0", 5, -4, 5, 0, 1, 0, "11111"},
        RevealCase{"beat before the origin wraps around", 5, 0, 5, 10, 1, 8, "11111"},
        RevealCase{"empty range", 5, 2, 2, 0, 1, 0, "11111"},
        RevealCase{"range beyond the loaded sprites", 3, 1, 10, 0, 1, 0, "110"}),
    [](const ::testing::TestParamInfo<RevealCase> &info) {
      // Test names may hold only letters, digits and underscores, so the index is used and the
      // wording in what goes into the failure message.
      return "case" + std::to_string(info.index);
    });

TEST_F(SceneTest, RevealSceneStartsWithOneSpriteAndGrowsOnTheBeat) {
  write_file("data/beattemp.dat", 6);
  at_beat(6 * 64);
  beat1_create();
  EXPECT_EQ(bg, 0);
  EXPECT_EQ(visible(), "100000");
  at_beat(6 * 64 + 4);  // pace 2: two steps later
  beat1_update();
  EXPECT_EQ(visible(), "111000");
}

// Slots 0 to 19 lie before the range; at this beat the last five are at step 0, so only slot 20
// joins them.
TEST_F(SceneTest, JojoKeepsItsFirstTwentyShown) {
  write_file("data/jojo2.dat", 25);
  at_beat(2 * 64);
  jojo_create();
  EXPECT_EQ(bg, 255);
  EXPECT_EQ(visible(), std::string(20, '1') + "10000");
}

TEST_F(SceneTest, Cred2RevealsItsLastNineOnTheLeftOverPace) {
  write_file("data/ferolin.dat", 12);
  // cred2 does not set these two itself, so the test supplies what an earlier scene would have
  // left.
  ev_beat1 = 0;
  ev_pace = 1;
  at_beat(14 * 64);  // 896 beats after the origin: 896 mod 9 = 5
  cred2_create();
  EXPECT_EQ(visible(), std::string(12, '1')) << "create itself reveals nothing";
  cred2_update();
  // The range starts at 12 - 9 = 3, and step 5 shows slots 3 to 8.
  EXPECT_EQ(visible(), "111" "111111000");
  EXPECT_EQ(bg, 0);
}

// Here the range would start at 4 - 9 = -5, the below-zero case of the reveal table.
TEST_F(SceneTest, Cred2WithFewerThanNineLeavesAllShown) {
  write_file("data/ferolin.dat", 4);
  cred2_create();
  cred2_update();
  EXPECT_EQ(visible(), "1111");
}

struct KnockCase {
  int row;
  uint32_t count;
};

// The rows rise within one run of the scene and sit on both sides of each change: 26/27, 28/29,
// 41/42 and 43/44. The file's 40 sprites exceed the highest count, 32, so its size never limits
// the result.
TEST_F(SceneTest, KnockRaisesItsCountWithTheRows) {
  write_file("data/knock2.dat", 40);
  knock_create();
  EXPECT_EQ(bg, 255);
  EXPECT_EQ(kvo_sprites, 0u);
  const KnockCase cases[] = {{0, 0},   {26, 0},  {27, 4},  {28, 4},  {29, 8},
                             {41, 8},  {42, 16}, {43, 16}, {44, 32}, {63, 32}};
  for (const KnockCase &c : cases) {
    xmrow = c.row;
    knock_update();
    EXPECT_EQ(kvo_sprites, c.count) << "row " << c.row;
  }
}

// Row 29 asks for 8 of the 10 loaded; row 44 asks for 32 and gets 10.
TEST_F(SceneTest, KnockNeverShowsSlotsItsFileDidNotFill) {
  write_file("data/knock2.dat", 10);
  knock_create();
  xmrow = 29;
  knock_update();
  EXPECT_EQ(kvo_sprites, 8u);
  xmrow = 44;
  knock_update();
  EXPECT_EQ(kvo_sprites, 10u);
}

TEST_F(SceneTest, KnockWithoutItsFileShowsNothing) {
  knock_create();
  xmrow = 50;
  knock_update();
  EXPECT_EQ(kvo_sprites, 0u);
}

// Fade starts from the grey it finds, so black_create() must come first to make it 0. Fifty tics
// of 5 reach 250, and ten more must not move it.
TEST_F(SceneTest, FadeAfterBlackClimbsToTwoHundredFifty) {
  black_create();
  fade_create();
  for (int tic = 1; tic <= 60; tic++) {
    fade_update();
    if (tic <= 50) {
      EXPECT_EQ(bg, 5 * tic) << "tic " << tic;
    }
  }
  EXPECT_EQ(bg, 250);
}

// A start above 250 is neither lowered nor stepped on; 255 + 5 would wrap to 4 in a byte.
TEST_F(SceneTest, FadeFromWhiteStaysWhite) {
  bg = 255;
  fade_create();
  fade_update();
  EXPECT_EQ(bg, 255);
}

// A null file means none is written and the pool must stay empty. The grey before, 77, differs
// from both 0 and 255, so a create that sets the grey can be told from one that leaves it.
struct CreateCase {
  const char *scene;
  void (*create)(void);
  int bg_before, bg_after;
  const char *file;
};

TEST_F(SceneTest, EachCreateSetsItsGreyAndLoadsItsFile) {
  const CreateCase cases[] = {
      {"black", black_create, 77, 0, nullptr},
      {"fade", fade_create, 77, 77, "data/hello2.dat"},
      {"hello", hello_create, 77, 255, nullptr},
      {"beat2", beat2_create, 77, 0, "data/beat2.dat"},
      {"beat3", beat3_create, 77, 255, "data/beat3.dat"},
      {"lead1", lead1_create, 77, 255, "data/darkclouds.dat"},
      {"lead2", lead2_create, 77, 255, "data/lead2.dat"},
      {"heart", heart_create, 77, 255, "data/heart.dat"},
      {"cred1", cred1_create, 77, 255, "data/tovrik.dat"},
      {"cred3", cred3_create, 77, 255, "data/eyezandrel.dat"},
      {"hal1", hal1_create, 77, 255, "data/redspin.dat"},
      {"hal2", hal2_create, 77, 0, "data/redspin2.dat"},
  };
  // Each case gets its own sprite count, from 3 upwards. Earlier files stay in the folder, so a
  // create that opened another scene's file would show the wrong count.
  int n = 3;
  for (const CreateCase &c : cases) {
    if (c.file) write_file(c.file, n);
    kvo_sprites = 0;
    extrareset();
    bg = (unsigned char)c.bg_before;
    c.create();
    EXPECT_EQ(bg, c.bg_after) << c.scene;
    EXPECT_EQ(kvo_sprites, c.file ? (uint32_t)n : 0u) << c.scene;
    n++;
  }
}

// The update must also cope with an empty pool, so it runs here after the create.
TEST_F(SceneTest, ASceneWhoseFileIsMissingShowsOnlyItsBackground) {
  at_beat(9 * 64);
  lead2_create();
  lead2_update();
  EXPECT_EQ(kvo_sprites, 0u);
  EXPECT_EQ(bg, 255);
}

}  // namespace
