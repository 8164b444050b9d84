#include "support/environment.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "support/files.h"

extern char **environ;

namespace kvo_test {

bool IsProgramVariable(const std::string &name) {
  return name.rfind("KVO_", 0) == 0 || name == "DISPLAY" || name == "WAYLAND_DISPLAY";
}

// An entry without '=' is returned whole, since find then gives npos.
static std::string NameOf(const std::string &entry) { return entry.substr(0, entry.find('=')); }

void ResetEnvironment(const EnvList &set) {
  std::vector<std::string> names;
  for (char **e = environ; *e; e++)
    if (IsProgramVariable(NameOf(*e))) names.push_back(NameOf(*e));
  for (const std::string &n : names) unsetenv(n.c_str());
  for (const auto &kv : set) setenv(kv.first.c_str(), kv.second.c_str(), 1);
}

EnvList SanitizerEnvironment(const EnvList &env) {
  bool path = false;
  for (const auto &kv : env) {
    if (kv.first == "ASAN_SYMBOLIZER_PATH") return {};
    path = path || kv.first == "PATH";
  }
  // Nothing is added when the child keeps this process's PATH or will inherit the symbolizer
  // setting anyway.
  if (!path || getenv("ASAN_SYMBOLIZER_PATH")) return {};
  const std::string symbolizer = FindOnPath("llvm-symbolizer");
  if (symbolizer.empty()) return {};
  return {{"ASAN_SYMBOLIZER_PATH", symbolizer}};
}

// The cache folder of the programs a test starts: one of this process's
// own, so that what they keep there (the song's trial passed) neither comes
// from nor lands in the cache of whoever runs the tests. A test that gives
// XDG_CACHE_HOME itself keeps its own.
static EnvList CacheEnvironment(const EnvList &env) {
  for (const auto &kv : env)
    if (kv.first == "XDG_CACHE_HOME") return {};
  static TempDir cache("kvo-test-cache");
  return {{"XDG_CACHE_HOME", cache.path()}};
}

std::vector<std::string> ChildEnvironment(const EnvList &env) {
  EnvList all = env;
  for (const auto &kv : SanitizerEnvironment(env)) all.push_back(kv);
  for (const auto &kv : CacheEnvironment(env)) all.push_back(kv);
  std::vector<std::string> entries;
  for (char **e = environ; *e; e++) {
    const std::string name = NameOf(*e);
    bool replaced = false;
    for (const auto &kv : all) replaced = replaced || kv.first == name;
    if (!IsProgramVariable(name) && !replaced) entries.push_back(*e);
  }
  for (const auto &kv : all) entries.push_back(kv.first + "=" + kv.second);
  return entries;
}

bool FirstWindowInProcess() {
  // The re-run child is a new program image where this starts false again, so it runs the test
  // body rather than starting another child.
  static bool taken = false;
  if (!taken) {
    taken = true;
    return true;
  }
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  // The child gets the programs' variables as this test set them.
  EnvList keep;
  for (char **e = environ; *e; e++) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (IsProgramVariable(entry.substr(0, eq)))
      keep.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  RunResult r = Run({"/proc/self/exe", "--gtest_filter=" + filter}, keep, 120000);
  EXPECT_EQ(r.status, 0) << "re-run of " << filter << " in its own process:\n" << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
  return false;
}

}  // namespace kvo_test
