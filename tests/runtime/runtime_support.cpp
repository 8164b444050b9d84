/*
 * Builds a run folder out of links, starts the demo in it, and follows the demo from outside
 * through its standard error, its process group and /proc. Tests wait for a trace line that
 * StartDemo turns on before they signal the demo or read its memory.
 */
#include "runtime_support.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "support/clock.h"
#include "support/time_bound.h"

namespace runtime_test {

ShowFolder::ShowFolder(const std::string &song) : dir_("kvo-runtime") {
  if (dir_.path().empty()) return;
  const std::string run = KVO_RUN_DIR, d = dir_.path();
  const std::string xm = song == "aac" ? run + "/aac.xm" : std::string(RUNTIME_SONGS) + "/" + song + ".xm";
  // symlink succeeds even when its target is absent, so access checks the song file itself.
  ok_ = symlink((run + "/out.png").c_str(), (d + "/out.png").c_str()) == 0 &&
        symlink((run + "/data").c_str(), (d + "/data").c_str()) == 0 &&
        symlink(xm.c_str(), (d + "/aac.xm").c_str()) == 0 && access(xm.c_str(), R_OK) == 0;
}

std::unique_ptr<kvo_test::Process> StartDemo(const kvo_test::EnvList &env,
                                             const std::string &folder) {
  kvo_test::EnvList all = env;
  all.push_back({"KVO_TRACE", "1"});
  return std::unique_ptr<kvo_test::Process>(new kvo_test::Process({KVO_DEMO}, all, folder));
}

Stopped StopBySignal(kvo_test::Process &p, int sig, const std::string &cue) {
  Stopped s;
  const double sent = kvo_test::MonotonicSeconds();
  // A negative pid addresses the whole process group, so the child must lead its own.
  kill(-p.pid(), sig);
  bool cued = cue.empty();
  while (p.Running() && kvo_test::MonotonicSeconds() - sent < kvo_test::HangSeconds(20)) {
    if (!cued && p.ErrSoFar().find(cue) != std::string::npos) {
      cued = true;
      s.seconds = kvo_test::MonotonicSeconds() - sent;
    }
    usleep(1000);
  }
  s.ended = kvo_test::MonotonicSeconds() - sent;
  // The cue may arrive between the last poll and the exit; the end time then stands for it.
  if (!cued && p.ErrSoFar().find(cue) != std::string::npos) cued = true, s.seconds = s.ended;
  if (cue.empty()) s.seconds = s.ended;
  else if (!cued) s.seconds = 1e9;
  s.result = p.Wait(0);
  return s;
}

long ProcKb(pid_t pid, const char *field) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE *f = fopen(path, "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const size_t n = strlen(field);
  while (fgets(line, sizeof line, f))
    if (strncmp(line, field, n) == 0 && line[n] == ':') kb = atol(line + n + 1);
  fclose(f);
  return kb;
}

}  // namespace runtime_test
