// Stopping the show from outside: see stop_signals.h.
#include "stop_signals.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kvolib_platform.h"

volatile sig_atomic_t kvo_stop_signal = 0;

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kCount = (int)(sizeof kSignals / sizeof kSignals[0]);
struct sigaction before[kCount];  // what each signal did before we took it
bool taken[kCount];

int index_of(int sig) {
  for (int i = 0; i < kCount; i++)
    if (kSignals[i] == sig) return i;
  return -1;
}

void on_stop(int sig) {
  if (kvo_stop_signal == 0) {
    kvo_stop_signal = sig;
    kvo_platform_interrupt_waits();
    return;
  }
  // Again: the signal's earlier action, once this handler returns.
  const int i = index_of(sig);
  if (i >= 0) sigaction(sig, &before[i], nullptr);
  raise(sig);
}

void take(int sig) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  // Not SA_RESTART: a sleep or a blocking read returns, and the loop sees
  // the stop at once.
  sigaction(sig, &sa, nullptr);
}

void end_by_stop_signal(void) {
  const int sig = kvo_stop_signal;
  if (sig == 0) return;
  fflush(nullptr);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

}  // namespace

void kvo_stop_signals_at_exit(void) { atexit(end_by_stop_signal); }

void kvo_stop_signals_catch(void) {
  for (int i = 0; i < kCount; i++) {
    if (sigaction(kSignals[i], nullptr, &before[i]) != 0) continue;
    if (!(before[i].sa_flags & SA_SIGINFO) && before[i].sa_handler == SIG_IGN) continue;
    take(kSignals[i]);
    taken[i] = true;
  }
}

void kvo_stop_signals_hold(sigset_t *saved) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignals) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, saved);
}

void kvo_stop_signals_release(const sigset_t *saved) {
  for (int i = 0; i < kCount; i++) {
    if (!taken[i]) continue;
    struct sigaction now;
    if (sigaction(kSignals[i], nullptr, &now) != 0) continue;
    if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != on_stop) take(kSignals[i]);
  }
  sigprocmask(SIG_SETMASK, saved, nullptr);
}
