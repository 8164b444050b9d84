// The child process of module_vet; see module_vet.h.
#include "module_vet.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "module_mix.h"

namespace {

// Exit statuses of the child.
const int kPlayable = 0, kNotLoaded = 3, kNoLibrary = 4;

double now_seconds(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// Runs in the forked process and leaves through _exit, so that exit handlers and stdio buffers
// inherited from the parent are not run or flushed here.
[[noreturn]] void child(const char *path, double max_song_seconds) {
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 2);
  // A crash must end the child by its signal, not by a handler of the parent's.
  signal(SIGSEGV, SIG_DFL);
  signal(SIGBUS, SIG_DFL);
  signal(SIGABRT, SIG_DFL);
  if (module_mix_init() != 0) _exit(kNoLibrary);
  const module_mix_result r = module_mix_file(path, max_song_seconds);
  // A song cut off at the bound counts as playable too: played_out is not consulted.
  _exit(r.loaded ? kPlayable : kNotLoaded);
}

}  // namespace

module_vet_result module_vet(const char *path, double max_song_seconds, double max_wall_seconds) {
  module_vet_result r = {MODULE_VET_FAILED, 0};
  // Pending output is written now, so the child does not start with a copy of it.
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) child(path, max_song_seconds);

  // On the monotonic clock, so setting the system time cannot move the deadline.
  const double deadline = now_seconds() + max_wall_seconds;
  int status = 0;
  for (;;) {
    // Polled before the clock is read, so a child found finished is judged by its end even when
    // the deadline has just passed.
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (got < 0) return r;
    if (now_seconds() > deadline) {
      kill(pid, SIGKILL);
      // Blocks until the killed child is reaped, so no zombie remains; the status it yields does
      // not change the verdict.
      waitpid(pid, &status, 0);
      r.verdict = MODULE_VET_TIMED_OUT;
      return r;
    }
    const timespec nap = {0, 2000000};  // 2 ms
    nanosleep(&nap, nullptr);
  }
  // Death by SIGSEGV gives CRASHED with that signal; exit status 1 gives CRASHED with signal left
  // at 0.
  if (WIFSIGNALED(status)) {
    r.verdict = MODULE_VET_CRASHED;
    r.signal = WTERMSIG(status);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kPlayable) {
    r.verdict = MODULE_VET_PLAYABLE;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kNotLoaded) {
    r.verdict = MODULE_VET_NOT_LOADED;
  } else if (WIFEXITED(status)) {
    // AddressSanitizer reports and exits with status 1 instead of a signal.
    r.verdict = WEXITSTATUS(status) == kNoLibrary ? MODULE_VET_FAILED : MODULE_VET_CRASHED;
  }
  return r;
}

// Returns the caller's buffer, cut to size by snprintf, so the call can stand as a printf
// argument.
const char *module_vet_text(const module_vet_result &r, char *buf, unsigned size) {
  switch (r.verdict) {
    case MODULE_VET_PLAYABLE: snprintf(buf, size, "plays"); break;
    case MODULE_VET_NOT_LOADED: snprintf(buf, size, "is not a module of a format the show plays (XM, MOD, S3M, IT)"); break;
    case MODULE_VET_CRASHED:
      if (r.signal) snprintf(buf, size, "crashes the song library (%s)", strsignal(r.signal));
      else snprintf(buf, size, "crashes the song library");
      break;
    case MODULE_VET_TIMED_OUT: snprintf(buf, size, "takes the song library too long to play through"); break;
    case MODULE_VET_FAILED: snprintf(buf, size, "could not be tried: the song library does not start"); break;
  }
  return buf;
}
