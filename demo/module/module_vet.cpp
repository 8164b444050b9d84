// The trial of module_vet.h: a bounded child process, and in it the module
// loaded and its song mixed into memory on the capture driver.
#include "module_vet.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "kvolib_message.h"
#include "module_file.h"
#include "module_loaders.h"
#include "module_orders.h"
#include "music_capture.h"
#include "music_drivers.h"
#include "song_end.h"
#include "song_played.h"

namespace {

// Sample frames mixed per look at the song: less than the shortest tick
// (2.5 s / 255 BPM is 432 frames), so that the watcher sees every one.
const uint32_t kFramesPerLook = 256;

double seconds_now(void) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

// The child's side of runboundedchild: on its own, quiet, and bounded even
// if the parent goes away.
[[noreturn]] void run_child(int (*body)(int, void *), void *arg, int report_fd, pid_t parent,
                            double bound_seconds) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  const int reset[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGCHLD, SIGUSR1, SIGUSR2};
  for (int sig : reset) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  alarm((unsigned)bound_seconds + 2);  // a backstop to the parent's kill
  if (report_fd < 3) report_fd = fcntl(report_fd, F_DUPFD, 3);  // clear of 0-2
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }
  // Nothing of the parent's held open (a pipe to ffmpeg, the display).
  if (report_fd > 3) close_range(3, (unsigned)report_fd - 1, 0);
  close_range((unsigned)report_fd + 1, ~0u, 0);
  _exit(body(report_fd, arg) & 0xff);
}

// libmikmod's reason for its last failure.
const char *libmikmod_reason(void) {
  return MikMod_errno ? MikMod_strerror(MikMod_errno) : "libmikmod gives no reason";
}

void write_all(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += (size_t)n;
  }
}

// Mixes m from where it stands until its song has played out: the song's
// sample frames, to the start of the row where it was over.
unsigned long long play_out(MODULE *m) {
  songwatch_t watch;
  songwatch_reset(&watch);
  for (;;) {
    const songlook_t look = songwatch_look(m);
    songwatch_observe(&watch, &look);
    if (watch.over) return songplayedframes();
    xmcapture_request(kFramesPerLook);
    MikMod_Update();
  }
}

// In the child: load, then mix until the song has played out; from the
// start, and again from the show's start position when it has one (its
// length as the show plays it).
int vet_body(int report_fd, void *arg) {
  const trial_t &trial = *(const trial_t *)arg;
  const std::vector<char> &bytes = *trial.bytes;
  registermoduleloaders();
  if (music_init_with(&music_capture_driver) != 0) {
    write_all(report_fd, std::string("mixer:") + libmikmod_reason());
    return 3;
  }
  MODULE *m = Player_LoadMem(bytes.data(), (int)bytes.size(), 64, 0);
  if (!m) {
    write_all(report_fd, std::string("load:") + libmikmod_reason());
    return 2;
  }
  if (songisempty(m)) {
    write_all(report_fd, "empty");
    return 0;
  }
  Player_Start(m);
  songplayedstart(m);
  unsigned long long frames = play_out(m);
  if (trial.start > 0) {
    // As music_seek starts there: position 0 first, for the song's initial
    // speed, tempo and volume; a skip marker is played past.
    const std::vector<int> index = fileorderindex(bytes, m);
    int q = -1;
    for (int k = 0; k < m->numpos && q < 0; k++)
      if ((index.empty() ? k : index[k]) >= trial.start) q = k;
    frames = 0;
    if (q >= 0) {
      MikMod_DisableOutput();
      Player_SetPosition(0);
      if (q > 0) Player_SetPosition((UWORD)q);
      songplayedseek(q);
      MikMod_EnableOutput();
      frames = play_out(m);
    }
  }
  write_all(report_fd, "ok:" + std::to_string(frames));
  return 0;
}

std::string signal_text(int sig) {
  const char *name = strsignal(sig);
  return "signal " + std::to_string(sig) + (name ? std::string(", ") + name : std::string());
}

std::string seconds_text(double s) {
  char text[32];
  snprintf(text, sizeof text, "%g s", s);
  return text;
}

}  // namespace

boundedchild_t startboundedchild(int (*body)(int, void *), void *arg, double bound_seconds) {
  boundedchild_t child{-1, -1, seconds_now() + bound_seconds, 0};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    child.code = errno;
    return child;
  }
  fflush(stdout);
  fflush(stderr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    child.code = errno;
    close(fds[0]);
    close(fds[1]);
    return child;
  }
  if (pid == 0) {
    close(fds[0]);
    run_child(body, arg, fds[1], parent, bound_seconds);
  }
  close(fds[1]);
  child.pid = pid;
  child.report_fd = fds[0];
  return child;
}

