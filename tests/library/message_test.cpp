// The one message channel: kvo_say, kvo_platform_fatal and LodePNG's lines
// from a failed decode all go the same way, "<program>: <text>" on standard
// error by default or to the program's own output when it sets one, and
// never to standard output.
#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "support/capture.h"

namespace {

// Puts each way of causing a message through the same two checks: Channel's tests call say() and
// compare what arrives with text, first on the standard streams, then through Collect. The output
// that is set outlasts the call that sets it, so tests that replace it put the default back. The
// ChannelOutput tests cover that reset, the length limit and kvo_die.
struct Source {
  const char *name;
  void (*say)(void);
  const char *text;  // what the message says, without the program's name
};

const Source kSources[] = {
    {"Say", [] { kvo_say("%s %d", "counted", 3); }, "counted 3"},
    {"PlatformFatal", [] { kvo_platform_fatal("title", "what went wrong"); },
     "[title] what went wrong"},
    {"LodepngOnAMissingFile",
     [] { free(kvo_loadpng("/nonexistent/kvo-message-test.png", nullptr, 0)); },
     "[lodepng] failed to open file for reading"},
    {"LodepngOnBytesThatAreNoPng",
     [] {
       // With its closing zero this is 37 bytes. LodePNG reports input shorter than a PNG header
       // with another error, so a much shorter text would change the message.
       static const unsigned char bytes[] = "not a picture at all, not even close";
       free(kvo_loadpng(nullptr, bytes, (int32_t)sizeof bytes));
     },
     "[lodepng] incorrect PNG signature, it's no PNG or corrupted"},
};

void Collect(void *lines, const char *text) {
  static_cast<std::vector<std::string> *>(lines)->push_back(text);
}

class Channel : public ::testing::TestWithParam<Source> {
 protected:
  // Collect's pointer leads to a vector local to the test; left set, a later message would be
  // pushed into a destroyed vector.
  void TearDown() override { kvo_set_log_output(nullptr, nullptr); }
};

TEST_P(Channel, GoesToStandardErrorWithTheProgramsName) {
  kvo_set_program_name("/some/folder/kvo-program");
  kvo_test::StdoutCapture out;
  kvo_test::StderrCapture err;
  GetParam().say();
  EXPECT_EQ(err.Take(), std::string("kvo-program: ") + GetParam().text + "\n");
  EXPECT_EQ(out.Take(), "");
}

TEST_P(Channel, AnOutputSetTakesTheTextAndNothingElseIsWritten) {
  std::vector<std::string> lines;
  kvo_set_log_output(Collect, &lines);
  kvo_test::StdoutCapture out;
  kvo_test::StderrCapture err;
  GetParam().say();
  const std::string said_out = out.Take(), said_err = err.Take();
  EXPECT_EQ(lines, std::vector<std::string>{GetParam().text});
  EXPECT_EQ(said_out, "");
  EXPECT_EQ(said_err, "");
}

// gtest puts the returned name into the test's name, so names in kSources must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Messages, Channel, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<Source> &i) { return i.param.name; });

TEST(ChannelOutput, NullPutsBackStandardError) {
  std::vector<std::string> lines;
  kvo_set_log_output(Collect, &lines);
  kvo_set_log_output(nullptr, nullptr);
  kvo_set_program_name("kvo-program");
  kvo_test::StderrCapture err;
  kvo_say("back");
  EXPECT_EQ(err.Take(), "kvo-program: back\n");
  EXPECT_TRUE(lines.empty());
}

TEST(ChannelOutput, ALongMessageIsCutShortNotOverrun) {
  std::vector<std::string> lines;
  kvo_set_log_output(Collect, &lines);
  const std::string longer(5000, 'x');
  kvo_say("%s", longer.c_str());
  // Reset before the ASSERT, which leaves the test at once when it fails; no fixture does it here.
  kvo_set_log_output(nullptr, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_GT(lines[0].size(), 1000u);
  EXPECT_LT(lines[0].size(), 1024u);
  EXPECT_EQ(lines[0], std::string(lines[0].size(), 'x'));
}

// EXPECT_EXIT runs its block in a child process and matches that child's standard error. Lines
// gathered by Collect would be lost with the child, so this output prints them with a mark of its
// own.
void ToStderrMarked(void *, const char *text) { fprintf(stderr, "mine: %s\n", text); }

TEST(ChannelOutputDeathTest, DieSaysThroughTheOutputThenEndsWithItsStatus) {
  EXPECT_EXIT(
      {
        kvo_set_log_output(ToStderrMarked, nullptr);
        kvo_die(3, "cannot go on");
      },
      ::testing::ExitedWithCode(3), "mine: cannot go on");
}

}  // namespace
