// The programs as a user starts them: headless, and with the x11 layer on
// a private Xvfb, whose screen is read back to see the window.
#include <strings.h>
#include <unistd.h>

#include <string.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/clock.h"
#include "support/files.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "support/time_bound.h"

// After GoogleTest: Xlib's macros (None, Bool) would clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using kvo_test::EnvList;
using kvo_test::Describe;
using kvo_test::RunResult;

const std::string kBlankApp = KVO_BLANK_APP;
const std::string kDemoApp = KVO_DEMO_APP;
const std::string kRunDir = KVO_RUN_DIR;
// FindWindow compares titles with strcmp, so this must match the blank program's window title to
// the letter; otherwise the search runs into its timeout and returns 0.
const char kBlankTitle[] = "kvolib blank test";

// Tests of the demo skip when its binary is missing or not executable, and the start-up test
// leaves out its two demo measures, so a build with the blank program alone can still pass.
bool DemoBuilt() { return access(kDemoApp.c_str(), X_OK) == 0; }

// ---- headless ----

struct HeadlessCase {
  // Ends up in the GoogleTest test name through the naming lambda, so it must be unique within its
  // table and hold just letters, digits and underscores.
  const char *name;
  EnvList env;
};

const HeadlessCase kHeadless[] = {
    {"Defaults", {}},
    {"RequestedWindow", {{"KVO_WINDOWSIZE", "1000x360"}}},
    {"WindowLargerThanTheDisplay", {{"KVO_WINDOWSIZE", "2000x1200"}}},
    {"Overscan", {{"KVO_OVERSCAN", "50"}, {"KVO_OVERSCANY", "30"}}},
    {"OverscanLeavingNoWindowIsIgnored", {{"KVO_OVERSCAN", "500"}}},
    {"NoVirtualScreen", {{"KVO_RESOLUTION", "0x0"}}},
    {"SmallDisplay", {{"KVO_DISPLAYSIZE", "1366x768"}, {"KVO_OVERSCAN", "33"}}},
};

class HeadlessTest : public ::testing::TestWithParam<HeadlessCase> {};

TEST_P(HeadlessTest, BlankAppRunsItsFramesAndEndsWith0) {
  // A copy, because GetParam() is const: the layer and the frame count are added to whatever the
  // case sets. Without KVO_FRAMES nothing here would end the run.
  EnvList env = GetParam().env;
  env.push_back({"KVO_VIDEO", "headless"});
  env.push_back({"KVO_FRAMES", "5"});
  RunResult r = kvo_test::Run({kBlankApp}, env);
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Configurations, HeadlessTest, ::testing::ValuesIn(kHeadless),
                         [](const ::testing::TestParamInfo<HeadlessCase> &i) { return i.param.name; });

// Refusals: one line, and a status that tells why.
struct RefusalCase {
  const char *name;
  EnvList env;
  int status;
  // Looked for as a substring of standard error, so a program name in front and a longer tail do
  // not matter.
  const char *message;
};