bool boundedchilddone(const boundedchild_t &child) {
  if (child.pid < 0 || seconds_now() >= child.deadline) return true;
  // It writes its report as it ends, and its end of the pipe closes when
  // it exits: either makes the report readable.
  pollfd p{child.report_fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

childoutcome_t finishboundedchild(const boundedchild_t &child) {
  childoutcome_t out{CHILD_NOT_RUN, child.code, std::string()};
  if (child.pid < 0) return out;
  const pid_t pid = child.pid;
  const double deadline = child.deadline;

  // The report, until the child closes its end (it exits) or time is up.
  // What is there to read is read before the time is looked at: a child
  // waited for late may have finished long ago.
  bool overtime = false;
  for (;;) {
    const double left = deadline - seconds_now();
    pollfd p{child.report_fd, POLLIN, 0};
    const int ready = poll(&p, 1, left > 0 ? (int)(left * 1000) + 1 : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (seconds_now() < deadline) continue;
      overtime = true;
      break;
    }
    char buf[512];
    const ssize_t n = read(child.report_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (out.report.size() < 4096) out.report.append(buf, (size_t)n);
  }
  close(child.report_fd);

  // Its end, within the same bound.
  if (overtime) kill(pid, SIGKILL);
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, overtime ? 0 : WNOHANG);
    if (got == pid) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Not ours to wait for (SIGCHLD ignored: the system reaped it).
      // Whether it succeeded is known only from its report.
      out.end = CHILD_FINISHED;
      out.code = -1;
      return out;
    }
    if (seconds_now() >= deadline) {
      overtime = true;
      kill(pid, SIGKILL);
      continue;
    }
    const timespec nap{0, 1000000};
    nanosleep(&nap, nullptr);
  }
  // SIGALRM is the child's own backstop, which only a child past its bound
  // meets (one waited for late, which the parent could not kill in time).
  if (overtime || (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)) {
    out.end = CHILD_OVERTIME;
    out.code = 0;
  } else if (WIFSIGNALED(status)) {
    out.end = CHILD_SIGNALLED;
    out.code = WTERMSIG(status);
  } else {
    out.code = WEXITSTATUS(status);
    out.end = out.code == 0 ? CHILD_FINISHED : CHILD_FAILED;
  }
  return out;
}

childoutcome_t runboundedchild(int (*body)(int, void *), void *arg, double bound_seconds) {
  return finishboundedchild(startboundedchild(body, arg, bound_seconds));
}

boundedchild_t startvet(const trial_t &trial, double bound_seconds) {
  return startboundedchild(vet_body, const_cast<trial_t *>(&trial), bound_seconds);
}

int vetmodule(const std::vector<char> &bytes, double bound_seconds, std::string &why,
              unsigned long long *song_frames, int start) {
  const trial_t trial{&bytes, start};
  return vetverdict(finishboundedchild(startvet(trial, bound_seconds)), bound_seconds, why,
                    song_frames);
}

int vetverdict(const childoutcome_t &out, double bound_seconds, std::string &why,
               unsigned long long *song_frames) {
  const std::string &r = out.report;
  switch (out.end) {
    case CHILD_NOT_RUN:
      why = std::string("could not be tried out (") + kvo_error_text(out.code) + ")";
      return -1;
    case CHILD_OVERTIME:
      why = "libmikmod did not play it to its end within " + seconds_text(bound_seconds);
      return -1;
    case CHILD_SIGNALLED:
      why = "libmikmod crashed playing it (" + signal_text(out.code) + ")";
      return -1;
    case CHILD_FAILED:
    case CHILD_FINISHED:
      break;
  }
  if (r.rfind("load:", 0) == 0) {
    why = "not a module libmikmod can load (" + r.substr(5) + ")";
    return -1;
  }
  if (r == "empty") {
    why = "its song has no positions to play";
    return -1;
  }
  if (r.rfind("mixer:", 0) == 0) {
    why = "could not be tried out (libmikmod: " + r.substr(6) + ")";
    return -1;
  }
  if (out.end == CHILD_FINISHED && r.rfind("ok:", 0) == 0) {
    if (song_frames) *song_frames = strtoull(r.c_str() + 3, nullptr, 10);
    return 0;
  }
  why = out.end == CHILD_FAILED ? "libmikmod failed playing it (status " + std::to_string(out.code) + ")"
                                 : std::string("libmikmod's trial of it ended without a word");
  return -1;
}
