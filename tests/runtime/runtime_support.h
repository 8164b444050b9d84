// What the runtime's program tests share: a folder to run the show in with
// a song of a test's choosing, and a stop by signal, timed.
#ifndef TESTS_RUNTIME_SUPPORT_H
#define TESTS_RUNTIME_SUPPORT_H

#include <memory>
#include <string>

#include "support/files.h"
#include "support/process.h"

namespace runtime_test {

// A scratch run folder: the run folder's atlas and scene files, and as
// aac.xm the song named: "aac" the real one, "short" or "jumpback" (the
// fixtures of make_song.cpp).
class ShowFolder {
 public:
  explicit ShowFolder(const std::string &song);
  const std::string &path() const { return dir_.path(); }
  bool ok() const { return ok_; }

 private:
  kvo_test::TempDir dir_;
  bool ok_ = false;
};

// The built kvodemo, started in folder with env (KVO_TRACE=1 added, so
// that standard error says when each scene is entered).
std::unique_ptr<kvo_test::Process> StartDemo(const kvo_test::EnvList &env,
                                             const std::string &folder);

// Sends sig to the child's process group (as a terminal's Ctrl+C or a
// service manager's stop does) and waits for the end, up to 20 s. With a
// cue, the stop is when its standard error first holds the cue.
struct Stopped {
  kvo_test::RunResult result;
  double seconds = 0;  // from the signal to the stop (the end, or the cue)
  double ended = 0;    // from the signal to the end
};
Stopped StopBySignal(kvo_test::Process &p, int sig, const std::string &cue = "");

// The VmRSS or VmHWM line's value of a running process, in kB; -1 if gone.
long ProcKb(pid_t pid, const char *field);

}  // namespace runtime_test

#endif
