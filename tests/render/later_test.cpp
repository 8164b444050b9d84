// kvo_loadframeset_later: frames go out while the picture decodes, the
// first frame with a sprite waits for its pixels and shows what a load made
// at once shows, a file its header refuses is refused at once as
// kvo_loadframeset refuses it, and a picture damaged past its header ends
// the program with its lines and status 1.
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gl_support.h"
#include "support/files.h"

using namespace kvo_render_test;

namespace {

std::mutex gate_lock;
std::condition_variable gate_moved;
bool gate_open = false;
std::atomic<bool> at_gate{false};

void Gate() {
  std::unique_lock<std::mutex> hold(gate_lock);
  at_gate = true;
  gate_moved.wait(hold, [] { return gate_open; });
}

void OpenGate() {
  std::lock_guard<std::mutex> hold(gate_lock);
  gate_open = true;
  gate_moved.notify_all();
}

std::string Bytes(const std::vector<unsigned char> &v) { return std::string(v.begin(), v.end()); }

const kvo_frame_t kRows[2] = {Frame("a", 0, 0, 0, 0, 8, 8), Frame("b", 8, 8, 0, 0, 16, 16)};

class Later : public testing::Test {
 protected:
  void SetUp() override {
    EnsureWindow();
    ResetPools();
    WatchSwaps();
    gate_open = false;
    at_gate = false;
  }
  void TearDown() override {
    OpenGate();
    kvo_loadframeset_wait();
    kvo_platform_set_decode_gate(nullptr);
    ResetPools();
  }
  std::string Write(const std::string &name, const std::string &bytes) {
    const std::string path = dir_.path() + "/" + name;
    EXPECT_TRUE(kvo_test::WriteFile(path, bytes)) << path;
    return path;
  }
  // The frame of two sprites, as it is shown.
  std::vector<uint8_t> SpriteFrame() {
    Sprite(0, 10, 10, 0, 1.0f, 0.0f);
    Sprite(1, 40, 20, 1, 2.0f, 30.0f);
    kvo_clear(30, 30, 30, 255);
    kvo_render_to_screen();
    return LastFrame();
  }
  kvo_test::TempDir dir_{"kvo-later"};
};

TEST_F(Later, FramesGoOutWhileThePictureDecodesAndTheFirstSpriteWaitsForIt) {
  const std::string path = Write("atlas.png", Bytes(TestPng(64, 64)));
  kvo_platform_set_decode_gate(Gate);
  ASSERT_EQ(kvo_loadframeset_later(path.c_str(), kRows, 2, nullptr), 0);
  EXPECT_STREQ(kvo_loadframeset_failure(), "");
  EXPECT_EQ(kvo_framesets, 1u);
  EXPECT_EQ(kvo_frames, 2u);
  EXPECT_EQ(kvo_frameset[0].size, 64u);
  EXPECT_EQ(kvo_findframe("b"), 1);
  const int swaps = SwapCount();
  for (int i = 0; i < 3; i++) {
    kvo_clear(30, 30, 30, 255);
    kvo_render_to_screen();
  }
  EXPECT_EQ(SwapCount(), swaps + 3);
  EXPECT_EQ(kvo_loadframeset_decoded(0), 0) << "the frames waited for the decode";
  // The gate opens from elsewhere once the decode stands at it, while the
  // frame with sprites waits for the pixels.
  std::thread opener([] {
    while (!at_gate) usleep(1000);
    usleep(20000);
    OpenGate();
  });
  const std::vector<uint8_t> later = SpriteFrame();
  opener.join();
  EXPECT_EQ(kvo_loadframeset_decoded(0), 1);

  ResetPools();
  ASSERT_EQ(kvo_loadframeset(path.c_str(), nullptr, 0, kRows, 2), 0);
  EXPECT_EQ(SpriteFrame(), later);
}

TEST_F(Later, PixelsDecodedAreInAfterAFrameWithoutSprites) {
  const std::string path = Write("atlas.png", Bytes(TestPng(64, 64)));
  ASSERT_EQ(kvo_loadframeset_later(path.c_str(), kRows, 2, nullptr), 0);
  ASSERT_EQ(kvo_loadframeset_decoded(1), 1);
  kvo_render_to_screen();  // takes them in after it
  // Gone from the decoder: a gate set now is never passed, and the frame
  // with sprites shows them without waiting for anything.
  kvo_platform_set_decode_gate(Gate);
  const std::vector<uint8_t> later = SpriteFrame();
  EXPECT_FALSE(at_gate);
  ResetPools();
  ASSERT_EQ(kvo_loadframeset(path.c_str(), nullptr, 0, kRows, 2), 0);
  EXPECT_EQ(SpriteFrame(), later);
}

// What its header refuses, the load refuses at once, as kvo_loadframeset
// does: the same result, words, messages and pools.
struct HeaderCase {
  const char *name;
  std::string (*bytes)();
};

const HeaderCase kHeaderCases[] = {
    {"Missing", nullptr},
    {"NotAPng", [] { return std::string("GIF89a and then some"); }},
    {"TooSmallForTheRows", [] { return Bytes(TestPng(16, 16)); }},
    {"NotSquare", [] { return Bytes(TestPng(32, 16)); }},
    {"DamagedAndTooSmall", [] { return Bytes(TestPng(16, 16)).substr(0, 60); }},
};

class LaterHeader : public Later, public testing::WithParamInterface<HeaderCase> {};

TEST_P(LaterHeader, IsRefusedAtOnceAsALoadMadeAtOnce) {
  std::string path = dir_.path() + "/atlas.png";
  if (GetParam().bytes) path = Write("atlas.png", GetParam().bytes());
  struct Result {
    int32_t result;
    std::string failure, said;
    uint32_t framesets, frames;
  } at_once{}, later{};
  for (Result *r : {&at_once, &later}) {
    ResetPools();
    LogCapture log;
    r->result = r == &later ? kvo_loadframeset_later(path.c_str(), kRows, 2, nullptr)
                            : kvo_loadframeset(path.c_str(), nullptr, 0, kRows, 2);
    r->said = log.Take();
    r->failure = kvo_loadframeset_failure();
    r->framesets = kvo_framesets;
    r->frames = kvo_frames;
  }
  EXPECT_NE(at_once.failure, "");
  EXPECT_EQ(later.result, at_once.result);
  EXPECT_EQ(later.failure, at_once.failure);
  EXPECT_EQ(later.said, at_once.said);
  EXPECT_EQ(later.framesets, 0u);
  EXPECT_EQ(later.frames, 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, LaterHeader, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase> &i) { return std::string(i.param.name); });

void SayRefused(const char *failure) { kvo_say("the atlas: %s; nothing to show", failure); }

// Damaged past a header that fits: the program ends when the decode ends,
// with LodePNG's line, then the program's (or the file's) line, status 1.
struct DamageCase {
  const char *name;
  void (*refused)(const char *);
  const char *line;  // a pattern of the last line
};

const DamageCase kDamageCases[] = {
    {"ProgramSaysItsLine", SayRefused, "the atlas: a damaged PNG \\(.*\\); nothing to show"},
    {"FileNamedWithoutOne", nullptr, "atlas.png: a damaged PNG \\(.*\\)"},
};

class LaterDamaged : public Later, public testing::WithParamInterface<DamageCase> {};

TEST_P(LaterDamaged, EndsTheProgramWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string png = Bytes(TestPng(64, 64));
  const std::string path = Write("atlas.png", png.substr(0, png.size() - 20));
  EXPECT_EXIT(
      {
        EnsureWindow();
        ResetPools();
        if (kvo_loadframeset_later(path.c_str(), kRows, 2, GetParam().refused) != 0 ||
            *kvo_loadframeset_failure())
          _exit(3);  // refused at once: not the case under test
        for (int i = 0; i < 3; i++) kvo_render_to_screen();
        kvo_loadframeset_wait();
        _exit(0);
      },
      testing::ExitedWithCode(1), std::string("\\[lodepng\\] [^\n]*\n[^\n]*") + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Refused, LaterDamaged, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase> &i) { return std::string(i.param.name); });

}  // namespace