// The expected status tells two kinds of refusal apart: 2 for a variable whose value is not
// accepted, 1 for a display that is absent or cannot be opened.
const RefusalCase kRefusals[] = {
    {"UnknownVideoLayer", {{"KVO_VIDEO", "fbdev"}}, 2, "unknown KVO_VIDEO \"fbdev\" (valid: x11, headless"},
    {"NoDisplay", {}, 1, "no display found (DISPLAY is not set); KVO_VIDEO=headless renders offscreen"},
    {"UnreachableXServer", {{"DISPLAY", ":4093"}}, 1, "cannot open X display \":4093\""},
    {"MalformedFrameCount", {{"KVO_VIDEO", "headless"}, {"KVO_FRAMES", "ten"}}, 2,
     "KVO_FRAMES \"ten\" is not a positive number of frames"},
    {"ZeroFrames", {{"KVO_VIDEO", "headless"}, {"KVO_FRAMES", "0"}}, 2, "KVO_FRAMES \"0\""},
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, SaysWhyInOneLine) {
  RunResult r = kvo_test::Run({kBlankApp}, GetParam().env, 30000);
  EXPECT_EQ(r.status, GetParam().status) << Describe(r);
  EXPECT_EQ(r.out, "");
  // Counts the lines of the whole of standard error, so a second message, even a harmless warning,
  // fails the case.
  EXPECT_EQ(kvo_test::Lines(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Environment, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase> &i) { return i.param.name; });

TEST(DemoTest, HeadlessRunsItsFramesAndEndsWith0) {
  if (!DemoBuilt()) GTEST_SKIP() << kDemoApp << " is not built";
  RunResult r = kvo_test::Run({kDemoApp}, {{"KVO_VIDEO", "headless"}, {"KVO_FRAMES", "200"}}, 120000, kRunDir);
  EXPECT_EQ(r.status, 0) << Describe(r);
}

// KVO_VIDEO=which: the layer's name on standard output, status 0, and
// nothing opened (the X server named here does not exist).
struct WhichCase {
  const char *name;
  EnvList env;
  const char *out;
};

const WhichCase kWhich[] = {
    {"DisplayIsNamedNotOpened", {{"DISPLAY", ":4093"}}, "x11\n"},
    {"WaylandAloneIsNone", {{"WAYLAND_DISPLAY", "wayland-0"}}, "none\n"},
    {"NoDisplayIsNone", {}, "none\n"},
};

class WhichTest : public ::testing::TestWithParam<WhichCase> {};

TEST_P(WhichTest, BlankAppAnswersAndOpensNothing) {
  // The case with an empty environment expects "none", an answer that may differ on a machine with
  // graphics devices, so it is skipped there. The cases that set a variable still run.
  if (GetParam().env.empty() && access("/dev/dri", F_OK) == 0)
    GTEST_SKIP() << "this machine has /dev/dri";
  EnvList env = GetParam().env;
  env.push_back({"KVO_VIDEO", "which"});
  RunResult r = kvo_test::Run({kBlankApp}, env, 30000);
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, GetParam().out);
  // Together with status 0 this shows that no connection was tried: opening display :4093 ends
  // with status 1 and a message, as the UnreachableXServer case expects.
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(KvoVideo, WhichTest, ::testing::ValuesIn(kWhich),
                         [](const ::testing::TestParamInfo<WhichCase> &i) { return i.param.name; });

TEST(DemoTest, WhichAnswersAndOpensNothing) {
  if (!DemoBuilt()) GTEST_SKIP() << kDemoApp << " is not built";
  RunResult r = kvo_test::Run({kDemoApp}, {{"KVO_VIDEO", "which"}, {"DISPLAY", ":4093"}}, 30000, kRunDir);
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "x11\n");
  EXPECT_EQ(r.err, "");
}

// ---- x11 on Xvfb ----

