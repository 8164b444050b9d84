// The bounded child that a module's trial runs in: how each kind of end is
// told apart, also when the child is waited for only after its bound has
// passed (started at start-up, judged later), that the bound holds against
// a child that hangs (also one that shuts its report first or ignores
// SIGTERM), that the child's output
// stays out of the parent's standard error and it holds none of the
// parent's open files, and that the report is taken
// from the child even when the parent ignores SIGCHLD.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "module_vet.h"
#include "support.h"
#include "support/capture.h"
#include "support/clock.h"
#include "support/time_bound.h"

namespace {

int reports_and_exits(int fd, void *arg) {
  const char *text = (const char *)arg;
  if (write(fd, text, strlen(text)) < 0) return 9;
  return 0;
}
int exits_3(int, void *) { return 3; }
int segfaults(int, void *) {
  signal(SIGSEGV, SIG_DFL);  // the signal itself, not a sanitizer's report of it
  raise(SIGSEGV);
  return 0;
}
int aborts(int, void *) { abort(); }
int hangs(int, void *) {
  for (;;) pause();
}
int hangs_without_its_report(int fd, void *) {
  close(fd);
  signal(SIGTERM, SIG_IGN);
  for (;;) pause();
}
int shouts(int, void *) {
  fprintf(stderr, "a child's noise\n");
  fprintf(stdout, "more noise\n");
  fflush(nullptr);
  return 0;
}

int lists_open_descriptors(int fd, void *) {
  std::string open;
  for (int d = 0; d < 64; d++)
    if (d != fd && fcntl(d, F_GETFD) != -1) open += std::to_string(d) + " ";
  return write(fd, open.data(), open.size()) >= 0 ? 0 : 1;
}

struct Case {
  const char *name;
  int (*body)(int, void *);
  childend_t end;
  int code;
};

TEST(BoundedChild, TellsEachEndApart) {
  const std::vector<Case> cases = {
      {"exit 0", reports_and_exits, CHILD_FINISHED, 0},
      {"exit 3", exits_3, CHILD_FAILED, 3},
      {"SIGSEGV", segfaults, CHILD_SIGNALLED, SIGSEGV},
      {"abort", aborts, CHILD_SIGNALLED, SIGABRT},
  };
  char text[] = "from the child";
  for (const Case &c : cases) {
    const childoutcome_t out = runboundedchild(c.body, text, 5.0);
    EXPECT_EQ(out.end, c.end) << c.name;
    EXPECT_EQ(out.code, c.code) << c.name;
  }
  EXPECT_EQ(runboundedchild(reports_and_exits, text, 5.0).report, "from the child");
}

// Whether the child has ended (it stays waitable for finishboundedchild),
// looking for at most `seconds`.
bool EndedWithin(pid_t pid, double seconds) {
  const double until = kvo_test::MonotonicSeconds() + seconds;
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    if (kvo_test::MonotonicSeconds() > until) return false;
    usleep(10000);
  }
}

void SleepUntil(double monotonic_seconds) {
  const double left = monotonic_seconds - kvo_test::MonotonicSeconds();
  if (left > 0) usleep((useconds_t)(left * 1e6));
}

// Started, then waited for only once its bound is past: a child that ended
// by then (however late against its bound: a loaded machine may start it
// late) is judged by how it ended; one still running, or ended by its own
// backstop alarm, ran past the bound. The test waits for what the child
// does, not for set times, so that a slow machine judges alike.
TEST(BoundedChild, AChildWaitedForLateIsJudgedByWhatItDid) {
  struct Late {
    const char *name;
    int (*body)(int, void *);
    double bound;  // seconds
    bool ends;     // the test waits until the child has ended, else until past the bound
    childend_t end;
    int code;
    const char *report;
  };
  char text[] = "from the child";
  // A bound that a fresh one granted at the late wait would show against.
  const double hang_bound = kvo_test::HangSeconds(1.0);
  const std::vector<Late> cases = {
      {"exit 0", reports_and_exits, 0.2, true, CHILD_FINISHED, 0, "from the child"},
      {"exit 3", exits_3, 0.2, true, CHILD_FAILED, 3, ""},
      {"SIGSEGV", segfaults, 0.2, true, CHILD_SIGNALLED, SIGSEGV, ""},
      {"hangs", hangs, hang_bound, false, CHILD_OVERTIME, 0, ""},
      // Its alarm is due 2 s after a bound of 0.
      {"hangs past its alarm", hangs, 0.0, true, CHILD_OVERTIME, 0, ""},
  };
  for (const Late &c : cases) {
    const double started = kvo_test::MonotonicSeconds();
    const boundedchild_t child = startboundedchild(c.body, text, c.bound);
    ASSERT_GT(child.pid, 0) << c.name;
    if (c.ends) {
      ASSERT_TRUE(EndedWithin(child.pid, kvo_test::HangSeconds(30))) << c.name;
    }
    SleepUntil(started + c.bound + 0.3);
    const double t0 = kvo_test::MonotonicSeconds();
    const childoutcome_t out = finishboundedchild(child);
    EXPECT_EQ(out.end, c.end) << c.name;
    EXPECT_EQ(out.code, c.code) << c.name;
    EXPECT_EQ(out.report, c.report) << c.name;
    // Nothing is left to wait for: no fresh bound is granted.
    EXPECT_LT(kvo_test::MonotonicSeconds() - t0, hang_bound) << c.name;
  }
}

TEST(BoundedChild, KillsAChildThatRunsPastTheBound) {
  for (auto body : {hangs, hangs_without_its_report}) {
    const double t0 = kvo_test::MonotonicSeconds();
    const childoutcome_t out = runboundedchild(body, nullptr, 0.3);
    const double took = kvo_test::MonotonicSeconds() - t0;
    EXPECT_EQ(out.end, CHILD_OVERTIME);
    EXPECT_GE(took, 0.3);
    EXPECT_LT(took, 0.3 + kvo_test::HangSeconds(5));  // held to the bound, not left to hang
  }
}

TEST(BoundedChild, ChildOutputStaysOutOfTheParentsStandardError) {
  kvo_test::StderrCapture err;
  const childoutcome_t out = runboundedchild(shouts, nullptr, 5.0);
  EXPECT_EQ(err.Take(), "");
  EXPECT_EQ(out.end, CHILD_FINISHED);
}

TEST(BoundedChild, ChildHoldsNothingOfTheParentsOpen) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);  // say, the pipe to ffmpeg
  const childoutcome_t out = runboundedchild(lists_open_descriptors, nullptr, 5.0);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(out.report, "0 1 2 ");
}

TEST(BoundedChild, ReportStillArrivesWhenSIGCHLDIsIgnored) {
  signal(SIGCHLD, SIG_IGN);
  char text[] = "ok:1";
  const childoutcome_t fine = runboundedchild(reports_and_exits, text, 5.0);
  const childoutcome_t crashed = runboundedchild(segfaults, nullptr, 5.0);
  signal(SIGCHLD, SIG_DFL);
  EXPECT_EQ(fine.report, "ok:1");
  EXPECT_EQ(crashed.report, "");
}

}  // namespace
