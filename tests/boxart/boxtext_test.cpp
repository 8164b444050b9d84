// The text form of box-art files and the boxart command line's dump and build.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <random>
#include <sstream>

#include "boxcli.h"
#include "boxtext.h"
#include "demotileset.h"
#include "fixtures.h"
#include "run_boxart.h"
#include "support/capture.h"
#include "support/files.h"

namespace {

// Every file of these tests lives in one scratch folder, removed at the end.
std::string temp(const std::string &name) {
  // A function-local static is made at the first call and destroyed at program exit. The tests
  // therefore share the folder and must not rely on a file name being unused.
  static const kvo_test::TempDir scratch("kvo-boxtext");
  return scratch.path() + "/" + name;
}

void write_file(const std::string &path, const std::string &text) {
  // A failed write is reported with its path but does not stop the calling test.
  EXPECT_TRUE(kvo_test::WriteFile(path, text)) << path;
}

std::string read_text(const std::string &path) {
  std::string text;
  kvo_test::ReadFile(path, &text);
  return text;
}

using kvo_test::Exists;

// Returns the tool's exit code: 0 for success, 1 for a failed build and 2 for wrong usage.
int run(const std::vector<std::string> &args) { return run_boxart(args); }

// Runs "boxart dump" and returns what it printed.
std::string dump_file(const std::string &path) {
  // The capture has to be open before the tool runs. Its text is taken before the exit code is
  // checked, so that a failure message cannot end up in the result.
  kvo_test::StdoutCapture out;
  const int rc = run({"dump", path});
  const std::string text = out.Take();
  EXPECT_EQ(rc, 0);
  return text;
}

// The demo atlas names, as the tool sees them.
void atlas_frames() {
  // Clearing comes first, as it would otherwise wipe the copied names. The table is copied byte
  // for byte, so its rows must have the layout of kvo_frame, and the count has to be set by hand.
  reset_pools({});
  memcpy(kvo_frame, demotileset, sizeof demotileset);
  kvo_frames = DEMO_TILESET_ROWS;
}

// Comparing bits tells -0 from 0 and lets a NaN equal itself, which == on floats does not.
uint32_t bits(float f) {
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

TEST(BoxText, FloatsPrintShortAndReadBackBitForBit) {
  const std::pair<float, const char *> cases[] = {
      {1.0f, "1"},       {0.1f, "0.1"},    {1.5f, "1.5"},  {-0.0f, "-0"},
      {0.0f, "0"},       {-90.0f, "-90"},  {1e-20f, "1e-20"}, {3.4e38f, "3.4e+38"},
      {INFINITY, "inf"}, {0.3333333f, "0.3333333"},
  };
  for (auto &c : cases) EXPECT_EQ(boxtext_float(c.first), c.second);
  // Every float survives text: a parse of the printed form gives its bits.
  std::mt19937 rng(7);
  atlas_frames();
  // Random bit patterns also reach infinities, denormals and NaNs. The fixed seed gives the same
  // patterns on each run, so a failure can be repeated.
  for (int i = 0; i < 20000; i++) {
    uint32_t b = rng();
    float f;
    memcpy(&f, &b, 4);
    // Goes through a whole scene line, so the parser's handling of the value is tested together
    // with the printing.
    const std::string line = "frame white1.png\nsprite 0 0 scale=" + boxtext_float(f) + "\n";
    std::vector<boxtext_sprite> sprites;
    std::string err;
    ASSERT_TRUE(boxtext_parse(line, "t", &sprites, &err)) << err;
    const float back = sprites[0].item.scale;
    ASSERT_EQ(bits(back), b) << line;
  }
}

// Canonical texts: build then dump gives them back, line for line.
TEST(BoxText, TextToBinaryToTextIsTheSameText) {
  // Canonical text leaves out whatever the parser would fill in: scale 1, a home equal to the
  // position, a base equal to the scale. So "scale=0.5 mode=pulse" alone means base 0.5, while
  // base=0.3 has to be written. The line with f32:7fc00001 is a NaN given by its bits, which a
  // plain "nan" could not keep.
  const char *texts[] = {
      "",
      "frame white1.png\nsprite 0 0\n",
      "frame \"\"\nsprite 5 5\nframe red1.png\nsprite -20 400 scale=0.25 rot=-45.5 spin=3\n",
      "frame ball0.png\n"
      "sprite 320 180 mode=jitter\n"
      "sprite 320 180 mode=jitter home=300,170\n"
      "sprite 10 10 scale=0.5 mode=pulse base=0.3 timing=-12\n"
      "sprite 10 10 scale=0.5 mode=pulse\n"
      "sprite 1 2 mode=7 extra1=-1 extra2=2147483647\n"
      "sprite -2147483648 2147483647 scale=f32:7fc00001 rot=inf home=0,0 base=0\n"
      "frame white1.png\nsprite 0 0\nframe ball0.png\nsprite 0 0\n",
  };
  const std::string txt = temp("canon.txt"), dat = temp("canon.dat");
  for (const char *t : texts) {
    SCOPED_TRACE(t);
    write_file(txt, t);
    // The dump below needs the file this build writes, so a failed build ends the test here.
    ASSERT_EQ(run({"build", txt, dat}), 0);
    EXPECT_EQ(dump_file(dat), t);
  }
  remove(txt.c_str());
  remove(dat.c_str());
}

TEST(BoxText, BinaryToTextToBinaryIsTheSameBytes) {
  // A file as the library's writer makes it: frames changing and coming back,
  // a frameless sprite first, odd values everywhere.
  atlas_frames();
  // Neighbours that differ need a new name record: none, 1, 71, 1, 0, none makes six names for
  // seven sprites.
  const uint32_t frames[] = {0xffffffffu, 1, 1, 71, 1, 0, 0xffffffffu};
  std::mt19937 rng(3);
  for (size_t i = 0; i < sizeof frames / sizeof frames[0]; i++) {
    kvo_sprite_t *s = kvo_sprite_create();
    s->frame = frames[i];
    s->x1 = (int)rng();
    s->y1 = (int)(rng() % 400);
    s->scale = (float)(rng() % 1000) / 333.0f;
    s->rotation = (float)(int)(rng() % 720) - 360.0f;
    // C++ does not fix the order in which arguments are evaluated, so these values may differ
    // between compilers. That does no harm, since the test compares two files made from the same
    // values. Odd sprites get a base equal to the scale, which the dump can leave out; even ones
    // get 0.1.
    extra[i] = make_extra((int)rng(), (int)(rng() % 4), (int)rng(), 0, (int)(rng() % 2 ? rng() : 0), s->y1,
                          i % 2 ? s->scale : 0.1f, (int)(rng() % 100));
  }
  const std::string a = temp("a.dat"), txt = temp("a.txt"), b = temp("b.dat");
  // Saved by the library and not by the tool, so the text form is checked against a file that the
  // tool did not make.
  boxart_save(a.c_str(), 0, (int)kvo_sprites);
  write_file(txt, dump_file(a));
  ASSERT_EQ(run({"build", txt, b}), 0);
  EXPECT_EQ(read_text(b), read_text(a));
  // Equal contents would also hold for two empty files; the size, 541 bytes, rules that out.
  EXPECT_EQ(read_text(a).size(), 6u * 33 + 7u * 49);
  for (auto &p : {a, txt, b}) remove(p.c_str());
}

TEST(BoxText, CommentsBlankLinesAndQuotesAreAccepted) {
  atlas_frames();
  const std::string text =
      "# a scene\n"
      "\n"
      "   frame   \"white1.png\"   # quoted\n"
      "sprite 1 2 scale=2 # two\r\n"
      "\tsprite 3 4\n"
      "frame white2.png";
  std::vector<boxtext_sprite> sprites;
  std::string err;
  ASSERT_TRUE(boxtext_parse(text, "t.txt", &sprites, &err)) << err;
  // The last line has no newline and names a frame that no sprite uses; neither is an error.
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0].frame, 1);
  EXPECT_EQ(sprites[0].line, 4);
  const float scale = sprites[0].item.scale;  // a copy: the packed field is unaligned
  EXPECT_EQ(scale, 2.0f);
  EXPECT_EQ(boxart_get_extra(&sprites[0].item).scale1, 2.0f);  // base follows scale
  const extra_t second = boxart_get_extra(&sprites[1].item);
  EXPECT_EQ(second.x1, 3);  // home follows the position
  EXPECT_EQ(second.y1, 4);
}

