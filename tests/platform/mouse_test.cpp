// The mouse poll on packets fed through a pipe that stands in for the
// device (opened by its /dev/fd path, non-blocking like the device).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "kvolib_hooks.h"

namespace {

const int kWidth = 1000, kHeight = 800;
const int kUnwritten = -7777;
const char kNoDevice[] = "/nonexistent/kvo-mouse";

// One poll: the bytes written before it, its result and the published
// position (kUnwritten: the outputs must not be written).
struct Poll {
  std::vector<unsigned char> bytes;
  int result;
  int x, y;
};

struct MouseCase {
  const char *name;
  std::vector<Poll> polls;
};

// The cursor starts at x 640, y 400 from the bottom: published y 800 - 400.
const MouseCase kCases[] = {
    {"NoDataKeepsTheStartPosition", {{{}, 0, 640, 400}, {{}, 0, 640, 400}}},
    {"Right5", {{{0x08, 0x05, 0x00}, 0, 645, 400}}},
    {"Left5", {{{0x18, 0xFB, 0x00}, 0, 635, 400}}},
    {"Down2", {{{0x28, 0x00, 0xFE}, 0, 640, 402}}},
    {"Up3", {{{0x08, 0x00, 0x03}, 0, 640, 397}}},
    {"OverflowBitsIgnored", {{{0xC8, 0x05, 0x01}, 0, 645, 399}}},
    {"LeftButtonDropsTheMovement",
     {{{0x09, 0x0A, 0x00}, 1, kUnwritten, kUnwritten}, {{}, 0, 640, 400}}},
    {"RightButton", {{{0x0A, 0x00, 0x00}, 2, kUnwritten, kUnwritten}}},
    {"MiddleButton", {{{0x0C, 0x00, 0x00}, 4, kUnwritten, kUnwritten}}},
    {"TwoButtons", {{{0x0B, 0x00, 0x00}, 3, kUnwritten, kUnwritten}}},
    {"OnePacketPerPoll",
     {{{0x08, 0x01, 0x00, 0x08, 0x02, 0x00}, 0, 641, 400}, {{}, 0, 643, 400}, {{}, 0, 643, 400}}},
    {"OutOfStepCostsThreeBytesAndOneMore",
     {{{0x00, 0x11, 0x22, 0x33, 0x08, 0x05, 0x00}, 0, 645, 400}}},
    {"OutOfStepWithNothingAfter", {{{0x01, 0x02, 0x03}, 0, 640, 400}, {{0x08, 0x01, 0x00}, 0, 641, 400}}},
    {"PartialPacketIsDropped",
     {{{0x08, 0x05}, 0, 640, 400}, {{0x08, 0x01, 0x00}, 0, 641, 400}}},
    // x: -100 is kept, -101 puts it on the left edge.
    {"LeftBound",
     {{{0x18, 0x00, 0x00, 0x18, 0x00, 0x00, 0x18, 0x1C, 0x00}, 0, 384, 400},
      {{}, 0, 128, 400},
      {{}, 0, -100, 400},
      {{0x18, 0xFF, 0x00}, 0, 0, 400}}},
    // x: width + 100 is kept, one more puts it on the right edge.
    {"RightBound",
     {{{0x08, 0xFF, 0x00, 0x08, 0xCD, 0x00}, 0, 895, 400},
      {{}, 0, 1100, 400},
      {{0x08, 0x01, 0x00}, 0, 1000, 400}}},
    // y (upwards): height + 600 is kept (published -600), one more: published 0.
    {"TopBoundHas600Margin",
     {{{0x08, 0x00, 0xFF, 0x08, 0x00, 0xFF, 0x08, 0x00, 0xFF, 0x08, 0x00, 0xEB}, 0, 640, 145},
      {{}, 0, 640, -110},
      {{}, 0, 640, -365},
      {{}, 0, 640, -600},
      {{0x08, 0x00, 0x01}, 0, 640, 0}}},
    // y below -100 goes to 0: published height.
    {"BottomBound",
     {{{0x28, 0x00, 0x00, 0x28, 0x00, 0x0C}, 0, 640, 656},
      {{}, 0, 640, 900},
      {{0x28, 0x00, 0xFF}, 0, 640, 800}}},
};

class MouseTest : public ::testing::TestWithParam<MouseCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    path_ = "/dev/fd/" + std::to_string(fds_[0]);
    kvo_platform_set_mouse_device(path_.c_str());
    kvo_screen_width = kWidth;
    kvo_screen_height = kHeight;
  }
  void TearDown() override {
    kvo_platform_set_mouse_device(kNoDevice);
    close(fds_[0]);
    close(fds_[1]);
  }
  int fds_[2] = {-1, -1};
  std::string path_;
};

