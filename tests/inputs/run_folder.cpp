/*
 * Builds a scratch folder from the built show's assets and runs the demo against it. The picture
 * and the song are only linked, while the scene files are real copies. Every test gets its own
 * folder, so what it breaks there never reaches the built show.
 */
#include "run_folder.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace inputs {

RunFolder::RunFolder() : dir_("kvo-inputs"), no_programs_("kvo-inputs-path") {
  const std::string run = KVO_RUN_DIR;
  EXPECT_EQ(symlink((run + "/out.png").c_str(), (*this / "out.png").c_str()), 0);
  EXPECT_EQ(symlink((run + "/aac.xm").c_str(), (*this / "aac.xm").c_str()), 0);
  // The scene files are copied, so that one can be replaced.
  EXPECT_EQ(mkdir((*this / "data").c_str(), 0777), 0);
  for (const std::string &name : kvo_test::ListDir(run + "/data")) {
    std::string bytes;
    EXPECT_TRUE(kvo_test::ReadFile(run + "/data/" + name, &bytes)) << name;
    EXPECT_TRUE(kvo_test::WriteFile(*this / ("data/" + name), bytes)) << name;
  }
}

// unlink takes away a link itself and leaves its target alone, but it fails on a folder.
void RunFolder::Remove(const std::string &name) { EXPECT_EQ(unlink((*this / name).c_str()), 0) << name; }

kvo_test::RunResult RunFolder::Run(const kvo_test::EnvList &env, int timeout_s, bool ffmpeg) const {
  const char *programs = getenv("PATH");
  kvo_test::EnvList all = {{"KVO_VIDEO", "headless"},
                           {"KVO_DISPLAYSIZE", "320x180"},
                           {"PATH", ffmpeg && programs ? programs : no_programs_.path()}};
  all.insert(all.end(), env.begin(), env.end());
  return kvo_test::Run({KVO_DEMO}, all, timeout_s * 1000, path());
}

}  // namespace inputs