class X11Test : public ::testing::Test {
 protected:
  // Starts the server first, then connects the test's own client to it. A failed ASSERT here skips
  // the test body, but TearDown still runs, so the members must be fit for clean-up at each step.
  void SetUp() override {
    server_.reset(new kvo_test::Xvfb(1920, 1080));
    ASSERT_TRUE(server_->ok()) << server_->error();
    dpy_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(dpy_, nullptr) << "cannot connect to " << server_->display();
    root_ = DefaultRootWindow(dpy_);
    Visual *v = DefaultVisual(dpy_, DefaultScreen(dpy_));
    // Pixel and Channel put colour values straight into the bits of the masks, which holds for a
    // TrueColor visual but not for one that goes through a colour map.
    ASSERT_EQ(v->c_class, TrueColor);
    masks_[0] = v->red_mask;
    masks_[1] = v->green_mask;
    masks_[2] = v->blue_mask;
  }
  void TearDown() override {
    // The connection closes before its server goes: XCloseDisplay still talks to the server, and
    // Xlib's default reaction to a lost connection is to exit the whole test process. The pointer
    // is null when SetUp ended early.
    if (dpy_) XCloseDisplay(dpy_);
    server_.reset();
  }
  // Takes the list by value and adds the private server's DISPLAY, so a program started with it
  // opens its window where this fixture looks.
  EnvList Env(EnvList more) {
    more.push_back({"DISPLAY", server_->display()});
    return more;
  }
  // Builds a pixel value from 8-bit channels by shifting each to the lowest set bit of its mask.
  // ffsl counts from 1, hence the minus 1: for mask 0xFF0000 it gives 17, so 0x33 moves up 16 bits
  // to 0x330000.
  unsigned long Pixel(int r, int g, int b) {
    const int c[3] = {r, g, b};
    unsigned long p = 0;
    for (int i = 0; i < 3; i++) p |= ((unsigned long)c[i] << (ffsl((long)masks_[i]) - 1)) & masks_[i];
    return p;
  }
  // The reverse of Pixel for one channel, 0 red, 1 green, 2 blue: with mask 0x00FF00, pixel
  // 0x3366CC gives 0x6600 >> 8 = 0x66.
  int Channel(unsigned long pixel, int i) { return (int)((pixel & masks_[i]) >> (ffsl((long)masks_[i]) - 1)); }
  // The root window's colour, so that the bars are seen to be the window's.
  void PaintRoot(int r, int g, int b) {
    // Setting the background alone does not repaint what is on the screen; the clear does, and the
    // sync waits until the server has carried out both.
    XSetWindowBackground(dpy_, root_, Pixel(r, g, b));
    XClearWindow(dpy_, root_);
    XSync(dpy_, False);
  }
  // The mapped top-level window of that title, or 0 after the timeout.
  Window FindWindow(const char *title, kvo_test::Process &app, double seconds) {
    const double deadline = kvo_test::MonotonicSeconds() + seconds;
    // Also stops when the program has ended, so a crash at start-up is reported at once and not
    // after the full timeout.
    while (kvo_test::MonotonicSeconds() < deadline && app.Running()) {
      Window root_ret, parent, *children = nullptr;
      unsigned n = 0;
      Window found = 0;
      // Lists the root's direct children afresh on each pass, as the window may be created, named
      // and mapped at different moments. The list and each fetched name are Xlib's memory and go
      // back through XFree.
      if (XQueryTree(dpy_, root_, &root_ret, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; i++) {
          char *name = nullptr;
          XWindowAttributes a;
          if (XFetchName(dpy_, children[i], &name) && name) {
            // A window with the right title that is not yet viewable is passed over and tried
            // again on the next pass, since keys and screenshots need it on the screen.
            if (strcmp(name, title) == 0 && XGetWindowAttributes(dpy_, children[i], &a) &&
                a.map_state == IsViewable)
              found = children[i];
            XFree(name);
          }
        }
        if (children) XFree(children);
      }
      if (found) return found;
      usleep(10000);
    }
    return 0;
  }
  // Reads one pixel of the root as the screen shows it, with the windows above it included. A
  // failed read gives 0, which a caller waiting for a non-zero colour takes as not there yet.
  unsigned long RootPixel(int x, int y) {
    XImage *img = XGetImage(dpy_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
  }
  // Sends a made-up key event directly to the window, so neither input focus nor a real keyboard
  // is needed. The event carries a keycode and no modifier state: the KeySym passed here merely
  // picks the key.
  void SendKey(Window w, KeySym key, int type = KeyPress) {
    XEvent e = {};
    e.xkey.type = type;
    e.xkey.display = dpy_;
    e.xkey.window = w;
    e.xkey.root = root_;
    e.xkey.time = CurrentTime;
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(dpy_, key);
    XSendEvent(dpy_, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    // Waits until the server has processed the event, so keys sent one after another reach the
    // program in that order.
    XSync(dpy_, False);
  }
  // Does what a window manager does when the user closes a window: a WM_PROTOCOLS client message
  // whose first long is the WM_DELETE_WINDOW atom. Format 32 selects the array of longs.
  void SendClose(Window w) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever events it has selected.
    XSendEvent(dpy_, w, False, NoEventMask, &e);
    XSync(dpy_, False);
  }

  std::unique_ptr<kvo_test::Xvfb> server_;
  Display *dpy_ = nullptr;
  Window root_ = 0;
  unsigned long masks_[3] = {};
};

TEST_F(X11Test, BlankAppRunsItsFramesAndEndsWith0) {
  // The first run names no layer and must find x11 from DISPLAY alone; the second asks for it by
  // name.
  RunResult r = kvo_test::Run({kBlankApp}, Env({{"KVO_FRAMES", "20"}}));
  EXPECT_EQ(r.status, 0) << Describe(r);
  RunResult asked = kvo_test::Run({kBlankApp}, Env({{"KVO_VIDEO", "x11"}, {"KVO_FRAMES", "3"}}));
  EXPECT_EQ(asked.status, 0) << Describe(asked);
}

TEST_F(X11Test, DemoRunsItsFramesAndEndsWith0) {
  if (!DemoBuilt()) GTEST_SKIP() << kDemoApp << " is not built";
  RunResult r = kvo_test::Run({kDemoApp}, Env({{"KVO_FRAMES", "200"}}), 120000, kRunDir);
  EXPECT_EQ(r.status, 0) << Describe(r);
}

// KVO_WINDOWSIZE=1000x360 on 1920x1080: the window at (460, 360); inside it
// the grey 640 x 360 picture between black bars of 180 pixels.
// The author's keys in a window: Right and Left move music and scene to the
// next and previous order position, Space holds the song where it is (its
// row does not move while paused, however long) and lets it go on, R
// reloads the scene's file, Escape still ends the show.
TEST_F(X11Test, DemoKeysMoveThroughTheSongPauseItAndReloadTheScene) {
  if (!DemoBuilt()) GTEST_SKIP() << kDemoApp << " is not built";
  // Declared before the process, so the directory is destroyed after it and is there for as long
  // as the program may look into it.
  const kvo_test::TempDir no_texts("kvo-no-texts");  // R reloads the file as it is
  // The positions expected below count from KVO_START=5: Right leads to 6, and Left later goes
  // back to 5.
  kvo_test::Process app({kDemoApp},
                        Env({{"KVO_START", "5"}, {"KVO_AUDIO", "none"},
                             {"KVO_WINDOWSIZE", "320x180"}, {"KVO_SCENE_TEXT", no_texts.path()}}),
                        kRunDir);
  const Window w = FindWindow("kvodemo - sixteen scenes to a tracker song", app, 60);
  ASSERT_NE(w, 0u) << app.ErrSoFar();
  const int kWait = 30000;  // generous: the machine may be loaded
  SendKey(w, XK_Right);
  // Each key waits for the report of the one before it. Sent all at once, a key could act before
  // the last move had shown its effect, and the rows compared below would mean nothing.
  ASSERT_TRUE(app.WaitForErr("kvodemo: preview: position 6, scene beat1\n", kWait)) << app.ErrSoFar();
  SendKey(w, XK_space);
  ASSERT_TRUE(app.WaitForErr("kvodemo: preview: paused at position 6 row ", kWait)) << app.ErrSoFar();
  usleep(1500000);  // several rows of the song, were it playing
  SendKey(w, XK_space);
  ASSERT_TRUE(app.WaitForErr("kvodemo: preview: resumed at position 6 row ", kWait)) << app.ErrSoFar();
  const std::string err = app.ErrSoFar();
  const size_t paused = err.find("paused at position 6 row "), resumed = err.find("resumed at position 6 row ");
  ASSERT_NE(paused, std::string::npos);
  ASSERT_NE(resumed, std::string::npos);
  // 25 and 26 are the lengths of the two search texts, so atoi starts at the row number and stops
  // at the first character after it. A change of either text needs its offset changed too.
  EXPECT_EQ(atoi(err.c_str() + paused + 25), atoi(err.c_str() + resumed + 26))
      << "the song moved while paused:\n" << err;
  SendKey(w, XK_Left);
  ASSERT_TRUE(app.WaitForErr("kvodemo: preview: position 5, scene knock\n", kWait)) << app.ErrSoFar();
  SendKey(w, XK_r);
  ASSERT_TRUE(app.WaitForErr("kvodemo: preview: knock data/knock2.dat reloaded\n", kWait))
      << app.ErrSoFar();
  SendKey(w, XK_Escape);
  RunResult r = app.Wait(kWait);
  EXPECT_EQ(r.status, 0) << Describe(r);
}

// The window's keys as state: a press seen by one update, held until its
// release, which the next update sees; an autorepeat (a second press while
// held) is no new press; a release of X after Left's is X's alone.
TEST_F(X11Test, KeysArePressedHeldAndReleased) {
  kvo_test::Process app({kBlankApp}, Env({{"KVO_TEST_KEYS", "1"}, {"KVO_WINDOWSIZE", "320x180"}}));
  const Window w = FindWindow(kBlankTitle, app, 60);
  ASSERT_NE(w, 0u) << app.ErrSoFar();
  const int kWait = 30000;
  SendKey(w, XK_Left);
  ASSERT_TRUE(app.WaitForErr(": key left pressed, held\n", kWait)) << app.ErrSoFar();
  SendKey(w, XK_x);
  // Nothing waits for this repeat, as it must print nothing. A wrong extra line would show up in
  // the comparison of the full list at the end.
  SendKey(w, XK_Left);  // autorepeat
  ASSERT_TRUE(app.WaitForErr(": key x pressed, held\n", kWait)) << app.ErrSoFar();
  SendKey(w, XK_Left, KeyRelease);
  ASSERT_TRUE(app.WaitForErr(": key left released, not held\n", kWait)) << app.ErrSoFar();
  // The press was sent as small x and the release as capital X: both stand for the same key, and
  // the program must report it under one name.
  SendKey(w, XK_X, KeyRelease);
  ASSERT_TRUE(app.WaitForErr(": key x released, not held\n", kWait)) << app.ErrSoFar();
  SendKey(w, XK_Escape);
  RunResult r = app.Wait(kWait);
  EXPECT_EQ(r.status, 0) << Describe(r);
  const std::vector<std::string> want = {"key left pressed, held", "key x pressed, held",
                                         "key left released, not held", "key x released, not held"};
  std::vector<std::string> said;
  // Read after the program has ended, so no line is missed. From each line the part after ": " is
  // kept, such as "key left pressed, held", and other output is ignored; order and count must then
  // match exactly.
  for (const std::string &line : kvo_test::Lines(r.err)) {
    const size_t at = line.find(": key ");
    if (at != std::string::npos) said.push_back(line.substr(at + 2));
  }
  EXPECT_EQ(said, want) << r.err;
}

TEST_F(X11Test, ScreenshotShowsTheGreyPictureBetweenBlackBars) {
  // A colour that is neither the picture's grey nor the bars' black, so a bar that was never drawn
  // or a window in the wrong place gives wrong pixels.
  PaintRoot(0x33, 0x66, 0xCC);
  kvo_test::Process app({kBlankApp}, Env({{"KVO_WINDOWSIZE", "1000x360"}, {"KVO_TEST_GREY", "128"}}));
  Window w = FindWindow(kBlankTitle, app, 60);
  ASSERT_NE(w, 0u) << Describe(app.Wait(1000));
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(dpy_, w, &a));
  // The window is centred on the 1920x1080 screen: (1920 - 1000) / 2 = 460 and (1080 - 360) / 2 =
  // 360.
  EXPECT_EQ(a.x, 460);
  EXPECT_EQ(a.y, 360);
  EXPECT_EQ(a.width, 1000);
  EXPECT_EQ(a.height, 360);
  const unsigned long grey = Pixel(128, 128, 128), black = Pixel(0, 0, 0), blue = Pixel(0x33, 0x66, 0xCC);
  // Waits for grey at the centre of the screen, as a mapped window may not have drawn yet. When
  // the time runs out the test goes on, and the pixel count below reports the failure.
  const double deadline = kvo_test::MonotonicSeconds() + 60;
  while (RootPixel(960, 540) != grey && kvo_test::MonotonicSeconds() < deadline) usleep(10000);
  usleep(200000);  // some frames more, so both buffers have been shown

