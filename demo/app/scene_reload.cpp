// R: see scene_reload.h.
#include "scene_reload.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "demo.h"
#include "kvolib.h"

extern char **environ;

#ifndef KVO_SCENE_TEXT_DIR
#define KVO_SCENE_TEXT_DIR ""
#endif
#ifndef KVO_BOXART_TOOL
#define KVO_BOXART_TOOL ""
#endif

namespace {

// Modification time in nanoseconds; false when the file is not there.
bool mtime_ns(const std::string &path, long long *ns) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}

// Runs `tool build text dat` and waits for it: its exit status, or -1 when
// it could not be started or did not exit. Its messages go to our
// standard error.
int run_build(const std::string &tool, const std::string &text, const char *dat) {
  std::string a0 = tool, a1 = "build", a2 = text, a3 = dat;
  char *argv[] = {&a0[0], &a1[0], &a2[0], &a3[0], nullptr};
  // The frame's stop signals are held while this runs (the runtime's
  // frame); the tool gets none of ours held.
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid;
  const int spawned = posix_spawn(&pid, tool.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string text_dir(void) {
  const char *v = getenv("KVO_SCENE_TEXT");
  return v && *v ? v : KVO_SCENE_TEXT_DIR;
}

}  // namespace

reload_way scene_reload_way(const char *dat, const std::string &dir, const std::string &tool,
                            std::string *text) {
  text->clear();
  if (!dat) return RELOAD_NO_FILE;
  if (dir.empty() || tool.empty() || access(tool.c_str(), X_OK) != 0) return RELOAD_AS_IS;
  std::string name = dat;
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  const std::string candidate = dir + "/" + name + ".txt";
  long long text_ns = 0, dat_ns = 0;
  if (!mtime_ns(candidate, &text_ns)) return RELOAD_AS_IS;
  *text = candidate;
  if (mtime_ns(dat, &dat_ns) && dat_ns >= text_ns) return RELOAD_AS_IS;
  return RELOAD_REBUILD;
}

void scene_reload(void) {
  if (currentscene < 0) return;
  const char *scene = scenes[currentscene].name;
  const char *dat = sceneshows[currentscene].file;
  std::string text;
  const reload_way way = scene_reload_way(dat, text_dir(), KVO_BOXART_TOOL, &text);
  std::string done;
  if (way == RELOAD_NO_FILE) {
    done = "has no scene file; entered again";
  } else if (way == RELOAD_REBUILD) {
    const int status = run_build(KVO_BOXART_TOOL, text, dat);
    if (status == 0)
      done = std::string(dat) + " rebuilt from " + text + " and reloaded";
    else
      done = std::string(dat) + " not rebuilt from " + text + " (boxart status " +
             std::to_string(status) + "); reloaded as it was";
  } else {
    done = std::string(dat) + " reloaded";
  }
  schedule_enter_at(lasttrack >= 0 ? lasttrack : 0);
  kvo_say("preview: %s %s", scene, done.c_str());
}
