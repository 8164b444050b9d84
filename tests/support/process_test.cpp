// The child-process runner every test folder relies on: arguments as given
// (no shell between), the environment it builds, the working folder, both
// streams, exit status, signal and timeout.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/time_bound.h"
#include "support/process.h"

namespace {

using kvo_test::Describe;
using kvo_test::RunResult;

TEST(Process, ArgumentsReachTheProgramAsGiven) {
  // A shell would strip the quotes and expand $HOME and *. printf reuses its format for each
  // argument left, so four arguments give four fields, each closed by a bar.
  RunResult r = kvo_test::Run({"printf", "%s|", "a b", "'c'", "$HOME", "*"});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "a b|'c'|$HOME|*|");
}

TEST(Process, EnvironmentDropsTheProgramsVariablesAndReplacesNames) {
  setenv("KVO_INHERITED", "1", 1);
  setenv("DISPLAY", ":77", 1);
  setenv("KVO_TEST_REPLACED", "parent", 1);
  setenv("TEST_KEPT", "kept", 1);
  RunResult r = kvo_test::Run({"env"}, {{"TEST_KEPT", "child"}, {"KVO_FRAMES", "3"}});
  // Unset before the ASSERT below, which returns from the test on failure and would leave the
  // names set for later tests.
  unsetenv("KVO_INHERITED");
  unsetenv("DISPLAY");
  unsetenv("KVO_TEST_REPLACED");
  unsetenv("TEST_KEPT");
  ASSERT_EQ(r.status, 0) << Describe(r);
  const std::vector<std::string> lines = kvo_test::Lines(r.out);
  auto count = [&](const std::string &prefix) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test:
    // "PATH=" doesn't count a name that merely ends in PATH.
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("KVO_INHERITED="), 0);
  EXPECT_EQ(count("KVO_TEST_REPLACED="), 0);
  EXPECT_EQ(count("DISPLAY="), 0);
  EXPECT_EQ(count("TEST_KEPT="), 1) << "a name given replaces the inherited one";
  EXPECT_EQ(count("TEST_KEPT=child"), 1);
  EXPECT_EQ(count("KVO_FRAMES=3"), 1);
  EXPECT_EQ(count("PATH="), 1);
}

TEST(Process, RunsInTheFolderGiven) {
  RunResult r = kvo_test::Run({"pwd"}, {}, 10000, "/tmp");
  EXPECT_EQ(r.out, "/tmp\n") << Describe(r);
}

TEST(Process, StatusAndBothStreamsApart) {
  RunResult r = kvo_test::Run({"sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.signal, 0);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
}

TEST(Process, ASignalIsNotAStatus) {
  // $$ is the shell's own pid, so the direct child dies of SIGTERM (15). It has no exit status
  // then, and status keeps its initial -1.
  RunResult r = kvo_test::Run({"sh", "-c", "kill -TERM $$"});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.signal, 15);
}

TEST(Process, AMissingProgramIs127) {
  // The fork itself succeeds; execvpe fails in the child, which then leaves with 127.
  RunResult r = kvo_test::Run({"/nonexistent/kvo-program"});
  EXPECT_EQ(r.status, 127);
}

TEST(Process, TimeoutEndsTheChildAndWhatItStarted) {
  kvo_test::TempDir dir("kvo-process-test");
  ASSERT_FALSE(dir.path().empty());
  const std::string mark = dir.path() + "/late";
  // The grandchild would leave a mark after the timeout, were it left alive
  // (the timeout of 0.2 s is stretched as every timeout is: time_bound.h).
  const std::string later = std::to_string(kvo_test::HangSeconds(1));
  RunResult r =
      kvo_test::Run({"sh", "-c", "(sleep " + later + "; touch '" + mark + "') & sleep 300"}, {}, 200);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.status, -1);
  EXPECT_LT(r.seconds, kvo_test::HangSeconds(30));
  // With a factor of 1, the group is killed at about 0.2 s, the mark would appear at about 1 s,
  // and this sleep puts the check at about 1.7 s. Run stretches its own timeout, but the sleep
  // arguments are plain text and are scaled here, so the order holds at other factors too.
  RunResult wait = kvo_test::Run({"sleep", std::to_string(kvo_test::HangSeconds(1.5))});
  EXPECT_EQ(wait.status, 0);
  EXPECT_FALSE(kvo_test::Exists(mark)) << "the whole process group is killed";
}

TEST(Process, AForkReturnsItsStatusAndOutput) {
  int touched = 0;
  RunResult r = kvo_test::RunForked([&] {
    touched = 1;  // the child's copy
    printf("from the fork");
    return 4;
  });
  EXPECT_EQ(r.status, 4) << Describe(r);
  // Standard output is a file in the child, so this short text without a newline sits in the stdio
  // buffer until the flush that follows body.
  EXPECT_EQ(r.out, "from the fork");
  // The lambda captures by reference, yet after the fork it writes to the child's memory, and the
  // parent's variable stays 0.
  EXPECT_EQ(touched, 0);
}

}  // namespace