  XImage *img = XGetImage(dpy_, root_, 0, 0, 1920, 1080, AllPlanes, ZPixmap);
  ASSERT_NE(img, nullptr);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < 1080; y++)
    for (int x = 0; x < 1920; x++) {
      // Half-open ranges: the window covers x 460 to 1459 and y 360 to 719, the picture x 640 to
      // 1279. Each bar is thus 640 - 460 = 1460 - 1280 = 180 pixels wide.
      const bool in_window = x >= 460 && x < 1460 && y >= 360 && y < 720;
      const bool in_picture = in_window && x >= 640 && x < 1280;
      const unsigned long want = in_picture ? grey : in_window ? black : blue;
      const unsigned long got = XGetPixel(img, x, y);
      // The count goes up at each mismatch, but !wrong++ is true at the first one alone, so the
      // text keeps the first wrong pixel in reading order.
      if (got != want && !wrong++)
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ") = " + std::to_string(Channel(got, 0)) +
                "," + std::to_string(Channel(got, 1)) + "," + std::to_string(Channel(got, 2));
    }
  XDestroyImage(img);
  EXPECT_EQ(wrong, 0) << "first wrong pixel " << first;
  SendKey(w, XK_Escape);
  RunResult r = app.Wait(20000);
  EXPECT_EQ(r.status, 0) << Describe(r);
}

