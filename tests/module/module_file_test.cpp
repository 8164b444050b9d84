// Reading the module file: what is refused at once, and with which words
// (a FIFO must not block the open or the read), and a regular file read
// whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "module_file.h"
#include "support.h"
#include "support/clock.h"
#include "support/time_bound.h"

namespace {

// Runs readmodulefile on real files and compares its result, its reason and the byte buffer with
// what is expected. The refusals are a table whose paths are all set up in one scratch folder
// before the loop runs. A locked file has its own test because the outcome depends on the user
// running it.
struct Refusal {
  const char *name;
  std::string path;
  const char *why;
};

TEST(ModuleFile, RefusesWhatIsNotARegularReadableFile) {
  const std::string dir = scratch_dir();
  ASSERT_FALSE(dir.empty());
  // Nothing opens the writing end, so a plain blocking open for reading would wait here.
  ASSERT_EQ(mkfifo((dir + "/fifo.xm").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir + "/dir.xm").c_str(), 0755), 0);
  // Serves as a folder in the path plain/aac.xm, which makes the lookup fail partway.
  ASSERT_TRUE(write_bytes(dir + "/plain", {'x'}));
  // The target is relative to the scratch folder and is never created there.
  ASSERT_EQ(symlink("nowhere.xm", (dir + "/dangling.xm").c_str()), 0);
  ASSERT_TRUE(write_bytes(dir + "/empty.xm", {}));
  // Sparse: one byte past the largest module read.
  FILE *big = fopen((dir + "/big.xm").c_str(), "wb");
  ASSERT_NE(big, nullptr);
  // 64 MiB is 67108864 bytes, so the size becomes the 67108865 that the message must name.
  ASSERT_EQ(ftruncate(fileno(big), (off_t)kModuleFileMaxBytes + 1), 0);
  fclose(big);

  const std::vector<Refusal> cases = {
      {"missing", dir + "/none.xm", "missing"},
      {"dangling link", dir + "/dangling.xm", "missing"},
      {"FIFO without a writer", dir + "/fifo.xm", "not a regular file (a FIFO)"},
      {"folder", dir + "/dir.xm", "not a regular file (a folder)"},
      {"character device", "/dev/null", "not a regular file (a character device)"},
      {"path through a file", dir + "/plain/aac.xm", "unreadable (Not a folder)"},
      {"empty", dir + "/empty.xm", "empty"},
      {"too large", dir + "/big.xm", "too large (67108865 bytes; at most 64 MiB)"},
  };
  for (const Refusal &c : cases) {
    // Filled beforehand, so the emptiness check below shows that a refusal clears old contents.
    std::vector<char> bytes{'s', 't', 'a', 'l', 'e'};
    std::string why;
    const double t0 = kvo_test::MonotonicSeconds();
    EXPECT_EQ(readmodulefile(c.path.c_str(), bytes, why), -1) << c.name;
    EXPECT_LT(kvo_test::MonotonicSeconds() - t0, kvo_test::HangSeconds(5)) << c.name;  // no wait on the FIFO
    EXPECT_EQ(why, c.why) << c.name;
    EXPECT_TRUE(bytes.empty()) << c.name;
  }
}

TEST(ModuleFile, UnreadableForAnOrdinaryUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  const std::string dir = scratch_dir();
  const std::string path = dir + "/locked.xm";
  ASSERT_TRUE(write_bytes(path, {'x'}));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  std::vector<char> bytes;
  std::string why;
  EXPECT_EQ(readmodulefile(path.c_str(), bytes, why), -1);
  EXPECT_EQ(why, "unreadable (Permission denied)");
}

TEST(ModuleFile, ReadsARegularFileWhole) {
  const std::vector<char> song = read_bytes(song_path());
  // read_bytes returns nothing on failure, so this keeps the comparison below from resting on an
  // empty song.
  ASSERT_GT(song.size(), 100000u);
  std::vector<char> bytes;
  std::string why = "untouched";
  EXPECT_EQ(readmodulefile(song_path().c_str(), bytes, why), 0);
  EXPECT_EQ(bytes, song);
}

}  // namespace
