// A run folder of the demo's own for one test: the built show's assets
// (data/, aac.xm, out.png) copied or linked into a scratch folder, where a
// test puts a bad one in place of a good one.
#ifndef TESTS_INPUTS_RUN_FOLDER_H
#define TESTS_INPUTS_RUN_FOLDER_H

#include <string>

#include "support/files.h"
#include "support/process.h"

namespace inputs {

class RunFolder {
 public:
  RunFolder();
  const std::string &path() const { return dir_.path(); }
  std::string operator/(const std::string &name) const { return path() + "/" + name; }
  // Takes the asset away (a file or a link), so that the test can put
  // something else there.
  void Remove(const std::string &name);
  // Runs the demo here, headless on a 320x180 display, with these settings
  // added and PATH holding no program (so a capture writes PNG frames), or
  // with ffmpeg this process's PATH.
  kvo_test::RunResult Run(const kvo_test::EnvList &env, int timeout_s = 120,
                          bool ffmpeg = false) const;

 private:
  kvo_test::TempDir dir_;
  kvo_test::TempDir no_programs_;
};

}  // namespace inputs

#endif