struct StopCase {
  const char *name;
  bool close;  // the window manager's close, else Escape
};

// X11Test is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class X11StopTest : public X11Test, public ::testing::WithParamInterface<StopCase> {};

TEST_P(X11StopTest, EndsWith0) {
  kvo_test::Process app({kBlankApp}, Env({}));
  Window w = FindWindow(kBlankTitle, app, 60);
  ASSERT_NE(w, 0u) << Describe(app.Wait(1000));
  SendKey(w, XK_a);  // other keys do nothing
  // Leaves the program time to act on the key, so that the check after it would notice a run ended
  // by it.
  usleep(300000);
  ASSERT_TRUE(app.Running()) << Describe(app.Wait(0));
  if (GetParam().close)
    SendClose(w);
  else
    SendKey(w, XK_Escape);
  RunResult r = app.Wait(20000);
  EXPECT_EQ(r.status, 0) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(Stop, X11StopTest,
                         ::testing::Values(StopCase{"Escape", false}, StopCase{"CloseWindow", true}),
                         [](const ::testing::TestParamInfo<StopCase> &i) { return i.param.name; });

// ---- start-up time ----

double MedianStartUp(const std::string &program, const EnvList &env, std::string *failure,
                     const std::string &cwd = "") {
  // Runs the program five times and returns the middle time in seconds. The first run with a
  // non-zero status stops the series: its description goes to failure and the result is -1, which
  // callers must check.
  std::vector<double> times;
  for (int i = 0; i < 5; i++) {
    RunResult r = kvo_test::Run({program}, env, 60000, cwd);
    if (r.status != 0) {
      *failure = Describe(r);
      return -1;
    }
    times.push_back(r.seconds);
  }
  std::sort(times.begin(), times.end());
  // Index 2 is the middle of five sorted values, so one slow run does not count: 0.30, 0.11, 0.12,
  // 0.10, 0.11 gives 0.11. It must change along with the number of runs.
  return times[2];
}

// From the start of the process to the end of its first frame (KVO_FRAMES=1:
// start-up, one frame, exit), median of five runs.
TEST_F(X11Test, StartUpToTheFirstFrame) {
  struct Measure {
    const char *name;
    // A reference, bound here to the file-level path strings. A string built in place would be
    // gone by the time the loop below uses it.
    const std::string &program;
    EnvList env;
  };
  std::vector<Measure> measures = {
      {"blank_headless", kBlankApp, {{"KVO_VIDEO", "headless"}, {"KVO_FRAMES", "1"}}},
      {"blank_x11", kBlankApp, Env({{"KVO_FRAMES", "1"}})},
  };
  if (DemoBuilt()) {
    measures.push_back({"demo_headless", kDemoApp, {{"KVO_VIDEO", "headless"}, {"KVO_FRAMES", "1"}}});
    measures.push_back({"demo_x11", kDemoApp, Env({{"KVO_FRAMES", "1"}})});
  }
  for (const Measure &m : measures) {
    std::string failure;
    const double seconds = MedianStartUp(m.program, m.env, &failure, kRunDir);
    // Catches the -1 of a failed run, and shows why it failed, before the time is printed or
    // recorded.
    ASSERT_GT(seconds, 0) << m.name << ": " << failure;
    std::cout << "start-up to the first frame, " << m.name << ": " << (int)(seconds * 1000) << " ms\n";
    // Stores the time, cut to whole milliseconds, as a property in GoogleTest's report, under a
    // key made from the measure's name.
    RecordProperty(std::string("startup_ms_") + m.name, (int)(seconds * 1000));
    EXPECT_LT(seconds, kvo_test::HangSeconds(30)) << m.name;  // its speed is bench/startup's
  }
}

}  // namespace