TEST_P(MouseTest, Polls) {
  int n = 0;
  for (const Poll &p : GetParam().polls) {
    if (!p.bytes.empty()) {
      ASSERT_EQ(write(fds_[1], p.bytes.data(), p.bytes.size()), (ssize_t)p.bytes.size());
    }
    int x = kUnwritten, y = kUnwritten;
    EXPECT_EQ(get_mouse(&x, &y), p.result) << "poll " << n;
    EXPECT_EQ(x, p.x) << "poll " << n;
    EXPECT_EQ(y, p.y) << "poll " << n;
    n++;
  }
}

INSTANTIATE_TEST_SUITE_P(Packets, MouseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MouseCase> &i) { return i.param.name; });

uint64_t fake_now_ms;
uint64_t FakeNow() { return fake_now_ms; }

TEST(MouseDeviceTest, MissingDeviceKeepsTheStartAndIsLookedForOnceASecond) {
  char dir[] = "/tmp/kvo_mouse_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/mouse0";
  fake_now_ms = 5000;
  kvo_platform_set_clock(FakeNow);
  kvo_platform_set_mouse_device(path.c_str());
  kvo_screen_width = kWidth;
  kvo_screen_height = 600;
  int x = kUnwritten, y = kUnwritten;
  EXPECT_EQ(get_mouse(&x, &y), 0);  // looked for at 5000 ms: missing
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 600 - 400);
  // The device appears; polls within the second do not open it.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  for (uint64_t t : {5000u, 5001u, 5500u, 5999u}) {
    fake_now_ms = t;
    EXPECT_EQ(get_mouse(&x, &y), 0);
    int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_LT(writer, 0) << "opened by the poll at " << t << " ms";
    if (writer >= 0) close(writer);
  }
  // A second after the last look, the next poll opens it.
  fake_now_ms = 6000;
  EXPECT_EQ(get_mouse(&x, &y), 0);
  int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0) << "the poll did not open the device";
  const unsigned char packet[] = {0x08, 0x03, 0x00};
  ASSERT_EQ(write(writer, packet, 3), 3);
  EXPECT_EQ(get_mouse(&x, &y), 0);
  EXPECT_EQ(x, 643);
  close(writer);
  // Setting a device looks for it at the next poll, whatever the time.
  unlink(path.c_str());
  kvo_platform_set_mouse_device(path.c_str());
  EXPECT_EQ(get_mouse(&x, &y), 0);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  kvo_platform_set_mouse_device(path.c_str());
  EXPECT_EQ(get_mouse(&x, &y), 0);
  writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_GE(writer, 0) << "a newly set device is looked for at once";
  if (writer >= 0) close(writer);
  kvo_platform_set_mouse_device(kNoDevice);
  kvo_platform_set_clock(nullptr);
  unlink(path.c_str());
  rmdir(dir);
}

TEST(MouseDeviceTest, TheBoundsFollowTheWindowSizeOfEachPoll) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string path = "/dev/fd/" + std::to_string(fds[0]);
  kvo_platform_set_mouse_device(path.c_str());
  kvo_screen_width = 2000;
  kvo_screen_height = 800;
  int x, y;
  const unsigned char right[] = {0x08, 0xFF, 0x00};
  for (int i = 0; i < 3; i++) {  // 640 + 3 * 255 = 1405
    ASSERT_EQ(write(fds[1], right, 3), 3);
    get_mouse(&x, &y);
  }
  EXPECT_EQ(x, 1405);
  kvo_screen_width = 1000;  // now beyond 1000 + 100: back onto the new edge
  ASSERT_EQ(write(fds[1], right, 3), 3);
  get_mouse(&x, &y);
  EXPECT_EQ(x, 1000);
  kvo_platform_set_mouse_device(kNoDevice);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
