// The environment the programs read, for tests in this process and for
// the children they start; and one window per process.
#ifndef TESTS_SUPPORT_ENVIRONMENT_H
#define TESTS_SUPPORT_ENVIRONMENT_H

#include <string>
#include <vector>

#include "support/process.h"

namespace kvo_test {

// KVO_*, DISPLAY and WAYLAND_DISPLAY: what the programs read.
bool IsProgramVariable(const std::string &name);

// Unsets every variable the programs read in this process, then sets the
// given ones.
void ResetEnvironment(const EnvList &set = {});

// "NAME=value" entries for a child: this process's environment less the
// programs' variables, with `env` added (a name in `env` replaces the one
// inherited), and the sanitizer's settings kept working.
std::vector<std::string> ChildEnvironment(const EnvList &env);

// What a sanitized child needs beyond this process's environment when
// `env` gives it another PATH: the symbolizer, found on this process's
// PATH, so that its reports still name functions and lines.
EnvList SanitizerEnvironment(const EnvList &env);

// kvo_init creates the process's one window, so a test that needs a window
// of its own must be the first such test in its process. ctest runs every
// test in its own process; when several run in one process, a later one
// re-runs itself in a child process (by its gtest filter) and this returns
// false after checking the child's result, and the caller returns.
bool FirstWindowInProcess();

}  // namespace kvo_test

#endif
