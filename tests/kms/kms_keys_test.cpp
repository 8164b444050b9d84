// The console's keys through evdev: each key code as the x11 layer reports
// the same key, presses and releases through the one entry, what counts as
// a keyboard, and the reading of a device (a pipe standing in for one).
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "kms_keys.h"
#include "kvolib_platform.h"
#include "platform_keys.h"

namespace {

// Drives the evdev key layer with made-up codes, bitmaps and events, and checks what comes out
// through the platform's key calls. kms_key_changed takes a code and a value (1 press, 2 repeat, 0
// release); its effect shows in the queue read by kvo_platform_next_key and in the held-key state,
// which moves on at kvo_platform_keys_tic. Queue and state outlive a single test, so the tests
// that read the queue empty it first.
void drain_keys() {
  while (kvo_platform_next_key() != KVO_KEY_NONE) {
  }
}

TEST(KmsKeys, CodesAsTheX11LayerReportsThem) {
  // Plain ints, so that the table can also hold codes outside evdev's range: -1 and KEY_MAX + 1
  // must give no key.
  struct { int code, key; } cases[] = {
      {KEY_ESC, KMS_KEY_ESCAPE}, {KEY_LEFT, KVO_KEY_LEFT}, {KEY_RIGHT, KVO_KEY_RIGHT},
      {KEY_UP, KVO_KEY_UP},      {KEY_DOWN, KVO_KEY_DOWN}, {KEY_SPACE, ' '},
      {KEY_ENTER, KVO_KEY_ENTER}, {KEY_KPENTER, KVO_KEY_ENTER}, {KEY_BACKSPACE, KVO_KEY_BACKSPACE},
      {KEY_TAB, KVO_KEY_TAB}, {KEY_LEFTSHIFT, KVO_KEY_SHIFT}, {KEY_RIGHTCTRL, KVO_KEY_CTRL},
      {KEY_LEFTALT, KVO_KEY_ALT},
      {KEY_A, 'a'}, {KEY_L, 'l'}, {KEY_Q, 'q'}, {KEY_P, 'p'}, {KEY_Z, 'z'}, {KEY_M, 'm'},
      {KEY_R, 'r'}, {KEY_1, '1'}, {KEY_9, '9'}, {KEY_0, '0'}, {KEY_MINUS, '-'},
      {KEY_DOT, '.'}, {KEY_SLASH, '/'}, {KEY_GRAVE, '`'},
      // keys of no printable character on X11's first level: not reported
      {KEY_F1, KVO_KEY_NONE}, {KEY_KP1, KVO_KEY_NONE}, {BTN_LEFT, KVO_KEY_NONE}, {-1, KVO_KEY_NONE}, {KEY_MAX + 1, KVO_KEY_NONE},
  };
  for (const auto &c : cases) EXPECT_EQ(kms_evdev_key(c.code), c.key) << "code " << c.code;
  // Every letter comes from exactly one key.
  std::multiset<int> letters;
  // Goes over the whole range, KEY_MAX included. The multiset keeps duplicates, so a letter given
  // by two codes shows as a count of 2.
  for (int code = 0; code <= KEY_MAX; code++) {
    int k = kms_evdev_key(code);
    if (k >= 'a' && k <= 'z') letters.insert(k);
  }
  EXPECT_EQ(letters.size(), 26u);
  for (int c = 'a'; c <= 'z'; c++) EXPECT_EQ(letters.count(c), 1u) << (char)c;
}

TEST(KmsKeys, PressesQueueReleasesDoNotEscapeEnds) {
  drain_keys();
  EXPECT_FALSE(kms_key_changed(KEY_RIGHT, 1));
  EXPECT_FALSE(kms_key_changed(KEY_RIGHT, 0));
  EXPECT_FALSE(kms_key_changed(KEY_SPACE, 1));
  EXPECT_FALSE(kms_key_changed(KEY_F1, 1));
  // Only the press of Escape answers true, and it is not queued: the reads below find Right and
  // Space, then nothing. F1, which has no key, leaves no entry either.
  EXPECT_TRUE(kms_key_changed(KEY_ESC, 1));
  EXPECT_FALSE(kms_key_changed(KEY_ESC, 0));
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_RIGHT);
  EXPECT_EQ(kvo_platform_next_key(), ' ');
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_NONE);
  // Space was pressed above and never let go; without this it would stay held in the state that
  // later tests share.
  kms_key_changed(KEY_SPACE, 0);
}

