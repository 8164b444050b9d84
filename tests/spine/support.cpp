/*
 * Starts child processes for tests and reports how they ended. The Process constructor forks the
 * child with its output going to files in a fresh folder; Wait() polls Running() until the child
 * ends or the deadline passes, then reads those files, and the destructor kills a child not yet
 * reaped and removes the folder. raw_status_ and reaped_ carry the outcome between these methods,
 * because waitpid can collect a child only once. FirstWindowInProcess() re-runs the current test
 * along the same path, while Xvfb learns its server's display number through a pipe.
 */
#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char **environ;

namespace kvo_test {

static bool IsProgramVariable(const std::string &name) {
  return name.rfind("KVO_", 0) == 0 || name == "DISPLAY" || name == "WAYLAND_DISPLAY";
}

void ResetEnvironment(const EnvList &set) {
  // Names are gathered before any is removed, because unsetenv alters the environ array being
  // walked.
  std::vector<std::string> names;
  for (char **e = environ; *e; e++) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (IsProgramVariable(name)) names.push_back(name);
  }
  for (const std::string &n : names) unsetenv(n.c_str());
  for (const auto &kv : set) setenv(kv.first.c_str(), kv.second.c_str(), 1);
}

double MonotonicSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static std::string ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

Process::Process(const std::vector<std::string> &argv, const EnvList &env, const std::string &cwd) {
  char tmpl[] = "/tmp/kvo_spine_XXXXXX";
  // On failure pid_ stays -1, which Running() and Wait() take to mean there is no child.
  if (!mkdtemp(tmpl)) return;
  dir_ = tmpl;
  std::vector<std::string> envs;
  for (char **e = environ; *e; e++) {
    std::string entry = *e;
    if (!IsProgramVariable(entry.substr(0, entry.find('=')))) envs.push_back(entry);
  }
  for (const auto &kv : env) envs.push_back(kv.first + "=" + kv.second);
  // Both vectors point into the strings of argv and envs, so those must stay unchanged until the
  // fork; exec needs the closing null entries.
  std::vector<char *> cargv, cenv;
  for (const std::string &a : argv) cargv.push_back(const_cast<char *>(a.c_str()));
  cargv.push_back(nullptr);
  for (const std::string &e : envs) cenv.push_back(const_cast<char *>(e.c_str()));
  cenv.push_back(nullptr);
  const std::string out = dir_ + "/out", err = dir_ + "/err";
  start_ = MonotonicSeconds();
  pid_ = fork();
  if (pid_ == 0) {
    // With a group of its own, the child and the processes it starts can be killed together
    // through -pid_.
    setpgid(0, 0);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int n = open("/dev/null", O_RDONLY);
    dup2(n, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    // The program is searched for on this process's PATH, even when env holds another. Reaching
    // the next line means exec failed, giving status 127; 126 means chdir failed.
    execvpe(cargv[0], cargv.data(), cenv.data());
    _exit(127);
  }
}

Process::~Process() {
  if (pid_ > 0 && !reaped_) {
    kill(-pid_, SIGKILL);
    // Reaches a child that has not yet run setpgid, when no group bears its number.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) {
    unlink((dir_ + "/out").c_str());
    unlink((dir_ + "/err").c_str());
    rmdir(dir_.c_str());
  }
}

bool Process::Running() {
  if (pid_ <= 0 || reaped_) return false;
  if (waitpid(pid_, &raw_status_, WNOHANG) == pid_) {
    reaped_ = true;
    return false;
  }
  return true;
}

RunResult Process::Wait(int timeout_ms) {
  RunResult r;
  if (pid_ <= 0) {
    r.err = "fork or mkdtemp failed";
    return r;
  }
  const double deadline = MonotonicSeconds() + timeout_ms / 1000.0;
  while (Running()) {
    if (MonotonicSeconds() > deadline) {
      r.timed_out = true;
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, &raw_status_, 0);
      reaped_ = true;
      break;
    }
    usleep(1000);
  }
  r.seconds = MonotonicSeconds() - start_;
  // After a timeout status stays -1, and signal is normally 9 from the SIGKILL above.
  if (WIFEXITED(raw_status_) && !r.timed_out) r.status = WEXITSTATUS(raw_status_);
  if (WIFSIGNALED(raw_status_)) r.signal = WTERMSIG(raw_status_);
  r.out = ReadFile(dir_ + "/out");
  r.err = ReadFile(dir_ + "/err");
  return r;
}

RunResult Run(const std::vector<std::string> &argv, const EnvList &env, int timeout_ms,
              const std::string &cwd) {
  Process p(argv, env, cwd);
  return p.Wait(timeout_ms);
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

bool FirstWindowInProcess() {
  static bool taken = false;
  if (!taken) {
    taken = true;
    return true;
  }
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  // The child sets its own variables; keep everything else (sanitizer options).
  EnvList keep;
  for (char **e = environ; *e; e++) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    // Process withholds these variables from its children, so they are passed back explicitly.
    if (IsProgramVariable(entry.substr(0, eq)))
      keep.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  RunResult r = Run({"/proc/self/exe", "--gtest_filter=" + filter}, keep, 120000);
  EXPECT_EQ(r.status, 0) << "re-run of " << filter << " in its own process:\n" << r.out << r.err;
  // A filter that matches no test can also exit with 0, so the summary must show that one test
  // passed.
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
  return false;
}

Xvfb::Xvfb(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    int n = open("/dev/null", O_RDWR);
    dup2(n, 0);
    dup2(n, 1);
    dup2(n, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", (char *)nullptr);
    _exit(127);
  }
  // With this copy of the write end closed, read returns 0 as soon as Xvfb dies, instead of the
  // loop waiting out its deadline.
  close(fds[1]);
  std::string number;
  const double deadline = MonotonicSeconds() + 30;
  for (;;) {
    struct pollfd p = {fds[0], POLLIN, 0};
    int left = (int)((deadline - MonotonicSeconds()) * 1000);
    if (left <= 0 || poll(&p, 1, left) <= 0) {
      error_ = "Xvfb did not report a display number within 30 s";
      break;
    }
    char c;
    if (read(fds[0], &c, 1) != 1) {
      error_ = "Xvfb ended before reporting a display number (is it installed?)";
      break;
    }
    // The number ends at the newline: the bytes "42\n" give the display ":42". On the error paths
    // display_ stays empty, so ok() is false.
    if (c == '\n') {
      display_ = ":" + number;
      break;
    }
    number += c;
  }
  close(fds[0]);
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const double deadline = MonotonicSeconds() + 5;
    // Zero means the server is still running; it gets 5 seconds to end on SIGTERM before SIGKILL.
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (MonotonicSeconds() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      usleep(2000);
    }
  }
}

}  // namespace kvo_test
