// What this process writes on standard output or standard error while the
// capture lives: taken at the file descriptor (GoogleTest's capture), so C
// stdio, iostreams and libraries such as libmikmod are all caught.
#ifndef TESTS_SUPPORT_CAPTURE_H
#define TESTS_SUPPORT_CAPTURE_H

#include <stdio.h>

#include <string>

namespace kvo_test {

class OutputCapture {
 public:
  explicit OutputCapture(FILE *stream);  // stdout or stderr
  ~OutputCapture() { Take(); }
  OutputCapture(const OutputCapture &) = delete;
  OutputCapture &operator=(const OutputCapture &) = delete;
  // Stops capturing and returns the text; "" after the first call.
  std::string Take();

 private:
  FILE *stream_;
  bool active_ = true;
};

struct StdoutCapture : OutputCapture {
  StdoutCapture() : OutputCapture(stdout) {}
};
struct StderrCapture : OutputCapture {
  StderrCapture() : OutputCapture(stderr) {}
};

}  // namespace kvo_test

#endif
