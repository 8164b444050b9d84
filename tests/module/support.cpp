#include "support.h"

#include <stdlib.h>
#include <unistd.h>

#include "support/files.h"

std::string song_path() { return std::string(KVO_RUN_DIR) + "/aac.xm"; }
std::string fixture_path(const std::string &name) { return std::string(MODULE_FIXTURES_DIR) + "/" + name; }

std::vector<char> read_bytes(const std::string &path) {
  std::string bytes;
  if (!kvo_test::ReadFile(path, &bytes)) return {};
  return std::vector<char>(bytes.begin(), bytes.end());
}

bool write_bytes(const std::string &path, const std::vector<char> &bytes) {
  return kvo_test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Folders made for the tests of this process, removed when it ends (and
// only by the process that made them, not by a forked child's exit).
static std::vector<std::string> scratch;
static pid_t scratch_owner;

static void remove_scratch(void) {
  if (getpid() != scratch_owner) return;
  for (const std::string &dir : scratch) kvo_test::RemoveTree(dir);
}

std::string scratch_dir() {
  char name[] = "/tmp/kvo-module-XXXXXX";
  if (!mkdtemp(name)) return "";
  if (scratch.empty()) {
    scratch_owner = getpid();
    atexit(remove_scratch);
  }
  scratch.push_back(name);
  return name;
}
