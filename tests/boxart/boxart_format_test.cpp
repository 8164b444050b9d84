// The box-art reader and writer over small byte fixtures.
#include <gtest/gtest.h>
#include <stdio.h>


#include "fixtures.h"
#include "support/files.h"

namespace {

// Checks the binary scene format in both directions. For reading, fixtures are built from
// name_rec() and sprite_rec(), passed to boxart_load() through load_exact(), and the sprite pool
// and extra are inspected. For writing, save_frames() fills the pool, boxart_save() writes a range
// of slots, and the bytes are read back or loaded again. A name record applies to the sprites
// after it, so record order matters throughout. The pools are globals that loading appends to, so
// a test that loads after filling them first sets kvo_sprites back to 0.
const std::string long31 = "abcdefghijklmnopqrstuvwxyz01234";  // 31 bytes

class BoxartFormat : public ::testing::Test {
 protected:
  // The names become frames 0 to 3 in this order, and the frame numbers expected below depend on
  // it.
  void SetUp() override { reset_pools({"zero.png", "a.png", "b.png", long31}); }
  std::string temp(const char *name) { return scratch_.path() + "/" + name; }
  kvo_test::TempDir scratch_{"kvo-boxart"};  // removed with all it holds
};

bytes read_all(const std::string &path) {
  std::string text;
  kvo_test::ReadFile(path, &text);
  return bytes(text.begin(), text.end());
}

// The length of frames is also the number of sprites the data must yield, so an empty list means
// that nothing is made.
struct ReadCase {
  const char *what;
  bytes data;
  std::vector<uint32_t> frames;  // frame of each sprite made, in order
};

// A name record takes 33 bytes and any other kind 49, and reading ends once 32 or fewer are left.
// With 33 to 48 bytes left, a sprite or unknown item is still looked at but yields nothing. In the
// out-of-step case 1 + 10 + 33 + 5 = 49 bytes are skipped, so b.png is never seen and the sprite
// keeps frame 0.
TEST_F(BoxartFormat, EdgeCasesOfTheReader) {
  const uint32_t none = 0xffffffffu;
  // Fills the name field to its last byte; the first 31 bytes are the name of frame 3.
  std::string full32 = long31 + "X";  // 32 bytes, no NUL
  const bytes unknown49 = cat({bytes{7}, bytes(48, 0xee)});
  const ReadCase cases[] = {
      {"no data", {}, {}},
      {"32 bytes yield nothing", bytes(32, BOXART_SPRITE), {}},
      {"a lone 33-byte frame name only sets the frame", name_rec("a.png"), {}},
      {"sprites before any frame name get frame 0", cat({sprite_rec(1, 2), sprite_rec(3, 4)}), {0, 0}},
      {"a frame name sets the frame of what follows",
       cat({name_rec("b.png"), sprite_rec(1, 1), name_rec("a.png"), sprite_rec(2, 2)}), {2, 1}},
      {"of two names in a row the second counts",
       cat({name_rec("a.png"), name_rec("b.png"), sprite_rec(1, 1)}), {2}},
      {"a name of 32 bytes without NUL is looked up by its first 31",
       cat({name_rec(full32), sprite_rec(1, 1)}), {3}},
      {"the name stops at the first NUL, whatever follows it",
       cat({name_rec(std::string("a.png\0junk", 10)), sprite_rec(1, 1)}), {1}},
      {"an unknown name gives frame -1 up to the next name",
       cat({name_rec("nosuch.png"), sprite_rec(1, 1), sprite_rec(2, 2), name_rec("a.png"),
            sprite_rec(3, 3)}),
       {none, none, 1}},
      {"an unknown kind is skipped as 49 bytes",
       cat({name_rec("a.png"), unknown49, sprite_rec(1, 1)}), {1}},
      // Kind 7 with only 10 bytes: the skip swallows the name record behind
      // it and lands on the sprite 49 bytes after the kind byte.
      {"a short unknown record throws the reader out of step",
       cat({bytes{7}, bytes(10, 0), name_rec("b.png"), bytes(5, 0), sprite_rec(1, 1)}), {0}},
      {"a sprite item cut short by the end is dropped",
       cat({name_rec("a.png"), sprite_rec(1, 1), head(sprite_rec(2, 2), 48)}),
       {1}},
      {"33 bytes of a cut-short sprite item are dropped",
       cat({sprite_rec(1, 1), head(sprite_rec(2, 2), 33)}), {0}},
      {"an unknown kind cut short by the end is skipped",
       cat({sprite_rec(1, 1), bytes{9}, bytes(40, 2)}), {0}},
      {"up to 32 trailing bytes are ignored",
       cat({sprite_rec(1, 1), head(name_rec("a.png"), 32)}), {0}},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Loading appends, so sprites left by the case before would spoil the count and the indices.
    reset_pools({"zero.png", "a.png", "b.png", long31});
    kvo_sprites = 0;
    load_exact(c.data);
    // Stops the test on a wrong count, before the loop compares slots that may never have been
    // filled.
    ASSERT_EQ(kvo_sprites, c.frames.size());
    for (size_t i = 0; i < c.frames.size(); i++) {
      EXPECT_EQ(kvo_sprite[i].frame, c.frames[i]) << "sprite " << i;
      EXPECT_EQ(kvo_sprite[i].used, 1u);
    }
  }
}

TEST_F(BoxartFormat, FieldsAreLittleEndianAtTheirOffsets) {
  bytes rec(49);
  rec[0] = BOXART_SPRITE;
  // x1 = -2, y1 = 0x01020304, scale = 1.5 (0x3fc00000), rotation = -90 (0xc2b40000)
  const unsigned char body[48] = {
      0xfe, 0xff, 0xff, 0xff, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xc0, 0x3f, 0x00, 0x00, 0xb4, 0xc2,
      0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x22, 0x00, 0x00, 0x80,
      0x64, 0x00, 0x00, 0x00, 0x38, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x3f, 0xf6, 0xff, 0xff, 0xff};
  memcpy(&rec[1], body, 48);
  kvo_sprite[0].visible = 0;  // what an earlier occupant left
  load_exact(rec);
  ASSERT_EQ(kvo_sprites, 1u);
  const kvo_sprite_t &s = kvo_sprite[0];
  // Visibility is not in the record, so the loader has to set it; otherwise the 0 left in the slot
  // would hide the new sprite.
  EXPECT_EQ(s.visible, 1u);
  EXPECT_EQ(s.x1, -2);
  EXPECT_EQ(s.y1, 0x01020304);
  EXPECT_EQ(s.scale, 1.5f);
  EXPECT_EQ(s.rotation, -90.0f);
  const extra_t &e = extra[0];
  // The animation fields follow from body byte 16, four bytes each. The home y is at byte 36: 38
  // ff ff ff reads as 0xffffff38, which is -200.
  EXPECT_EQ(e.delta_rot, 5);
  EXPECT_EQ(e.animationmode, 2);
  EXPECT_EQ(e.extra1, 0x11);
  // The top bit is set here, so this also checks that the highest byte lands in the sign bit.
  EXPECT_EQ(e.extra2, (int)0x80000022u);
  EXPECT_EQ(e.x1, 100);
  EXPECT_EQ(e.y1, -200);
  EXPECT_EQ(e.scale1, 0.5f);
  EXPECT_EQ(e.timing, -10);

  // Both calls take the record from its kind byte on. The output buffer starts zeroed, so the
  // comparison also proves that the encoder writes the kind byte.
  boxart_ver2_t item;
  boxart_decode_sprite(rec.data(), &item);
  bytes again(49);
  boxart_encode_sprite(&item, again.data());
  EXPECT_EQ(again, rec);
}

TEST_F(BoxartFormat, AppendsAfterTheCountWithExtraIndexForIndex) {
  // Only the count is raised; slots 0 to 6 stay zeroed, so a write below the count would show.
  kvo_sprites = 7;
  const extra_t e = make_extra(3, 1, 0, 0, 10, 20, 0.0f, 0);
  load_exact(cat({name_rec("b.png"), sprite_rec(10, 20, 2.0f, 0.0f, e), sprite_rec(30, 40)}));
  ASSERT_EQ(kvo_sprites, 9u);
  EXPECT_EQ(kvo_sprite[7].x1, 10);
  EXPECT_EQ(kvo_sprite[8].x1, 30);
  EXPECT_TRUE(same_extra(extra[7], e));
  EXPECT_EQ(extra[8].delta_rot, 0);
  EXPECT_EQ(kvo_sprite[6].used, 0u);  // below the count: untouched
}

// Two slots are free for three sprites, whose spins of 1, 2 and 3 tell which item reached which
// slot. The third must leave no trace.
TEST_F(BoxartFormat, FullPoolStopsTheReaderWithoutWritingForLostItems) {
  kvo_sprites = KVO_MAX_SPRITES - 2;
  const extra_t sentinel = make_extra(77, 77, 77, 77, 77, 77, 77.0f, 77);
  for (int i = 0; i < KVO_MAX_SPRITES; i++) extra[i] = sentinel;
  const bytes data = cat({name_rec("a.png"), sprite_rec(1, 1, 1, 0, make_extra(1, 0, 0, 0, 0, 0, 0, 0)),
                          sprite_rec(2, 2, 1, 0, make_extra(2, 0, 0, 0, 0, 0, 0, 0)),
                          sprite_rec(3, 3, 1, 0, make_extra(3, 0, 0, 0, 0, 0, 0, 0))});
  load_exact(data);
  EXPECT_EQ(kvo_sprites, (uint32_t)KVO_MAX_SPRITES);
  EXPECT_EQ(extra[KVO_MAX_SPRITES - 2].delta_rot, 1);
  EXPECT_EQ(extra[KVO_MAX_SPRITES - 1].delta_rot, 2);
  EXPECT_EQ(kvo_sprite[KVO_MAX_SPRITES - 1].x1, 2);
  // The lost item must not fall back to index 0, and the sentinel there would show it.
  EXPECT_TRUE(same_extra(extra[0], sentinel));
}

TEST_F(BoxartFormat, LoadFileReadsAtMost64000Bytes) {
  // One name and 1400 sprites: 68633 bytes. The first 64000 hold the name and
  // 1305 whole sprites; the 1306th straddles the cut and is dropped.
  bytes data = name_rec("a.png");
  // The index is stored as x, so the last sprite loaded can be told from its position. After the
  // name, 63967 bytes hold 1305 * 49 = 63945, and the 22 left over are too few for another record.
  for (int i = 0; i < 1400; i++) {
    const bytes s = sprite_rec(i, 0);
    data.insert(data.end(), s.begin(), s.end());
  }
  const std::string path = temp("big.dat");
  ASSERT_TRUE(kvo_test::WriteFile(path, std::string(data.begin(), data.end())));
  boxart_loadfile(path.c_str());
  remove(path.c_str());
  ASSERT_EQ(kvo_sprites, 1305u);
  EXPECT_EQ(kvo_sprite[1304].x1, 1304);
  EXPECT_EQ(kvo_sprite[1304].frame, 1u);
}

// Neither case reports anything to the caller; the unchanged count is what shows that nothing was
// loaded.
TEST_F(BoxartFormat, LoadFileOfAMissingOrEmptyFileLoadsNothing) {
  boxart_loadfile("/nonexistent/dir/scene.dat");
  EXPECT_EQ(kvo_sprites, 0u);
  const std::string path = temp("empty.dat");
  ASSERT_TRUE(kvo_test::WriteFile(path, ""));
  boxart_loadfile(path.c_str());
  remove(path.c_str());
  EXPECT_EQ(kvo_sprites, 0u);
}

// Sprites with the given frames at x = index, then the writer over all of them.
bytes save_frames(const std::string &path, const std::vector<uint32_t> &frames) {
  // Starting from an empty pool makes the sprite created in round i use slot i, which is what ties
  // it to extra[i] below.
  kvo_sprites = 0;
  for (size_t i = 0; i < frames.size(); i++) {
    kvo_sprite_t *s = kvo_sprite_create();
    s->frame = frames[i];
    s->x1 = (int)i;
    s->y1 = -(int)i;
    s->scale = 0.25f * (float)(i + 1);
    s->rotation = 10.0f * (float)i;
    // Alternates 0 and 1 so that the round trip can show that this field is not stored.
    s->visible = (uint32_t)(i % 2);
    extra[i] = make_extra((int)i, 2, 1, -1, (int)i + 5, 6, 0.75f, -(int)i);
  }
  // The end of the range is exclusive: slots 0 to size - 1 are written.
  boxart_save(path.c_str(), 0, (int)frames.size());
  return read_all(path);
}

// Frame 1 is named again when it returns after frame 2, since the writer compares only with the
// sprite before. Frames 1, 1, 2, 1, 1 thus need three names, 3 * 33 + 5 * 49 = 344 bytes.
TEST_F(BoxartFormat, WriterEmitsANameWheneverTheFrameChanges) {
  const std::string path = temp("runs.dat");
  const bytes data = save_frames(path, {1, 1, 2, 1, 1});
  std::vector<int> kinds;
  // Steps from kind byte to kind byte, by 33 after a name and 49 after a sprite.
  for (size_t p = 0; p < data.size(); p += data[p] == BOXART_FRAMENAME ? 33 : 49) kinds.push_back(data[p]);
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 2, 1, 2, 1, 2, 2}));
  EXPECT_EQ(data.size(), 3u * 33 + 5u * 49);
  EXPECT_EQ(bytes(data.begin(), data.begin() + 33), name_rec("a.png"));
  remove(path.c_str());
}

