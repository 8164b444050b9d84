// Helpers shared by the spine tests: environment control, child processes
// with a timeout, one window per process, and a private X server.
#ifndef TESTS_SPINE_SUPPORT_H
#define TESTS_SPINE_SUPPORT_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace kvo_test {

using EnvList = std::vector<std::pair<std::string, std::string>>;

// Unsets every variable the program reads (KVO_*, DISPLAY, WAYLAND_DISPLAY)
// in this process, then sets the given ones.
void ResetEnvironment(const EnvList &set = {});

// kvo_init creates the process's one window, so a test that needs a window
// of its own must be the first such test in its process. ctest runs every
// test in its own process; when several run in one process, a later one
// re-runs itself in a child process (by its gtest filter) and this returns
// false after checking the child's result, and the caller returns.
bool FirstWindowInProcess();

struct RunResult {
  int status = -1;       // exit status, or -1 when killed by a signal / timed out
  int signal = 0;        // terminating signal, if any
  bool timed_out = false;
  double seconds = 0;    // wall time from spawn to exit
  std::string out, err;  // standard output and standard error
};

// A child process with its own environment (this process's, less the
// program's variables, plus `env`), output captured into files.
class Process {
 public:
  Process(const std::vector<std::string> &argv, const EnvList &env, const std::string &cwd = "");
  ~Process();
  Process(const Process &) = delete;
  Process &operator=(const Process &) = delete;
  bool Running();
  // Waits up to timeout_ms for the exit; kills the child when it has not ended.
  RunResult Wait(int timeout_ms);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string dir_;
  double start_ = 0;
  int raw_status_ = 0;
  bool reaped_ = false;
};

RunResult Run(const std::vector<std::string> &argv, const EnvList &env, int timeout_ms = 60000,
              const std::string &cwd = "");

// Lines of a text, without empty trailing line.
std::vector<std::string> Lines(const std::string &text);

double MonotonicSeconds();

// A private Xvfb on a display number it chooses itself (-displayfd), so
// that tests running in parallel never meet.
class Xvfb {
 public:
  Xvfb(int width, int height);
  ~Xvfb();
  Xvfb(const Xvfb &) = delete;
  Xvfb &operator=(const Xvfb &) = delete;
  bool ok() const { return !display_.empty(); }
  const std::string &display() const { return display_; }  // ":N"
  const std::string &error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string display_, error_;
};

}  // namespace kvo_test

#endif
