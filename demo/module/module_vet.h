// Trying a module out before the show plays it. libmikmod crashes on some
// damaged modules, in its loaders and in its player; so a child process
// loads the module and mixes its whole song at full speed into memory, and
// the show plays only a module whose child finished. A child that dies by
// a signal, fails, or runs past the time bound condemns the module.
#ifndef DEMO_MODULE_VET_H
#define DEMO_MODULE_VET_H

#include <mikmod.h>
#include <sys/types.h>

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
// parent (with the thread that started it).
childoutcome_t runboundedchild(int (*body)(int report_fd, void *arg), void *arg,
                               double bound_seconds);

// runboundedchild in two halves, so that the parent can get on with other
// work while the child runs: startboundedchild forks it (its bound counted
// from then), finishboundedchild waits for what is left of the bound and
// gives the outcome. A child that has finished by the time it is waited for
// is judged by what it did, however late the wait.
typedef struct boundedchild_t {
  pid_t pid;        // -1: none started; code is the errno
  int report_fd;    // the parent's end of the report
  double deadline;  // CLOCK_MONOTONIC seconds
  int code;
} boundedchild_t;
boundedchild_t startboundedchild(int (*body)(int report_fd, void *arg), void *arg,
                                 double bound_seconds);
childoutcome_t finishboundedchild(const boundedchild_t &child);
// Whether finishboundedchild would now return at once (or nearly): the
// child has written its report or ended, or its bound is past. Waits for
// nothing.
bool boundedchilddone(const boundedchild_t &child);

// What one trial plays: the module's bytes, and the order position (the
// file's numbering, module_orders.h) the show starts at.
typedef struct trial_t {
  const std::vector<char> *bytes;
  int start;
} trial_t;

// The trial of vetmodule, started: its child sees the bytes as they are now.
boundedchild_t startvet(const trial_t &trial, double bound_seconds);

// 0 when the module in bytes loads, has a song, and the song mixes to its
// end within bound_seconds in a child process; else -1 with what went wrong
// in why (no file name). On success song_frames (if not null) is the song's
// length as the show plays it from order position start: the sample frames
// (44100 Hz), tick by tick, until the row where it had played out (0 when
// the song has no position at or after start). The whole song is tried out
// whatever the start. Call it before libmikmod is initialised in this process.
int vetmodule(const std::vector<char> &bytes, double bound_seconds, std::string &why,
              unsigned long long *song_frames = nullptr, int start = 0);

// The verdict on a trial's outcome, as vetmodule gives it.
int vetverdict(const childoutcome_t &out, double bound_seconds, std::string &why,
               unsigned long long *song_frames);

// The show's start of the music: reads the module at path and tries it out
// from order position start. 0 and its bytes, and in song_frames the song's
// length from start (vetmodule; 0 where no trial measured it, in a
// browser); or -1 after one line "<path>: <what is wrong>; ..." on standard
// error. A trial of the same path and start begun by startmoduletrial is
// the one waited for.
int acceptmodule(const char *path, int start, std::vector<char> &bytes,
                 unsigned long long *song_frames);

// Reads the module at path and starts its trial now, for acceptmodule to
// take the verdict of later: the song mixes in the child while the parent
// starts its window and loads its pictures. Nothing is said here; a file
// that cannot be read is told of by acceptmodule. Call it once, before
// libmikmod is initialised in this process, and best before the process
// starts threads (a GL driver's): the child is then a copy of a smaller
// process. In a browser (module_accept_web.cpp) it does nothing.
void startmoduletrial(const char *path, int start);

// True while the trial that startmoduletrial started for path is still
// running (acceptmodule would wait for it); false when there is none, it
// is not needed (a pass on record) or it is over. Waits for nothing.
bool moduletrialpending(const char *path);

// libmikmod's load of bytes that passed acceptmodule, once libmikmod is
// initialised: the module, or null after one line on standard error.
MODULE *loadacceptedmodule(const char *path, const std::vector<char> &bytes);

// The one line that refuses the module at path (module_load.cpp, shared by
// the desktop's and the browser's acceptmodule): "<path>: <why>; the show
// goes on silently, in time".
void saymodulerefused(const char *path, const std::string &why);

#endif