TEST_F(BoxartFormat, WrittenFileReadsBackTheSameSprites) {
  const std::string path = temp("round.dat");
  const std::vector<uint32_t> frames = {2, 0, 0, 3, 2, 1};
  save_frames(path, frames);
  // Copies are needed because loading writes into the same slots.
  std::vector<kvo_sprite_t> before(kvo_sprite, kvo_sprite + frames.size());
  std::vector<extra_t> before_extra(extra, extra + frames.size());
  const bytes first_bytes = read_all(path);

  kvo_sprites = 0;
  // Clears the old animation data, so that matching values afterwards can only have come from the
  // file.
  extrareset();
  boxart_loadfile(path.c_str());
  ASSERT_EQ(kvo_sprites, frames.size());
  for (size_t i = 0; i < frames.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kvo_sprite[i].frame, frames[i]);
    EXPECT_EQ(kvo_sprite[i].x1, before[i].x1);
    EXPECT_EQ(kvo_sprite[i].y1, before[i].y1);
    EXPECT_EQ(kvo_sprite[i].scale, before[i].scale);
    EXPECT_EQ(kvo_sprite[i].rotation, before[i].rotation);
    EXPECT_EQ(kvo_sprite[i].visible, 1u);  // the file holds no visibility
    EXPECT_TRUE(same_extra(extra[i], before_extra[i]));
  }
  // Writes over the same path from the loaded pool; equal bytes mean that a load and save changes
  // nothing the file stores.
  boxart_save(path.c_str(), 0, (int)kvo_sprites);
  EXPECT_EQ(read_all(path), first_bytes);
  remove(path.c_str());
}

