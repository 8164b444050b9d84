// Ctrl+C (SIGINT), SIGTERM and SIGHUP end the show in order: the frame in
// progress is finished, the loop returns, the program's exit handlers run
// (a capture closes its files, the kms layer gives the console back), and
// then the process ends by that same signal, as its default action would
// have ended it: the shell sees 130, 143 or 129, a service manager a clean
// stop, and no parent takes a stopped run for a finished one.
//
// A signal that was ignored when the program started (nohup, a background
// job's SIGINT) stays ignored. A second signal of the same kind does what
// the signal did before the program took it (the default, or the kms
// layer's restore-and-end), so a run that hangs can still be stopped.
#ifndef KVOLIB_RUNTIME_STOP_SIGNALS_H
#define KVOLIB_RUNTIME_STOP_SIGNALS_H

#include <signal.h>

// The stop signal received, 0 while none.
extern volatile sig_atomic_t kvo_stop_signal;

// Registers the exit handler that ends the process by the received signal.
// Call before anything else registers one (it must run last).
void kvo_stop_signals_at_exit(void);
// Takes SIGINT, SIGTERM and SIGHUP (those not ignored) for the loop.
void kvo_stop_signals_catch(void);
// Around the application's callbacks: the stop signals wait (blocked)
// while they run, and the release first takes back any signal that a
// library started inside them (a sound driver) has taken for a handler
// that nobody services; a signal sent meanwhile then reaches ours. The
// render is outside, so that a frame stuck in the GL driver can still be
// ended by a second signal.
void kvo_stop_signals_hold(sigset_t *saved);
void kvo_stop_signals_release(const sigset_t *saved);

#endif
