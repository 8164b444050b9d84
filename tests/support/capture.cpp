/*
 * Captures one standard stream through GoogleTest and hands the text back once; active_ turns the
 * destructor's Take() into a no-op after an explicit one.
 */
#include "support/capture.h"

#include <gtest/gtest.h>

namespace kvo_test {

OutputCapture::OutputCapture(FILE *stream) : stream_(stream) {
  fflush(stream_);
  if (stream_ == stdout)
    testing::internal::CaptureStdout();
  else
    testing::internal::CaptureStderr();
}

std::string OutputCapture::Take() {
  if (!active_) return "";
  active_ = false;
  fflush(stream_);
  return stream_ == stdout ? testing::internal::GetCapturedStdout()
                           : testing::internal::GetCapturedStderr();
}

}  // namespace kvo_test
