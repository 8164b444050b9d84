// The boxart command line on inputs it cannot use: one message and status 1
// alike in every command, reads bounded as the demo's reader is, outputs
// that never remove what the tool did not make, and short quotes of huge
// words.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "boxart.h"
#include "run_boxart.h"
#include "support/files.h"
#include "support/process.h"

namespace {

using kvo_test::TempDir;

// Runs the command line in a child with a time bound, so that an input that
// would block or read for ever fails the test instead of hanging it.
kvo_test::RunResult RunBounded(const std::vector<std::string> &args) {
  // Capturing by reference is enough, since the result comes back by value and args outlives the
  // call.
  return kvo_test::RunForked([&] { return run_boxart(args); }, 20000);
}

// What stderr's one line says after the program's name.
std::string Said(const kvo_test::RunResult &r) {
  // Cuts at the first ": " only, so later colons and any further lines stay in the result, and
  // comparing it with one line also proves that nothing follows. Without a colon all of stderr
  // comes back, to show in the failure.
  const size_t colon = r.err.find(": ");
  return colon == std::string::npos ? r.err : r.err.substr(colon + 2);
}

// make is a plain function pointer, so the lambdas in the table cannot capture; all they get is
// the test's folder. It returns the input's path, or "" when the input could not be made.
struct UnreadableCase {
  const char *name;
  std::string (*make)(const std::string &dir);
  const char *said;  // after the path
};

const UnreadableCase kUnreadable[] = {
    {"Folder", [](const std::string &d) { return d; }, ": not a regular file (a folder)\n"},
    {"Fifo",
     [](const std::string &d) {
       const std::string p = d + "/fifo";
       // The empty string is caught by the ASSERT_FALSE in the test, so a failed mkfifo is not
       // taken for a refusal by the tool.
       return mkfifo(p.c_str(), 0600) == 0 ? p : std::string();
     },
     ": not a regular file (a FIFO)\n"},
    {"EndlessDevice", [](const std::string &) { return std::string("/dev/zero"); },
     ": not a regular file (a character device)\n"},
    {"Missing", [](const std::string &d) { return d + "/missing"; }, ": missing\n"},
};

class Unreadable : public ::testing::TestWithParam<UnreadableCase> {};

// Runs one input through dump, build and render and expects the same text from all three, so the
// message may not name the command.
TEST_P(Unreadable, IsOneLineAndStatusOneInEveryCommand) {
  TempDir dir("kvo-boxart-inputs");
  const std::string in = GetParam().make(dir.path());
  ASSERT_FALSE(in.empty());
  const std::vector<std::vector<std::string>> commands = {
      {"dump", in}, {"build", in, dir.path() + "/out.dat"}, {"render", in, dir.path() + "/out.png"}};
  for (const auto &args : commands) {
    kvo_test::RunResult r = RunBounded(args);
    EXPECT_EQ(r.status, 1) << args[0] << ": " << kvo_test::Describe(r);
    EXPECT_EQ(Said(r), in + GetParam().said) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
  }
  // A refused input must not leave an output behind, not even an empty one.
  EXPECT_FALSE(kvo_test::Exists(dir.path() + "/out.dat"));
  EXPECT_FALSE(kvo_test::Exists(dir.path() + "/out.png"));
}

// The case's name becomes the last part of the test's name, so it must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, Unreadable, ::testing::ValuesIn(kUnreadable),
                         [](const ::testing::TestParamInfo<UnreadableCase> &i) { return i.param.name; });

// One name record and one sprite record, so it builds to 33 + 49 = 82 bytes.
const char kGoodText[] = "frame white1.png\nsprite 1 2\n";

TEST(BoxartOutput, AFolderInPlaceOfTheOutputIsLeftAsItWas) {
  TempDir dir("kvo-boxart-inputs");
  const std::string txt = dir.path() + "/a.txt", out = dir.path() + "/empty";
  ASSERT_TRUE(kvo_test::WriteFile(txt, kGoodText));
  // The folder is empty on purpose: remove() deletes an empty folder but fails on a full one, so
  // only an empty one shows a clean-up that goes too far.
  ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
  kvo_test::RunResult r = RunBounded({"build", txt, out});
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  EXPECT_EQ(Said(r), out + ": not a regular file (a folder); nothing written\n");
  struct stat st;
  // Fatal on failure, because the next check reads st.
  ASSERT_EQ(stat(out.c_str(), &st), 0) << "the folder was removed";
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Nothing of the tool's own is left beside it.
  EXPECT_EQ(kvo_test::ListDir(dir.path()), (std::vector<std::string>{"a.txt", "empty"}));
}

