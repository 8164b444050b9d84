/*
 * Runs a child process and collects what it leaves behind. A constructor makes a temporary folder,
 * then Start forks with the child's output directed into two files there. The parent learns of the
 * exit by polling Running, which reaps the child and keeps its raw status for Wait to decode.
 * Setup failures don't throw: they leave pid_ at -1 and a reason in failure_, which Wait returns
 * as the result's err. The destructor ends a child not yet reaped and removes the folder.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/clock.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/time_bound.h"

namespace kvo_test {

std::string Describe(const RunResult &r) {
  return "status " + std::to_string(r.status) + (r.timed_out ? " (timed out)" : "") +
         (r.signal ? " signal " + std::to_string(r.signal) : "") + "\nstdout:\n" + r.out +
         "stderr:\n" + r.err;
}

// The output goes to files, not pipes: a child that writes much never
// blocks on a parent that is only waiting.
bool Process::MakeFiles() {
  // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X's.
  char tmpl[] = "/tmp/kvo-test-child-XXXXXX";
  if (!mkdtemp(tmpl)) {
    failure_ = "mkdtemp failed";
    return false;
  }
  dir_ = tmpl;
  return true;
}

void Process::Start(const std::function<void()> &in_child) {
  const std::string out = dir_ + "/out", err = dir_ + "/err";
  fflush(nullptr);  // nothing buffered here is written twice
  start_ = MonotonicSeconds();
  pid_ = fork();
  if (pid_ < 0) {
    failure_ = "fork failed";
    return;
  }
  if (pid_ == 0) {
    // Done before in_child, so that whatever the child starts inherits the group and KillGroup
    // reaches it too.
    setpgid(0, 0);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int n = open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || n < 0) _exit(125);
    dup2(n, 0);
    dup2(o, 1);
    dup2(e, 2);
    in_child();
    // Reached only when in_child returns, which for a program means that execvpe failed: 127, as a
    // shell reports it.
    _exit(127);
  }
}

Process::Process(const std::vector<std::string> &argv, const EnvList &env, const std::string &cwd) {
  if (argv.empty()) {
    failure_ = "no program to run";
    return;
  }
  if (!MakeFiles()) return;
  const std::vector<std::string> envs = ChildEnvironment(env);
  std::vector<char *> cargv, cenv;
  // These pointers borrow from argv and envs, so both must stay alive until the fork has copied
  // them.
  for (const std::string &a : argv) cargv.push_back(const_cast<char *>(a.c_str()));
  cargv.push_back(nullptr);
  for (const std::string &e : envs) cenv.push_back(const_cast<char *>(e.c_str()));
  cenv.push_back(nullptr);
  Start([&] {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execvpe(cargv[0], cargv.data(), cenv.data());
  });
}

Process::Process(const std::function<int()> &body) {
  if (!MakeFiles()) return;
  Start([&] {
    const int status = body();
    // _exit doesn't flush stdio, so text still buffered by body would be lost without this.
    fflush(stdout);
    _exit(status);
  });
}

static void KillGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  // Until the child has run setpgid there is no group of that number, and the first kill finds
  // nothing; this one still ends the child.
  kill(pid, SIGKILL);
}

Process::~Process() {
  // Once reaped, the pid may belong to another process and must not be signalled.
  if (pid_ > 0 && !reaped_) {
    KillGroup(pid_);
    waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) RemoveTree(dir_);
}

bool Process::Running() {
  if (pid_ <= 0 || reaped_) return false;
  // WNOHANG gives 0 while the child runs. On its end the status goes to raw_status_, as a second
  // waitpid could no longer get it.
  if (waitpid(pid_, &raw_status_, WNOHANG) == pid_) {
    reaped_ = true;
    return false;
  }
  return true;
}

std::string Process::ErrSoFar() const {
  std::string err;
  if (!dir_.empty()) ReadFile(dir_ + "/err", &err);
  return err;
}

bool Process::WaitForErr(const std::string &text, int timeout_ms) {
  const double deadline = MonotonicSeconds() + HangSeconds(timeout_ms / 1000.0);
  for (;;) {
    if (ErrSoFar().find(text) != std::string::npos) return true;
    if (!Running() || MonotonicSeconds() > deadline) return false;
    usleep(20000);
  }
}

RunResult Process::Wait(int timeout_ms) {
  RunResult r;
  if (pid_ <= 0) {
    r.err = failure_;
    return r;
  }
  const double deadline = MonotonicSeconds() + HangSeconds(timeout_ms / 1000.0);
  while (Running()) {
    if (MonotonicSeconds() > deadline) {
      r.timed_out = true;
      KillGroup(pid_);
      waitpid(pid_, &raw_status_, 0);
      reaped_ = true;
      break;
    }
    usleep(1000);
  }
  r.seconds = MonotonicSeconds() - start_;
  // An exit with 3 gives status 3; a child killed here on timeout keeps status -1 and gets signal
  // 9. The timed_out test covers a child that exits by itself just before the kill.
  if (WIFEXITED(raw_status_) && !r.timed_out) r.status = WEXITSTATUS(raw_status_);
  if (WIFSIGNALED(raw_status_)) r.signal = WTERMSIG(raw_status_);
  ReadFile(dir_ + "/out", &r.out);
  ReadFile(dir_ + "/err", &r.err);
  return r;
}

RunResult Run(const std::vector<std::string> &argv, const EnvList &env, int timeout_ms,
              const std::string &cwd) {
  Process p(argv, env, cwd);
  return p.Wait(timeout_ms);
}

RunResult RunForked(const std::function<int()> &body, int timeout_ms) {
  Process p(body);
  return p.Wait(timeout_ms);
}

}  // namespace kvo_test
