// Child processes for the tests: a program started from an argv vector (no
// shell), or a fork of this process running a function; with its own
// environment and working folder, a timeout, and its standard output and
// standard error captured whole.
#ifndef TESTS_SUPPORT_PROCESS_H
#define TESTS_SUPPORT_PROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kvo_test {

// Variables set in a child, in order; a name given here replaces the one
// this process has.
using EnvList = std::vector<std::pair<std::string, std::string>>;

struct RunResult {
  int status = -1;       // exit status; -1 when killed by a signal or timed out
  int signal = 0;        // the signal that ended it, if any
  bool timed_out = false;
  double seconds = 0;    // wall time from the start to the exit
  std::string out, err;  // standard output and standard error
};

// "status N (timed out) signal S", then both streams: for failure messages.
std::string Describe(const RunResult &r);

// A running child. Its environment is this process's, less every variable
// the programs read (KVO_*, DISPLAY, WAYLAND_DISPLAY), plus `env`; a PATH
// in `env` keeps the sanitizer's symbolizer found. Standard input is
// /dev/null. The child leads a process group of its own, which is killed
// whole on a timeout and when the Process goes out of scope.
class Process {
 public:
  // argv[0] is looked up on PATH unless it holds a '/'.
  Process(const std::vector<std::string> &argv, const EnvList &env = {},
          const std::string &cwd = "");
  // A fork of this process that runs body and exits with its result, its
  // atexit handlers and GoogleTest's not run. What body writes on standard
  // output is the result's `out`.
  explicit Process(const std::function<int()> &body);
  ~Process();
  Process(const Process &) = delete;
  Process &operator=(const Process &) = delete;

  bool Running();
  // What the child has written on standard error so far.
  std::string ErrSoFar() const;
  // Waits up to timeout_ms until its standard error holds text; false when
  // the child ended first or the time ran out. Every timeout here is a bound
  // against a hang, stretched by the build's factor (time_bound.h).
  bool WaitForErr(const std::string &text, int timeout_ms);
  // Waits up to timeout_ms, stretched by the build's factor (time_bound.h),
  // for the exit; kills the child when it has not ended.
  RunResult Wait(int timeout_ms);
  pid_t pid() const { return pid_; }

 private:
  bool MakeFiles();
  void Start(const std::function<void()> &in_child);

  pid_t pid_ = -1;
  std::string dir_, failure_;
  double start_ = 0;
  int raw_status_ = 0;
  bool reaped_ = false;
};

// timeout_ms as Process::Wait's: already stretched, not to be scaled again.
RunResult Run(const std::vector<std::string> &argv, const EnvList &env = {},
              int timeout_ms = 60000, const std::string &cwd = "");
RunResult RunForked(const std::function<int()> &body, int timeout_ms = 60000);

}  // namespace kvo_test

#endif
