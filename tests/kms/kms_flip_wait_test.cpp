// The page-flip wait over pipes that stand in for the DRM device (a byte is
// a flip event) and the console keyboard: a screen that stops answering is
// said once and waited for, its return is said, Escape ends the wait, and a
// device that breaks ends it at once.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kms_flip_wait.h"

namespace {

const char *const kScreen = "HDMI-A-1 (/dev/dri/card1)";

struct fake_screen {
  int events[2] = {-1, -1}, keys[2] = {-1, -1};
  volatile int pending = 1;
  int handled = 0;
  std::vector<std::string> said;
  kms_flip_waiter w;

  fake_screen() {
    EXPECT_EQ(pipe(events), 0);
    EXPECT_EQ(pipe(keys), 0);
    w.event_fd = events[0];
    w.key_fd = keys[0];
    w.patience_ms = 40;
    w.screen = kScreen;
    w.handle_event = [this] {
      char b;
      if (read(events[0], &b, 1) == 1) pending = 0;
      handled++;
    };
    w.escape_pressed = [this] {
      char b[16];
      ssize_t n = read(keys[0], b, sizeof b);
      return n > 0 && b[n - 1] == 0x1b;
    };
    w.say = [this](const std::string &line) { said.push_back(line); };
  }
  ~fake_screen() {
    for (int fd : {events[0], events[1], keys[0], keys[1]})
      if (fd >= 0) close(fd);
  }
  void flip() { EXPECT_EQ(write(events[1], "f", 1), 1); }
  void key(const char *k) { EXPECT_EQ(write(keys[1], k, 1), 1); }
  void close_fd(int *fd) {
    close(*fd);
    *fd = -1;
  }
};

void after_ms(int ms, std::function<void()> f) {
  std::thread([ms, f] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    f();
  }).detach();
}

TEST(KmsFlipWait, AnAnsweredFlipSaysNothing) {
  fake_screen s;
  s.flip();
  EXPECT_EQ(kms_wait_for_flip(s.w, &s.pending), KMS_FLIP_ANSWERED);
  EXPECT_EQ(s.pending, 0);
  EXPECT_TRUE(s.said.empty());
}

TEST(KmsFlipWait, AScreenThatGoesIsSaidOnceAndWaitedForUntilItComesBack) {
  fake_screen s;
  s.w.say = [&s](const std::string &line) {  // back 200 ms after it was said to be gone
    s.said.push_back(line);
    if (s.said.size() == 1) after_ms(200, [&s] { s.flip(); });
  };
  EXPECT_EQ(kms_wait_for_flip(s.w, &s.pending), KMS_FLIP_ANSWERED);
  EXPECT_EQ(s.pending, 0);
  ASSERT_EQ(s.said.size(), 2u);
  EXPECT_EQ(s.said[0].rfind(std::string("the display ") + kScreen + " has not shown a frame for ", 0), 0u)
      << s.said[0];
  EXPECT_NE(s.said[0].find("waiting for it"), std::string::npos);
  EXPECT_EQ(s.said[1].rfind(std::string("the display ") + kScreen + " is back after ", 0), 0u)
      << s.said[1];
}

TEST(KmsFlipWait, OtherEventsBeforeTheFlipDoNotEndTheWait) {
  fake_screen s;
  s.w.handle_event = [&s] {  // a vblank or other event first, then the flip
    char b;
    if (read(s.events[0], &b, 1) == 1 && b == 'f') s.pending = 0;
    s.handled++;
  };
  EXPECT_EQ(write(s.events[1], "v", 1), 1);
  s.w.patience_ms = 5000;  // the flip comes long before: no line, however loaded the machine
  after_ms(20, [&s] { s.flip(); });
  EXPECT_EQ(kms_wait_for_flip(s.w, &s.pending), KMS_FLIP_ANSWERED);
  EXPECT_EQ(s.handled, 2);
  EXPECT_TRUE(s.said.empty());
}

TEST(KmsFlipWait, EscapeEndsTheWaitForAScreenThatHasGone) {
  fake_screen s;
  s.key("\x1b");  // read only once the screen has gone: no line before it is said
  EXPECT_EQ(kms_wait_for_flip(s.w, &s.pending), KMS_FLIP_QUIT);
  EXPECT_EQ(s.pending, 1);
  ASSERT_EQ(s.said.size(), 1u);
  EXPECT_NE(s.said[0].find("has not shown a frame"), std::string::npos);
}