struct BadCase {
  const char *text;
  const char *message;  // expected in the error, after "<file>:<line>: "
  int line;
};

TEST(BoxText, UnreadableLinesNameFileLineAndWhatIsWrong) {
  const BadCase cases[] = {
      {"sprite 1 2\n", "sprite before any frame line", 1},
      {"frame white1.png\nsprite 1\n", "expected X and Y", 2},
      {"frame white1.png\nsprite x 2\n", "x: 'x' is not a whole number", 2},
      {"frame white1.png\nsprite 1 99999999999\n", "y: '99999999999' is not a whole number", 2},
      {"frame white1.png\n\nsprite 1 2 scal=3\n", "unknown key 'scal'", 3},
      {"frame white1.png\nsprite 1 2 scale=big\n", "scale: 'big' is not a number", 2},
      {"frame white1.png\nsprite 1 2 scale=1e39\n", "too large", 2},
      {"frame white1.png\nsprite 1 2 rot=f32:123456789\n", "hex digits", 2},
      {"frame white1.png\nsprite 1 2 spin=1.5\n", "spin: '1.5' is not a whole number", 2},
      {"frame white1.png\nsprite 1 2 mode=wobble\n", "mode: 'wobble' is not none, jitter, pulse", 2},
      {"frame white1.png\nsprite 1 2 home=5\n", "home: expected X,Y", 2},
      {"frame white1.png\nsprite 1 2 home=5,y\n", "home: 'y' is not a whole number", 2},
      {"frame white1.png\nsprite 1 2 spin=1 spin=2\n", "key 'spin' given twice", 2},
      {"frame white1.png\nsprite 1 2 jitter\n", "expected key=value, got 'jitter'", 2},
      {"frame white1.png\nsprite 1 2 \"q\"\n", "unexpected quoted text", 2},
      {"frame\n", "missing the frame name", 1},
      {"frame a.png b.png\n", "one name expected", 1},
      {"frame nosuch.png\n", "\"nosuch.png\" is not a frame of the atlas", 1},
      {"frame \"white1.png\n", "unterminated quoted name", 1},
      {"frame \"a\\qb\"\n", "bad escape", 1},
      {"frame \"a\\x00b\"\n", "NUL", 1},
      {"frame \"white1.png\"x\n", "text right after a closing quote", 1},
      {"frame abcdefghijklmnopqrstuvwxyz0123456\n", "longer than 31 bytes", 1},
      {"# ok\nbox 1 2\n", "unknown record 'box' (expected frame or sprite)", 2},
  };
  atlas_frames();
  // Each case gets its own list and error string, so nothing from the case before can satisfy a
  // check.
  for (const BadCase &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<boxtext_sprite> sprites;
    std::string err;
    EXPECT_FALSE(boxtext_parse(c.text, "scene.txt", &sprites, &err));
    // A match at position 0 means that the message starts with this prefix; rfind with position 0
    // looks nowhere else.
    EXPECT_EQ(err.rfind("scene.txt:" + std::to_string(c.line) + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // The message has to stay on one line, without a trailing newline.
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
    EXPECT_TRUE(sprites.empty());
  }
}

TEST(BoxText, TooBigForTheReaderIsAnError) {
  atlas_frames();
  std::string text = "frame white1.png\n";
  for (int i = 0; i < 1306; i++) text += "sprite 0 0\n";  // 33 + 1306*49 = 64027 bytes
  std::vector<boxtext_sprite> sprites;
  std::string err;
  EXPECT_FALSE(boxtext_parse(text, "big.txt", &sprites, &err));
  EXPECT_EQ(err.rfind("big.txt:1307: ", 0), 0u) << err;
}

// The bad line comes after two good ones, so a build that wrote its output while parsing would
// leave a partial file. Parsing has to finish before the output is opened.
TEST(BoxText, BuildWithABadLineWritesNothing) {
  const std::string txt = temp("bad.txt"), dat = temp("bad.dat");
  write_file(txt, "frame white1.png\nsprite 1 2\nsprite 3\n");
  // Removes any leftover first, or the check that no file appears would prove nothing.
  remove(dat.c_str());
  EXPECT_EQ(run({"build", txt, dat}), 1);
  EXPECT_FALSE(Exists(dat));
  write_file(dat, "old");
  EXPECT_EQ(run({"build", txt, dat}), 1);
  EXPECT_EQ(read_text(dat), "old");  // an existing file is left alone
  // An input that cannot be read must spare the output too.
  EXPECT_EQ(run({"build", temp("missing.txt"), dat}), 1);
  EXPECT_EQ(read_text(dat), "old");
  EXPECT_EQ(run({"build", txt}), 2);  // usage
  for (auto &p : {txt, dat}) remove(p.c_str());
}

TEST(BoxText, DumpShowsWhatTheReaderSkipsAsComments) {
  atlas_frames();
  // One item for each remark: a sprite before any name, an unknown name, a name with a byte after
  // its NUL, a record of kind 7, and a sprite record cut to 40 bytes.
  const bytes data = cat({sprite_rec(1, 1), name_rec("nosuch.png"), name_rec(std::string("white1.png\0x", 12)),
                          bytes{7}, bytes(48, 0), sprite_rec(2, 2), bytes(40, 2)});
  const std::string text = boxtext_dump(data.data(), data.size());
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Stops here on a wrong count, since the checks below index up to lines[6].
  ASSERT_EQ(lines.size(), 7u) << text;
  EXPECT_EQ(lines[0].rfind("# no frame name yet", 0), 0u);
  // sprite_rec() leaves the animation data zeroed. That differs from the defaults, home 1,1 and
  // base 1, so both keys have to be printed.
  EXPECT_EQ(lines[1], "sprite 1 1 home=0,0 base=0");
  EXPECT_NE(lines[2].find("frame nosuch.png  # not a frame of the atlas"), std::string::npos);
  // The NUL and the "x" behind it (hex 78) are shown because the text form of the name cannot
  // carry them.
  EXPECT_NE(lines[3].find("bytes after the name: 00 78"), std::string::npos);
  EXPECT_EQ(lines[4].rfind("# record of kind 7, skipped", 0), 0u);
  EXPECT_EQ(lines[5], "sprite 2 2 home=0,0 base=0");
  // The kind byte is counted in the 40, and the text after this point is free to change.
  EXPECT_EQ(lines[6].rfind("# sprite item cut short at the end (40 bytes), dropped", 0), 0u) << lines[6];
}

}  // namespace
