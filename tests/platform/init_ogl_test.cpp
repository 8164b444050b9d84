// init_ogl stops the program at the first failed step, naming the failed
// condition, the module and the function. The window layer is the real
// headless one with one step replaced by a failing fake.
#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "support/environment.h"
#include "window_layer.h"

const kvo_window_ops *kvo_layer_headless_create(void);

namespace {

kvo_window_ops g_ops;

EGLDisplay NoDisplay() { return EGL_NO_DISPLAY; }
EGLDisplay BogusDisplay() { return (EGLDisplay)(uintptr_t)0x1234; }
int32_t NoDisplaySize(uint32_t *, uint32_t *) { return -1; }
EGLSurface NoSurface(EGLDisplay, EGLConfig, int, int) { return EGL_NO_SURFACE; }
EGLSurface BogusSurface(EGLDisplay, EGLConfig, int, int) { return (EGLSurface)(uintptr_t)0x4321; }

struct FailureCase {
  const char *name;
  void (*break_layer)(kvo_window_ops &ops);
  const char *condition;
};

const FailureCase kFailures[] = {
    {"NoEglDisplay", [](kvo_window_ops &o) { o.get_display = NoDisplay; },
     "display!=((EGLDisplay)0)"},
    {"DisplayThatCannotBeInitialised", [](kvo_window_ops &o) { o.get_display = BogusDisplay; },
     "((EGLBoolean)0) != result"},
    // The surfaceless platform has no window configurations: no config at
    // all counts as a failed choice.
    {"NoMatchingConfiguration", [](kvo_window_ops &o) { o.surface_type = EGL_WINDOW_BIT; },
     "((EGLBoolean)0) != result"},
    {"DisplaySizeUnknown", [](kvo_window_ops &o) { o.display_size = NoDisplaySize; },
     "success >= 0"},
    {"NoSurface", [](kvo_window_ops &o) { o.create_surface = NoSurface; },
     "surface != ((EGLSurface)0)"},
    {"SurfaceCannotBeMadeCurrent", [](kvo_window_ops &o) { o.create_surface = BogusSurface; },
     "((EGLBoolean)0) != result"},
};

std::string Quoted(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (std::string("()!=.*+?[]{}|^$\\").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

class InitOglFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kvo_test::ResetEnvironment();
    g_ops = *kvo_layer_headless_create();
    GetParam().break_layer(g_ops);
  }
};

TEST_P(InitOglFailureTest, AbortsNamingTheCondition) {
  const std::string report = "kvolib/platforms/linux/display\\.cpp:[0-9]+: init_ogl: Assertion `" +
                             Quoted(GetParam().condition) + "' failed\\.";
  EXPECT_EXIT(init_ogl(&g_ops), ::testing::KilledBySignal(SIGABRT), report);
}

INSTANTIATE_TEST_SUITE_P(Steps, InitOglFailureTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase> &i) { return i.param.name; });

}  // namespace