TEST(KmsKeys, TheKeyStateSeesPressesHoldsAndReleases) {
  drain_keys();
  // Takes in whatever came before, so that the edges seen after the next tic belong to this test's
  // events.
  kvo_platform_keys_tic();
  kms_key_changed(KEY_LEFT, 1);
  kms_key_changed(KEY_LEFT, 2);  // evdev's autorepeat of a held key
  kvo_platform_keys_tic();
  EXPECT_TRUE(kvo_key_down(KVO_KEY_LEFT));
  EXPECT_TRUE(kvo_key_pressed(KVO_KEY_LEFT));
  EXPECT_FALSE(kvo_key_released(KVO_KEY_LEFT));
  // No event came since the last tic: the key stays down, but its press edge must be gone.
  kvo_platform_keys_tic();
  EXPECT_TRUE(kvo_key_down(KVO_KEY_LEFT)) << "still held";
  EXPECT_FALSE(kvo_key_pressed(KVO_KEY_LEFT)) << "a repeat is no new press";
  kms_key_changed(KEY_LEFT, 0);
  kvo_platform_keys_tic();
  EXPECT_FALSE(kvo_key_down(KVO_KEY_LEFT));
  EXPECT_TRUE(kvo_key_released(KVO_KEY_LEFT));
  // The tics read the key state without taking from the queue, so the press and the repeat are
  // both still there; the release added nothing.
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_LEFT);
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_LEFT) << "the repeat is queued, as on X11";
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_NONE);
}

TEST(KmsKeys, WhatCountsAsAKeyboard) {
  auto bits = [](std::initializer_list<int> codes) {
    std::string b(KEY_MAX / 8 + 1, '\0');
    // Code c is bit c % 8 of byte c / 8: KEY_A, 30, is bit 6 of byte 3.
    for (int c : codes) b[(size_t)c / 8] |= (char)(1 << (c % 8));
    return b;
  };
  struct { const char *name; std::string b; bool keyboard; } cases[] = {
      {"a keyboard", bits({KEY_ESC, KEY_A, KEY_SPACE, KEY_LEFT, KEY_ENTER}), true},
      {"Escape alone (a test device)", bits({KEY_ESC}), true},
      {"a remote's arrows (HDMI CEC)", bits({KEY_UP, KEY_DOWN, KEY_SELECT}), true},
      {"a mouse", bits({BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}), false},
      {"a power button", bits({KEY_POWER}), false},
      {"nothing", bits({}), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(kms_is_keyboard((const uint8_t *)c.b.data(), c.b.size()), c.keyboard) << c.name;
  // A short bitmap (an old kernel's) is read only as far as it goes.
  const uint8_t one = 1 << KEY_ESC;
  // One byte covers codes 0 to 7, and Escape is code 1.
  EXPECT_TRUE(kms_is_keyboard(&one, 1));
  EXPECT_FALSE(kms_is_keyboard(nullptr, 0));
}

TEST(KmsKeys, ReadsEveryEventAndLetsAGoneDeviceGo) {
  drain_keys();
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // The write end stays open during the first read, so a blocking pipe would hang a reader that
  // goes on until nothing is left.
  ASSERT_EQ(fcntl(p[0], F_SETFL, O_NONBLOCK), 0);
  kms_keyboards_t k;
  k.fds.push_back(p[0]);
  k.paths.push_back("/dev/input/event9");
  auto ev = [](int type, int code, int value) {
    struct input_event e = {};
    e.type = (unsigned short)type;
    e.code = (unsigned short)code;
    e.value = value;
    return e;
  };
  // The type has to be looked at before the code: MSC_SCAN is 4, which is also KEY_3, yet no '3'
  // may be queued.
  const struct input_event events[] = {
      ev(EV_MSC, MSC_SCAN, 0x70050), ev(EV_KEY, KEY_LEFT, 1), ev(EV_SYN, SYN_REPORT, 0),
      ev(EV_KEY, KEY_LEFT, 2),  // held: repeated, as X11 repeats it
      ev(EV_KEY, KEY_LEFT, 0), ev(EV_KEY, KEY_Q, 1), ev(EV_SYN, SYN_REPORT, 0)};
  ASSERT_EQ(write(p[1], events, sizeof events), (ssize_t)sizeof events);
  EXPECT_FALSE(kms_keyboards_read(&k, "/nonexistent", 0));
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_LEFT);
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_LEFT);
  EXPECT_EQ(kvo_platform_next_key(), 'q');
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_NONE);
  EXPECT_EQ(k.fds.size(), 1u);  // nothing more waiting: kept

  const struct input_event esc = ev(EV_KEY, KEY_ESC, 1);
  // Written before the close, so the pipe still delivers the event and then reports its end. One
  // call must therefore both answer true for Escape and drop the device from the two lists.
  ASSERT_EQ(write(p[1], &esc, sizeof esc), (ssize_t)sizeof esc);
  close(p[1]);  // then the device goes
  EXPECT_TRUE(kms_keyboards_read(&k, "/nonexistent", 0));
  EXPECT_TRUE(k.fds.empty());
  EXPECT_TRUE(k.paths.empty());
}

}  // namespace
