// A private X server for tests of the x11 layer.
#ifndef TESTS_SUPPORT_XVFB_H
#define TESTS_SUPPORT_XVFB_H

#include <sys/types.h>

#include <string>

namespace kvo_test {

// A private Xvfb on a display number it chooses itself (-displayfd), so
// that tests running in parallel, here or in other builds, never meet.
class Xvfb {
 public:
  Xvfb(int width, int height);
  ~Xvfb();
  Xvfb(const Xvfb &) = delete;
  Xvfb &operator=(const Xvfb &) = delete;
  bool ok() const { return !display_.empty(); }
  const std::string &display() const { return display_; }  // ":N"
  const std::string &error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string display_, error_;
};

}  // namespace kvo_test

#endif
