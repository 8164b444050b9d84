// A scene file that is empty or damaged (not box-art bytes, cut short,
// names the atlas lacks, more than the reader reads) loads what can be
// read, after one line that names the file and what is wrong with it.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "support/capture.h"
#include "support/files.h"

namespace {

// This overload hides the cat of fixtures.h for the whole namespace: unqualified lookup stops
// here, and a braced list has no type that could bring the other one in.
bytes cat(std::vector<bytes> parts) {
  bytes all;
  for (const bytes &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The counts in said and in sprites are checked apart and may differ: with names the atlas lacks,
// the line speaks of 2 sprites while the pool holds 4.
struct DamagedCase {
  const char *name;
  bytes data;
  const char *said;  // after "<program>: <file>: "
  uint32_t sprites;  // made in the pool
};

TEST(BoxartDamaged, LoadFileSaysWhatIsWrongInOneLineAndLoadsWhatItCan) {
  // 33 + 49 + 49 = 131 bytes, so a record appended to good starts at byte 131.
  const bytes good = cat({name_rec("a.png"), sprite_rec(1, 2), sprite_rec(3, 4)});
  const bytes whole = sprite_rec(5, 6);
  // 40 of a sprite record's 49 bytes, so the kind byte is valid but the record is not whole.
  const bytes cut(whole.begin(), whole.begin() + 40);
  bytes big = name_rec("a.png");
  // 33 + 1400 * 49 = 68633 bytes, 4633 past the 64000 that are read. After the name, 63967 bytes
  // hold 1305 whole sprites.
  for (int i = 0; i < 1400; i++) big = cat({big, sprite_rec(i, 0)});
  const std::vector<DamagedCase> cases = {
      {"empty", {}, "empty; the scene goes on without its sprites", 0},
      {"text", bytes(100, 'n'),
       "damaged (a record of unknown kind 110 at byte 0 and 1 more; its last 2 bytes are no whole "
       "record); the scene goes on without its sprites",
       0},
      {"only names", cat({name_rec("a.png"), name_rec("b.png")}),
       "damaged (no sprites); the scene goes on without its sprites", 0},
      {"cut short", cat({good, cut}),
       "damaged (its last 40 bytes are no whole record); the scene goes on with 2 sprites", 2},
      {"unknown record between sprites", cat({good, bytes(49, 9), sprite_rec(7, 8)}),
       "damaged (a record of unknown kind 9 at byte 131); the scene goes on with 3 sprites", 3},
      {"names the atlas lacks",
       cat({name_rec("nothere.png"), sprite_rec(1, 1), name_rec("gone.png"), sprite_rec(2, 2), good}),
       "damaged (frame \"nothere.png\" is not in the atlas and 1 more); the scene goes on with 2 "
       "sprites",
       4},
      {"larger than the reader reads", big,
       "damaged (longer than 64000 bytes: 4633 are never read); the scene goes on with 1305 "
       "sprites",
       1305},
  };
  kvo_test::TempDir dir("kvo-boxart-damaged");
  for (const DamagedCase &c : cases) {
    // Every case needs empty pools, or kvo_sprites would still count the sprites of the case
    // before.
    reset_pools({"zero.png", "a.png", "b.png"});
    const std::string path = dir.path() + "/scene.dat";
    ASSERT_TRUE(kvo_test::WriteFile(path, std::string(c.data.begin(), c.data.end())));
    kvo_test::StderrCapture err;
    boxart_loadfile(path.c_str());
    // Comparing the whole capture also proves that there is no second line.
    EXPECT_EQ(err.Take(), std::string(kvo_program_name()) + ": " + path + ": " + c.said + "\n") << c.name;
    EXPECT_EQ(kvo_sprites, c.sprites) << c.name;
  }
}

TEST(BoxartDamaged, AWholeFileSaysNothing) {
  reset_pools({"zero.png", "a.png", "b.png"});
  kvo_test::TempDir dir("kvo-boxart-damaged");
  // An empty frame name is not reported as one that the atlas lacks.
  const bytes data = cat({name_rec("a.png"), sprite_rec(1, 2), name_rec(""), sprite_rec(3, 4)});
  const std::string path = dir.path() + "/scene.dat";
  ASSERT_TRUE(kvo_test::WriteFile(path, std::string(data.begin(), data.end())));
  kvo_test::StderrCapture err;
  boxart_loadfile(path.c_str());
  EXPECT_EQ(err.Take(), "");
  EXPECT_EQ(kvo_sprites, 2u);
}

}  // namespace