TEST_F(BoxartFormat, SpriteWithoutFrameComesBackWithoutFrame) {
  const std::string path = temp("noframe.dat");
  const uint32_t none = 0xffffffffu;
  // First sprite frameless: its empty name keeps the reader from frame 0.
  // 500 lies past kvo_frames: also stored as no frame, never looked up.
  const bytes data = save_frames(path, {none, 1, none, 500});
  EXPECT_EQ(bytes(data.begin(), data.begin() + 33), name_rec(""));
  kvo_sprites = 0;
  boxart_loadfile(path.c_str());
  ASSERT_EQ(kvo_sprites, 4u);
  EXPECT_EQ(kvo_sprite[0].frame, none);
  EXPECT_EQ(kvo_sprite[1].frame, 1u);
  EXPECT_EQ(kvo_sprite[2].frame, none);
  // The number 500 itself is lost: it comes back as 0xffffffff like the other frameless sprites.
  EXPECT_EQ(kvo_sprite[3].frame, none);
  remove(path.c_str());
}

TEST_F(BoxartFormat, WriterCopiesAllNameBytesAsTheyStand) {
  // Puts bytes behind the NUL. A writer that copied the name as a C string would lose "tail" and
  // store zeros there.
  memcpy(kvo_frame[1].source_name, "a.png\0tail", 10);
  const std::string path = temp("tail.dat");
  const bytes data = save_frames(path, {1});
  EXPECT_EQ(bytes(data.begin(), data.begin() + 33), name_rec(std::string("a.png\0tail", 10)));
  remove(path.c_str());
}

TEST_F(BoxartFormat, EmptyRangeWritesAnEmptyFile) {
  const std::string path = temp("emptyrange.dat");
  save_frames(path, {1, 2, 3});  // leaves a non-empty file
  ASSERT_FALSE(read_all(path).empty());
  // An empty range, a reversed one and one that lies wholly below slot 0. Each must still truncate
  // the file, not leave the old scene in it.
  for (auto range : {std::pair<int, int>{2, 2}, {3, 1}, {-5, 0}}) {
    boxart_save(path.c_str(), range.first, range.second);
    EXPECT_TRUE(read_all(path).empty()) << range.first << ".." << range.second;
  }
  remove(path.c_str());
}

TEST_F(BoxartFormat, WriterKeepsToThePool) {
  const std::string path = temp("clamp.dat");
  // The writer goes by the range it is given and not by the count, so the zeroed last slot is
  // written even with no sprites. It costs one name and one sprite record.
  kvo_sprites = 0;
  boxart_save(path.c_str(), KVO_MAX_SPRITES - 1, KVO_MAX_SPRITES + 100);
  EXPECT_EQ(read_all(path).size(), 33u + 49u);  // just slot 4999
  remove(path.c_str());
}

}  // namespace
