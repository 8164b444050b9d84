// A second stop while a stopped recording finishes.
#include "capture_stop.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "capture_set.h"
#include "kvolib_message.h"

// Turns a further SIGINT, SIGTERM or SIGHUP into a quick end while a recording is finishing. The
// handler keeps the first signal it gets and calls the kill function; the reporting is left to
// capture_stop_end, which then dies by that kept signal.
static volatile sig_atomic_t again;
static void (*volatile killer)(void);
static std::string finishing;

static void on_second_stop(int sig) {
  if (again == 0) again = sig;
  if (killer) killer();
}

void capture_stop_watch(void (*kill_now)(void), const std::string &what) {
  // Both are set before the handlers go in, so a signal arriving at once finds them ready.
  finishing = what;
  killer = kill_now;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) != 0) continue;
    // One that was ignored from the start stays ignored.
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) continue;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_second_stop;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

int capture_stopped_again(void) { return again; }

void capture_stop_end(void) {
  const int sig = again;
  kvo_say("capture: stopped again by SIG%s while finishing %s: nothing of this recording is "
          "kept, %s",
          sigabbrev_np(sig), finishing.c_str(), capture_set_left_as_it_was().c_str());
  fflush(stdout);
  fflush(stderr);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // A blocked signal would stay pending after raise, and the process would leave with 128 + sig
  // instead.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}