// A stop signal while the screen has gone: the program is stopping, and
// the wait must not keep it.
TEST(KmsFlipWait, AStopEndsTheWaitForAScreenThatHasGone) {
  fake_screen s;
  static volatile sig_atomic_t stopping;
  stopping = 0;
  s.w.give_up = &stopping;
  struct sigaction sa = {}, old;
  sa.sa_handler = [](int) { stopping = 1; };
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  const pthread_t waiting = pthread_self();
  // Once the screen has been said to be gone, however late that is.
  s.w.say = [&s, waiting](const std::string &line) {
    s.said.push_back(line);
    after_ms(20, [waiting] { pthread_kill(waiting, SIGUSR1); });
  };
  EXPECT_EQ(kms_wait_for_flip(s.w, &s.pending), KMS_FLIP_QUIT);
  EXPECT_EQ(s.pending, 1);
  EXPECT_EQ(s.said.size(), 1u);  // the screen had gone after 40 ms
  sigaction(SIGUSR1, &old, nullptr);
}

TEST(KmsFlipWait, OtherKeysAndAClosedKeyboardKeepWaiting) {
  fake_screen s;
  s.key("q");
  // Once the screen has been said to be gone, however late that is.
  s.w.say = [&s](const std::string &line) {
    s.said.push_back(line);
    if (s.said.size() > 1) return;
    after_ms(60, [&s] { s.close_fd(&s.keys[1]); });
    after_ms(160, [&s] { s.flip(); });
  };
  EXPECT_EQ(kms_wait_for_flip(s.w, &s.pending), KMS_FLIP_ANSWERED);
  EXPECT_EQ(s.said.size(), 2u);
}

TEST(KmsFlipWait, WithoutAKeyboard) {
  fake_screen s;
  s.w.key_fd = -1;
  s.w.say = [&s](const std::string &line) {
    s.said.push_back(line);
    if (s.said.size() == 1) after_ms(60, [&s] { s.flip(); });
  };
  EXPECT_EQ(kms_wait_for_flip(s.w, &s.pending), KMS_FLIP_ANSWERED);
  EXPECT_EQ(s.said.size(), 2u);
}

TEST(KmsFlipWait, ABrokenDeviceEndsTheWait) {
  fake_screen s;
  s.close_fd(&s.events[1]);  // the read end hangs up, as a device that is gone
  EXPECT_EQ(kms_wait_for_flip(s.w, &s.pending), KMS_FLIP_BROKEN);
  fake_screen t;
  t.w.event_fd = 1000;  // not open
  EXPECT_EQ(kms_wait_for_flip(t.w, &t.pending), KMS_FLIP_BROKEN);
  EXPECT_TRUE(t.said.empty());
}

// A hotplug event while waiting (virtio-gpu answers flips on a disconnected
// connector, real drivers may not): read at once, not after the patience,
// and a screen it says has gone ends the wait, with no line of its own.
TEST(KmsFlipWait, AnEventThatSaysTheScreenWentEndsTheWait) {
  fake_screen s;
  int watch[2];
  ASSERT_EQ(pipe(watch), 0);
  bool gone = false;
  int read_events = 0;
  s.w.patience_ms = 60000;  // the event must be read without waiting for this
  s.w.watch_fd = watch[0];
  s.w.handle_watch = [&] {
    char b;
    if (read(watch[0], &b, 1) == 1) read_events++;
    if (b == 'x') gone = true;
  };
  s.w.suspended = [&] { return gone; };
  after_ms(10, [&] { EXPECT_EQ(write(watch[1], "c", 1), 1); });  // another change first
  after_ms(60, [&] { EXPECT_EQ(write(watch[1], "x", 1), 1); });
  EXPECT_EQ(kms_wait_for_flip(s.w, &s.pending), KMS_FLIP_SUSPENDED);
  EXPECT_EQ(s.pending, 1);
  EXPECT_EQ(read_events, 2);
  EXPECT_TRUE(s.said.empty());
  close(watch[0]);
  close(watch[1]);
}

// A VT switch away arrives as a signal: the poll wakes and the wait ends.
TEST(KmsFlipWait, ASuspensionBySignalEndsTheWait) {
  fake_screen s;
  static volatile sig_atomic_t away;
  away = 0;
  s.w.patience_ms = 60000;
  s.w.suspended = [] { return away != 0; };
  struct sigaction sa = {}, old;
  sa.sa_handler = [](int) { away = 1; };
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &sa, &old), 0);
  const pthread_t waiting = pthread_self();
  after_ms(30, [waiting] { pthread_kill(waiting, SIGUSR2); });
  EXPECT_EQ(kms_wait_for_flip(s.w, &s.pending), KMS_FLIP_SUSPENDED);
  EXPECT_TRUE(s.said.empty());
  sigaction(SIGUSR2, &old, nullptr);
}

}  // namespace
