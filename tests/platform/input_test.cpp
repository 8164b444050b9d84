// Reading the program's input files: only regular files, never blocking at
// the open, never more than the bound.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "support/files.h"
#include "support/process.h"

namespace {

using kvo_test::TempDir;

struct RefusedCase {
  const char *name;
  std::string (*make)(const std::string &dir);
  const char *error;
};

const RefusedCase kRefused[] = {
    {"Missing", [](const std::string &d) { return d + "/none"; }, "missing"},
    {"Directory", [](const std::string &d) { return d; }, "not a regular file (a folder)"},
    // A FIFO nobody writes to: a blocking open would wait for ever.
    {"Fifo",
     [](const std::string &d) {
       const std::string p = d + "/fifo";
       return mkfifo(p.c_str(), 0600) == 0 ? p : std::string();
     },
     "not a regular file (a FIFO)"},
    // A device without end: it is never read at all.
    {"EndlessDevice", [](const std::string &) { return std::string("/dev/zero"); },
     "not a regular file (a character device)"},
    {"Empty", [](const std::string &) { return std::string(); }, "missing"},
    // Read rights are not the question as root, a file below a file is.
    {"UnderAFile",
     [](const std::string &d) {
       const std::string p = d + "/file";
       return kvo_test::WriteFile(p, "x") ? p + "/below" : std::string();
     },
     "unreadable (Not a folder)"},
};

class RefusedInput : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedInput, IsAFailureWithItsReasonAndReturnsAtOnce) {
  TempDir dir("kvo-input");
  const std::string path = GetParam().make(dir.path());
  if (std::string(GetParam().name) != "Empty") {
    ASSERT_FALSE(path.empty());
  }
  // In a child with a time bound, so that a hang fails the test.
  kvo_test::RunResult r = kvo_test::RunForked(
      [&] {
        unsigned char buffer[16];
        uint64_t size = 12345;
        const long got = kvo_platform_read_input(path.c_str(), buffer, sizeof buffer, &size);
        unsigned char *bytes = (unsigned char *)&size;  // anything not null
        const long got2 = kvo_platform_read_input_alloc(path.c_str(), 16, &bytes, nullptr);
        if (got >= 0 || got2 != got || bytes != nullptr || size != 12345) return 3;
        printf("%s", kvo_platform_input_error(got));
        return 0;
      },
      5000);
  ASSERT_EQ(r.status, 0) << kvo_test::Describe(r);
  EXPECT_EQ(r.out, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Inputs, RefusedInput, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase> &i) { return i.param.name; });

TEST(Input, ARegularFileIsReadUpToTheBoundAndItsSizeTold) {
  TempDir dir("kvo-input");
  const std::string path = dir.path() + "/ten";
  ASSERT_TRUE(kvo_test::WriteFile(path, "0123456789"));
  unsigned char buffer[16];
  uint64_t size = 0;
  EXPECT_EQ(kvo_platform_read_input(path.c_str(), buffer, 4, &size), 4);
  EXPECT_EQ(std::string((char *)buffer, 4), "0123");
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(kvo_platform_read_input(path.c_str(), buffer, sizeof buffer, nullptr), 10);
  EXPECT_EQ(std::string((char *)buffer, 10), "0123456789");

  unsigned char *bytes = nullptr;
  EXPECT_EQ(kvo_platform_read_input_alloc(path.c_str(), 6, &bytes, &size), 6);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string((char *)bytes, 6), "012345");
  free(bytes);
  const std::string empty = dir.path() + "/empty";
  ASSERT_TRUE(kvo_test::WriteFile(empty, ""));
  EXPECT_EQ(kvo_platform_read_input_alloc(empty.c_str(), 6, &bytes, &size), 0);
  EXPECT_NE(bytes, nullptr);
  EXPECT_EQ(size, 0u);
  free(bytes);
}

}  // namespace
