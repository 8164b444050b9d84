// A mouse device that never gets into step, and windows at the edge of int:
// each poll reads a bounded number of bytes and its arithmetic stays in range.
#include <limits.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "kvolib_hooks.h"
#include "support/process.h"

namespace {

const char kNoDevice[] = "/nonexistent/kvo-mouse";

TEST(MouseFlood, ADeviceOfEndlessZeroBytesCostsEachPollABoundedRead) {
  // In a child with a time bound: an unbounded resync would spin for ever.
  kvo_test::RunResult r = kvo_test::RunForked(
      [] {
        kvo_platform_set_mouse_device("/dev/zero");
        kvo_screen_width = 1000;
        kvo_screen_height = 800;
        for (int i = 0; i < 3; i++) {
          int x = 0, y = 0;
          if (get_mouse(&x, &y) != 0 || x != 640 || y != 400) return 3;
        }
        return 0;
      },
      5000);
  EXPECT_EQ(r.status, 0) << kvo_test::Describe(r);
}

TEST(MouseFlood, APacketBehindOutOfStepBytesComesInALaterPoll) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string path = "/dev/fd/" + std::to_string(fds[0]);
  kvo_platform_set_mouse_device(path.c_str());
  kvo_screen_width = 1000;
  kvo_screen_height = 800;
  std::vector<unsigned char> bytes(100, 0x00);
  bytes.insert(bytes.end(), {0x08, 0x05, 0x00});
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), (ssize_t)bytes.size());
  int x = 0, y = 0;
  EXPECT_EQ(get_mouse(&x, &y), 0);  // 64 of the 100 bytes: nothing in step yet
  EXPECT_EQ(x, 640);
  EXPECT_EQ(get_mouse(&x, &y), 0);  // the other 36, then the packet
  EXPECT_EQ(x, 645);
  kvo_platform_set_mouse_device(kNoDevice);
  close(fds[0]);
  close(fds[1]);
}

// The bounds are width + 100 and height + 600: at INT_MAX they must not wrap
// (the sanitized build reports an overflow).
TEST(MouseFlood, TheBoundsOfTheLargestWindowDoNotOverflow) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string path = "/dev/fd/" + std::to_string(fds[0]);
  kvo_platform_set_mouse_device(path.c_str());
  kvo_screen_width = INT_MAX;
  kvo_screen_height = INT_MAX - 100;
  const unsigned char packet[] = {0x08, 0x05, 0x00};
  ASSERT_EQ(write(fds[1], packet, 3), 3);
  int x = 0, y = 0;
  EXPECT_EQ(get_mouse(&x, &y), 0);
  EXPECT_EQ(x, 645);
  EXPECT_EQ(y, INT_MAX - 100 - 400);
  kvo_platform_set_mouse_device(kNoDevice);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
