// Whole programs started with KVO_VIDEO=kms on a machine without a DRM
// device: one line on standard error, exit status 1.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char **environ;

namespace {

struct run_result {
  int status = -1;  // exit status, or -1 when killed
  std::string out, err;
};

std::string slurp(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, (size_t)n);
  close(fd);
  return s;
}

// Runs path in dir with the environment plus KVO_VIDEO=kms and extra,
// without DISPLAY and WAYLAND_DISPLAY, standard input from /dev/null.
run_result run(const char *path, const char *dir, std::vector<std::string> extra = {}) {
  std::vector<std::string> env;
  for (char **e = environ; *e; e++) {
    if (!strncmp(*e, "KVO_VIDEO=", 10) || !strncmp(*e, "DISPLAY=", 8) ||
        !strncmp(*e, "WAYLAND_DISPLAY=", 16) || !strncmp(*e, "KVO_MODE=", 9))
      continue;
    env.push_back(*e);
  }
  env.push_back("KVO_VIDEO=kms");
  env.push_back("KVO_FRAMES=1");  // should the layer wrongly start, end soon
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char *> envp;
  for (std::string &s : env) envp.push_back(&s[0]);
  envp.push_back(nullptr);

  int out[2], err[2];
  run_result r;
  if (pipe(out) != 0 || pipe(err) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  std::string cd = std::string("cd '") + dir + "' && exec '" + path + "'";
  char *argv[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"), &cd[0], nullptr};
  pid_t pid;
  int rc = posix_spawn(&pid, "/bin/sh", &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(out[0]);
    close(err[0]);
    return r;
  }
  r.out = slurp(out[0]);
  r.err = slurp(err[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  return r;
}

void expect_no_display(const char *path) {
  run_result r = run(path, KVO_RUN_DIR);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kvodemo: no display connected (no DRM device in /dev/dri)\n");
  EXPECT_EQ(r.out, "");
}

TEST(KmsRun, NoDrmDeviceIsOneLineAndStatus1) {
  if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/dri";
  expect_no_display(KMS_BLANK_APP);
}

TEST(KmsRun, DemoWithoutDrmDeviceIsOneLineAndStatus1) {
  if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/dri";
  if (access(KVODEMO, X_OK) != 0) GTEST_SKIP() << KVODEMO << " is not built";
  expect_no_display(KVODEMO);
}

// A malformed KVO_MODE is told before any device is looked at, with status 2
// as for the other malformed variables; a well-formed one changes nothing here.
TEST(KmsRun, MalformedModeIsOneLineAndStatus2) {
  if (access(KVODEMO, X_OK) != 0) GTEST_SKIP() << KVODEMO << " is not built";
  run_result r = run(KVODEMO, KVO_RUN_DIR, {"KVO_MODE=4k"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kvodemo: KVO_MODE \"4k\" is not WxH, WxH@Hz or preferred\n");
  if (access("/dev/dri", F_OK) == 0) return;
  for (const char *ok : {"KVO_MODE=1280x720@60", "KVO_MODE=preferred"}) {
    SCOPED_TRACE(ok);
    r = run(KVODEMO, KVO_RUN_DIR, {ok});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kvodemo: no display connected (no DRM device in /dev/dri)\n");
  }
}

}  // namespace
