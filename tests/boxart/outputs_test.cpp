// The boxart command line's outputs: never anything but a regular file
// (a FIFO, a device or a folder in OUT's place is refused, not replaced),
// never one of the command's own inputs (by device and inode, the atlas
// included), each refusal one line and status 1 with everything left as it
// was. An argument that starts with '-' is an option; "--" ends them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_boxart.h"
#include "support/files.h"
#include "support/process.h"

namespace {

using kvo_test::TempDir;

const char kText[] = "frame white1.png\nsprite 1 2\n";

// Runs the command line in a child started in dir, bounded so that an
// output that blocks (a FIFO without a reader) fails instead of hanging.
kvo_test::RunResult RunIn(const std::string &dir, const std::vector<std::string> &args) {
  return kvo_test::RunForked(
      [&] {
        if (chdir(dir.c_str()) != 0) return 9;
        return run_boxart(args);
      },
      20000);
}

// What is at a path: its kind, inode and bytes, to tell that nothing changed.
struct Snapshot {
  bool exists = false;
  mode_t type = 0;
  ino_t ino = 0;
  std::string bytes;
  bool operator==(const Snapshot &o) const {
    return exists == o.exists && type == o.type && ino == o.ino && bytes == o.bytes;
  }
};

Snapshot Take(const std::string &path) {
  Snapshot s;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.type = st.st_mode & S_IFMT;
  s.ino = st.st_ino;
  if (S_ISREG(st.st_mode)) kvo_test::ReadFile(path, &s.bytes);
  return s;
}

struct RefusedCase {
  const char *name;
  // Makes the folder's files and gives the command line, run in the folder;
  // "" when this machine cannot make the case.
  std::vector<std::string> (*make)(const std::string &dir);
  const char *out;   // the refused output, relative to the folder
  const char *said;  // the whole line after "boxart: "
};

void Write(const std::string &path, const std::string &bytes) {
  ASSERT_TRUE(kvo_test::WriteFile(path, bytes)) << path;
}

const RefusedCase kRefused[] = {
    {"BuildIntoAFifo",
     [](const std::string &d) -> std::vector<std::string> {
       Write(d + "/h.txt", kText);
       if (mkfifo((d + "/fifo").c_str(), 0600) != 0) return {};
       return {"build", "h.txt", "fifo"};
     },
     "fifo", "fifo: not a regular file (a FIFO); nothing written\n"},
    {"BuildIntoADevice",
     [](const std::string &d) -> std::vector<std::string> {
       Write(d + "/h.txt", kText);
       // /dev/full's own numbers, on a node of the test's own.
       if (mknod((d + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) return {};
       return {"build", "h.txt", "full"};
     },
     "full", "full: not a regular file (a character device); nothing written\n"},
    {"BuildIntoAFolder",
     [](const std::string &d) -> std::vector<std::string> {
       Write(d + "/h.txt", kText);
       if (mkdir((d + "/scenes").c_str(), 0777) != 0) return {};
       return {"build", "h.txt", "scenes"};
     },
     "scenes", "scenes: not a regular file (a folder); nothing written\n"},
    {"BuildOverItsText",
     [](const std::string &d) -> std::vector<std::string> {
       Write(d + "/h.txt", kText);
       return {"build", "h.txt", "h.txt"};
     },
     "h.txt", "h.txt: is the input h.txt; nothing written\n"},
    {"BuildOverAHardLinkOfItsText",
     [](const std::string &d) -> std::vector<std::string> {
       Write(d + "/h.txt", kText);
       if (link((d + "/h.txt").c_str(), (d + "/same.dat").c_str()) != 0) return {};
       return {"build", "h.txt", "same.dat"};
     },
     "same.dat", "same.dat: is the input h.txt; nothing written\n"},
    {"BuildOverItsTextThroughALink",
     [](const std::string &d) -> std::vector<std::string> {
       Write(d + "/h.txt", kText);
       if (symlink("h.txt", (d + "/h.dat").c_str()) != 0) return {};
       return {"build", "h.txt", "h.dat"};
     },
     "h.txt", "h.dat: is the input h.txt; nothing written\n"},
    {"RenderOverItsFile",
     [](const std::string &d) -> std::vector<std::string> {
       Write(d + "/a.dat", std::string(33, '\0'));
       Write(d + "/out.png", "the atlas");
       return {"render", "a.dat", "a.dat"};
     },
     "a.dat", "a.dat: is the input a.dat; nothing written\n"},
    {"RenderOverTheDefaultAtlas",
     [](const std::string &d) -> std::vector<std::string> {
       Write(d + "/out.png", "the atlas");
       return {"render", "--scene", "heart", "out.png"};
     },
     "out.png", "out.png: is the atlas out.png; nothing written\n"},
    {"RenderOverTheAtlasItIsGiven",
     [](const std::string &d) -> std::vector<std::string> {
       Write(d + "/a.dat", std::string(33, '\0'));
       Write(d + "/atlas.png", "the atlas");
       return {"render", "a.dat", "./atlas.png", "--atlas", "atlas.png"};
     },
     "atlas.png", "./atlas.png: is the atlas atlas.png; nothing written\n"},
    {"RenderOverTheScenesFile",
     [](const std::string &d) -> std::vector<std::string> {
       if (mkdir((d + "/data").c_str(), 0777) != 0) return {};
       Write(d + "/data/heart.dat", std::string(33, '\0'));
       Write(d + "/out.png", "the atlas");
       return {"render", "--scene", "heart", "data/heart.dat"};
     },
     "data/heart.dat", "data/heart.dat: is the input data/heart.dat; nothing written\n"},
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, IsOneLineAndStatusOneWithNothingChanged) {
  TempDir dir("kvo-boxart-outputs");
  const std::vector<std::string> args = GetParam().make(dir.path());
  if (args.empty()) GTEST_SKIP() << "this machine cannot make the case (not root?)";
  const std::vector<std::string> before = kvo_test::ListDir(dir.path());
  std::vector<Snapshot> files;
  for (const std::string &name : before) files.push_back(Take(dir.path() + "/" + name));
  const Snapshot out = Take(dir.path() + "/" + GetParam().out);

  const kvo_test::RunResult r = RunIn(dir.path(), args);
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  EXPECT_EQ(r.err, std::string("boxart: ") + GetParam().said);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Take(dir.path() + "/" + GetParam().out) == out) << GetParam().out << " changed";
  ASSERT_EQ(kvo_test::ListDir(dir.path()), before) << "a file was made or removed";
  for (size_t i = 0; i < before.size(); i++)
    EXPECT_TRUE(Take(dir.path() + "/" + before[i]) == files[i]) << before[i] << " changed";
}

INSTANTIATE_TEST_SUITE_P(Outputs, Refused, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase> &i) { return i.param.name; });

// An OUT that starts with '-' is an option the command does not have, as a
// command-line tool takes it; after "--" it is a name like any other.
TEST(BoxartArguments, ADashIsAnOptionUntilDoubleDash) {
  TempDir dir("kvo-boxart-outputs");
  Write(dir.path() + "/h.txt", kText);
  const struct {
    std::vector<std::string> args;
    int status;
    const char *said;  // the first line of standard error
  } cases[] = {
      {{"build", "h.txt", "-h.dat"}, 2, "boxart: build: unknown option -h.dat (a name that starts with - goes after --)"},
      {{"build", "-v", "h.txt", "h.dat"}, 2, "boxart: build: unknown option -v (a name that starts with - goes after --)"},
      {{"dump", "-"}, 2, "boxart: dump: unknown option - (a name that starts with - goes after --)"},
      {{"render", "a.dat", "-a.png"}, 2, "boxart: render: unknown option -a.png (a name that starts with - goes after --)"},
  };
  for (const auto &c : cases) {
    const kvo_test::RunResult r = RunIn(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << kvo_test::Describe(r);
    EXPECT_EQ(kvo_test::Lines(r.err).empty() ? "" : kvo_test::Lines(r.err)[0], c.said);
  }
  EXPECT_EQ(kvo_test::ListDir(dir.path()), (std::vector<std::string>{"h.txt"}));

  kvo_test::RunResult r = RunIn(dir.path(), {"build", "--", "h.txt", "-h.dat"});
  EXPECT_EQ(r.status, 0) << kvo_test::Describe(r);
  r = RunIn(dir.path(), {"dump", "--", "-h.dat"});
  EXPECT_EQ(r.status, 0) << kvo_test::Describe(r);
  EXPECT_EQ(r.out, "frame white1.png\nsprite 1 2\n");
}

}  // namespace
