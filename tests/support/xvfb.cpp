/*
 * Runs an X server as a child process and learns its display number through a pipe. The child
 * inherits the write end and is told its descriptor number; the constructor collects digits from
 * the read end until a newline, the end of the pipe or a 30 s deadline. Either display_ or error_
 * is set afterwards. The destructor ends and reaps the child.
 */
#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/clock.h"

namespace kvo_test {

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
  // With the parent's copy of the write end still open, a server that dies early would never show
  // as end of file in the read below.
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