TEST(BoxartOutput, AFileIsReplacedWholeAndOnlyOnceItIsWhole) {
  TempDir dir("kvo-boxart-inputs");
  const std::string txt = dir.path() + "/a.txt", out = dir.path() + "/a.dat";
  ASSERT_TRUE(kvo_test::WriteFile(txt, kGoodText));
  // Older content at OUT, so the build has to replace a file and not just make one.
  ASSERT_TRUE(kvo_test::WriteFile(out, "old"));
  ASSERT_EQ(RunBounded({"build", txt, out}).status, 0);
  std::string bytes;
  ASSERT_TRUE(kvo_test::ReadFile(out, &bytes));
  // The exact size shows that both records arrived and that nothing of the old content was kept.
  EXPECT_EQ(bytes.size(), (size_t)(BOXART_FRAMENAME_SIZE + BOXART_SPRITE_SIZE));
  // The exact listing also proves that no temporary file stays behind after a successful build.
  EXPECT_EQ(kvo_test::ListDir(dir.path()), (std::vector<std::string>{"a.dat", "a.txt"}));
  // Into a folder that is not there: nothing is made anywhere.
  kvo_test::RunResult r = RunBounded({"build", txt, dir.path() + "/none/a.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Said(r), dir.path() + "/none/a.dat: cannot be written (No such file or folder)\n");
  EXPECT_EQ(kvo_test::ListDir(dir.path()), (std::vector<std::string>{"a.dat", "a.txt"}));
}

// Builds a good file first, so that the only thing that can fail in the dump is writing to
// standard output.
TEST(BoxartOutput, AListingThatCannotAllGoOutIsStatusOne) {
  TempDir dir("kvo-boxart-inputs");
  const std::string txt = dir.path() + "/a.txt", dat = dir.path() + "/a.dat";
  ASSERT_TRUE(kvo_test::WriteFile(txt, kGoodText));
  ASSERT_EQ(RunBounded({"build", txt, dat}).status, 0);
  kvo_test::RunResult r = kvo_test::RunForked(
      [&] {
        // Every write to /dev/full fails with ENOSPC. The reopening happens in the child, so the
        // test's own stdout is untouched, and status 9 keeps a failed set-up apart from the
        // expected 1. A listing this short can sit in stdio's buffer, so the error may not show
        // before the flush.
        if (!freopen("/dev/full", "w", stdout)) return 9;
        return run_boxart({"dump", dat});
      },
      20000);
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  EXPECT_EQ(Said(r), "cannot write the listing: No space left on device\n");
}

// 70000 - 64000 = 6000 bytes lie beyond the bound, and the listing's last line must say so.
TEST(BoxartInput, DumpReadsNoMoreThanTheReaderAndTellsWhatLiesBeyond) {
  TempDir dir("kvo-boxart-inputs");
  const std::string dat = dir.path() + "/big.dat";
  // 70000 bytes of records of an unknown kind, 49 bytes each as the reader skips them.
  ASSERT_TRUE(kvo_test::WriteFile(dat, std::string(70000, '\x07')));
  kvo_test::RunResult r = RunBounded({"dump", dat});
  // Neither unknown records nor unread bytes make dump fail; it reports them in the listing.
  EXPECT_EQ(r.status, 0) << kvo_test::Describe(r);
  const std::vector<std::string> lines = kvo_test::Lines(r.out);
  // back() on an empty vector is undefined, so this check has to stop the test.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "# 6000 bytes beyond the first 64000 are never read");
}

TEST(BoxartInput, AnErrorAboutAHugeWordQuotesOnlyItsStart) {
  TempDir dir("kvo-boxart-inputs");
  const std::string txt = dir.path() + "/huge.txt";
  // The length must stay equal to the 10000000 that the expected messages spell out.
  const std::string word(10 * 1000 * 1000, 'a');
  // Each case puts the word where a different check meets it: a value, a record's kind and a frame
  // name. The last has a short key with a control byte, which must come out escaped as \x01 and
  // not raw.
  const struct {
    std::string text, said;
  } cases[] = {
      {"frame white1.png\nsprite 1 2 scale=" + word + "\n",
       "huge.txt:2: scale: '" + std::string(40, 'a') + "'... (10000000 bytes) is not a number\n"},
      {word + "\n", "huge.txt:1: unknown record '" + std::string(40, 'a') +
                        "'... (10000000 bytes) (expected frame or sprite)\n"},
      {"frame " + word + "\n",
       "huge.txt:1: frame: name '" + std::string(40, 'a') + "'... (10000000 bytes) is longer than 31 bytes\n"},
      {"frame white1.png\nsprite 1 2 x\x01y=3\n", "huge.txt:2: sprite: unknown key 'x\\x01y' (keys: scale, rot, spin, mode, home, base, timing, extra1, extra2)\n"},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(kvo_test::WriteFile(txt, c.text));
    kvo_test::RunResult r = RunBounded({"build", txt, dir.path() + "/huge.dat"});
    EXPECT_EQ(r.status, 1);
    // The message starts with the path in the temporary folder, which differs from run to run, so
    // the comparison begins at the file's name.
    const size_t at = r.err.find("huge.txt:");
    // Prints 300 bytes at most, so that a message quoting the whole word does not flood the test's
    // output.
    ASSERT_NE(at, std::string::npos) << r.err.substr(0, 300);
    EXPECT_EQ(r.err.substr(at), c.said);
  }
}

}  // namespace
