// mix_bench [ROUNDS]: the CPU that mixing costs per second of song, for
// each way the show can mix, side by side in one run: plain (each sample
// point held, KVO_INTERPOLATION=0), interpolated (the default) and, for
// comparison, libmikmod's high-quality mixer (DMODE_HQMIXER, not used by
// the show). Each measurement is one child process (libmikmod's state is
// process-wide) that loads a song and mixes it whole into memory through
// the capture driver, with the show's headroom and limiter; the rounds
// take the modes in turn, and the table gives each one's median, and its
// ratio to plain mixing of the same song.
#include <mikmod.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mixer_level.h"
#include "mixer_mode.h"
#include "module_file.h"
#include "module_loaders.h"
#include "music_capture.h"
#include "music_drivers.h"

namespace {

struct Mode {
  const char *name;
  const char *interpolation;  // KVO_INTERPOLATION
  bool hq;
};
const Mode kModes[] = {{"plain", "0", false}, {"interpolated", "1", false}, {"hq", "1", true}};
const int kModeCount = sizeof kModes / sizeof kModes[0];

struct Result {
  double cpu_s = 0, song_s = 0;
};

double cpu_now(void) {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + t.tv_nsec / 1e9;
}

// In the child: mix the song whole, write "cpu_s song_s" to fd.
int mix_child(int fd, const std::vector<char> &song, const Mode &mode) {
  setenv("KVO_INTERPOLATION", mode.interpolation, 1);
  mixer_settings();
  if (mode.hq) md_mode |= DMODE_HQMIXER;
  registermoduleloaders();
  xmcapture_begin();
  if (music_init_with(&music_capture_driver) != 0) return 3;
  MODULE *m = Player_LoadMem(song.data(), (int)song.size(), 64, 0);
  if (!m) return 2;
  m->loop = 0;  // a song that jumps back ends there
  mixer_level_for(m->numchn);
  Player_Start(m);
  const uint32_t kBlock = 4096;
  const uint64_t kBound = 600ull * MUSIC_RATE;  // ten minutes of song at most
  uint64_t frames = 0;
  const double cpu0 = cpu_now();
  while (Player_Active() && frames < kBound) {
    xmcapture_request(kBlock);
    MikMod_Update();
    frames += kBlock;
  }
  const double cpu = cpu_now() - cpu0;
  char line[64];
  const int n = snprintf(line, sizeof line, "%.6f %.6f\n", cpu, (double)frames / MUSIC_RATE);
  return write(fd, line, (size_t)n) == n ? 0 : 1;
}

bool measure(const std::vector<char> &song, const Mode &mode, Result *r) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    _exit(mix_child(fds[1], song, mode));
  }
  close(fds[1]);
  char text[128] = {0};
  size_t got = 0;
  for (ssize_t n; got < sizeof text - 1 && (n = read(fds[0], text + got, sizeof text - 1 - got)) > 0;)
    got += (size_t)n;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         sscanf(text, "%lf %lf", &r->cpu_s, &r->song_s) == 2 && r->song_s > 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 5;
  if (argc > 2 || rounds < 1 || rounds > 1000) {
    fprintf(stderr, "usage: mix_bench [ROUNDS]   (1 to 1000, default 5)\n");
    return 2;
  }
  const char *const paths[] = {KVO_RUN_DIR "/aac.xm", MIX_FIXTURES_DIR "/loud.xm",
                               MIX_FIXTURES_DIR "/lowrate.xm"};
  printf("%-12s %-13s %8s %14s %9s %10s\n", "song", "mix", "song s", "CPU ms/song s",
         "x plain", "x realtime");
  for (const char *path : paths) {
    std::vector<char> song;
    std::string why;
    if (readmodulefile(path, song, why) != 0) {
      fprintf(stderr, "mix_bench: %s: %s\n", path, why.c_str());
      return 1;
    }
    std::vector<double> per_s[kModeCount];
    double song_s = 0;
    for (int r = 0; r < rounds; r++)
      for (int k = 0; k < kModeCount; k++) {
        Result res;
        if (!measure(song, kModes[k], &res)) {
          fprintf(stderr, "mix_bench: %s: the %s mix failed\n", path, kModes[k].name);
          return 1;
        }
        per_s[k].push_back(res.cpu_s / res.song_s);
        song_s = res.song_s;
      }
    const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
    const double plain = median(per_s[0]);
    for (int k = 0; k < kModeCount; k++) {
      const double m = median(per_s[k]);
      printf("%-12s %-13s %8.1f %14.3f %9.2f %10.0f\n", name.c_str(), kModes[k].name, song_s,
             m * 1000, plain > 0 ? m / plain : 0, m > 0 ? 1 / m : 0);
    }
  }
  return 0;
}
