// Trying a module out before the show plays it. libmikmod crashes on some
// damaged modules, in its loaders and in its player; so a child process
// loads the module and mixes its whole song at full speed into memory, and
// the show plays only a module whose child finished. A child that dies by
// a signal, fails, or runs past the time bound condemns the module.
#ifndef DEMO_MODULE_VET_H
#define DEMO_MODULE_VET_H

#include <mikmod.h>

#include <string>
#include <vector>

// The wall-clock bound on one module's trial. The show's song mixes in about
// 0.1 s on a desktop; a Pi Zero's single ARM11 core is some 40 times slower
// (about 4 s), and an emulator slower still, so the bound leaves room for a
// slow machine while still ending a song that would play for hours.
const double kModuleVetSeconds = 20.0;

// How a bounded child ended.
typedef enum childend_t {
  CHILD_FINISHED,   // exited with status 0
  CHILD_FAILED,     // exited with another status
  CHILD_SIGNALLED,  // died by a signal
  CHILD_OVERTIME,   // ran past the bound and was killed
  CHILD_NOT_RUN,    // no child could be started
} childend_t;

typedef struct childoutcome_t {
  childend_t end;
  int code;            // the exit status, the signal, or the errno of CHILD_NOT_RUN
  std::string report;  // what the child wrote to its report descriptor
} childoutcome_t;

// Runs body(report_fd, arg) in a child process and waits for it at most
// bound_seconds of wall time; the child's result is its exit status. The
// child's standard output and error go to /dev/null, and it dies with its
// parent.
childoutcome_t runboundedchild(int (*body)(int report_fd, void *arg), void *arg,
                               double bound_seconds);

// 0 when the module in bytes loads, has a song, and the song mixes to its
// end within bound_seconds in a child process; else -1 with what went wrong
// in why (no file name). On success song_frames (if not null) is the song's
// length: the sample frames (44100 Hz) mixed until it had played out. Call
// it before libmikmod is initialised in this process.
int vetmodule(const std::vector<char> &bytes, double bound_seconds, std::string &why,
              unsigned long long *song_frames = nullptr);

// The verdict on a trial's outcome, as vetmodule gives it.
int vetverdict(const childoutcome_t &out, double bound_seconds, std::string &why,
               unsigned long long *song_frames);

// The show's start of the music: reads the module at path and tries it out.
// 0 and its bytes; or -1 after one line "<path>: <what is wrong>; ..." on
// standard error.
int acceptmodule(const char *path, std::vector<char> &bytes);

// libmikmod's load of bytes that passed acceptmodule, once libmikmod is
// initialised: the module, or null after one line on standard error.
MODULE *loadacceptedmodule(const char *path, const std::vector<char> &bytes);

#endif
