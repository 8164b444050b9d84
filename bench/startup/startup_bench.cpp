// The start-up benchmark, headless at 1280 x 720: the time from spawning a
// program to its first frame, the first eglSwapBuffers done and drawn
// (first_swap_probe, preloaded, notes it and ends the program there), the
// median of interleaved runs, each program against the floor under it:
//  - egl_floor: a bare EGL + GLES 1.1 program, one clear and one swap;
//  - egl_floor --sprite: the same with one textured, blended quad drawn
//    before the swap, the least a program that shows a sprite does (with
//    llvmpipe, the shaders for that state are most of it); a second floor,
//    for how much over it the show's own start-up is;
//  - kvodemo, its song's trial verdict cached (as every start after the
//    first), to its first frame and to its first frame with the song
//    playing (sound handed to a private PulseAudio's null sink);
//  - kvodemo with an empty cache (a first start), the same two;
//  - with --demo PATH, another build's kvodemo, warm cache, beside it.
// Then the first frame with sprites after start-up, with and without
// kvo_render_warm (startup_first_frame --sprite-frame).
// With --stages, instead: when each stage of a start began and ended
// (stage_probe, preloaded too), medians in ms from the spawn, for the floor
// and for kvodemo with its verdict cached and its song playing.
//   startup_bench [--runs N] [--demo PATH] [--no-sound] [--stages]
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

extern char **environ;

namespace {

double NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec * 1e-6;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct Extra {
  std::vector<std::string> set;  // NAME=VALUE, added to the environment
};

// Spawns args in dir with the environment plus extra; returns its exit
// status (-1 when it could not start). Its standard output goes to out (a
// file) when given, its standard error to /dev/null. fd_in_child, when
// given, is handed to it as descriptor 3, and stage_fd as 4.
int Spawn(const std::vector<std::string> &args, const char *dir, const Extra &extra, const char *out,
          int fd_in_child, double *t0, int stage_fd = -1) {
  std::vector<std::string> env_text;
  for (char **e = environ; *e; e++) env_text.push_back(*e);
  for (const std::string &s : extra.set) env_text.push_back(s);
  std::vector<char *> envp, argv;
  for (std::string &s : env_text) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out ? out : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (fd_in_child >= 0) posix_spawn_file_actions_adddup2(&actions, fd_in_child, 3);
  if (stage_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stage_fd, 4);
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return -1;
  if (dir && chdir(dir) != 0) return -1;
  pid_t pid;
  *t0 = NowMs();
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  const bool back = !dir || chdir(cwd) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0 || !back) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A stage's name and when it came, in ms from the spawn.
typedef std::vector<std::pair<std::string, double>> Stages;

// Milliseconds from the spawn of args to its first frame (with the song
// playing when want_sound); -1 when the probe did not report. With stages,
// stage_probe is preloaded too and its notes are put there.
double FirstFrameMs(const std::vector<std::string> &args, const char *dir, Extra extra, bool want_sound,
                    Stages *stages = nullptr) {
  int fds[2], stage_fds[2] = {-1, -1};
  if (pipe(fds) != 0) return -1;
  if (stages && pipe(stage_fds) != 0) return close(fds[0]), close(fds[1]), -1;
  extra.set.push_back(stages ? "LD_PRELOAD=" STARTUP_PROBE " " STAGE_PROBE : "LD_PRELOAD=" STARTUP_PROBE);
  extra.set.push_back("STARTUP_PROBE_FD=3");
  if (stages) extra.set.push_back("STARTUP_STAGE_FD=4");
  extra.set.push_back(std::string("STARTUP_PROBE_SOUND=") + (want_sound ? "1" : "0"));
  double t0 = 0;
  const int status = Spawn(args, dir, extra, nullptr, fds[1], &t0, stage_fds[1]);
  close(fds[1]);
  char line[128] = {0};
  const ssize_t n = read(fds[0], line, sizeof line - 1);
  close(fds[0]);
  if (stages) {
    close(stage_fds[1]);
    std::string text;
    char block[4096];
    for (ssize_t got; (got = read(stage_fds[0], block, sizeof block)) > 0;) text.append(block, (size_t)got);
    close(stage_fds[0]);
    stages->clear();
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      const std::string one = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      unsigned long long ns = 0;
      int name_at = 0;
      if (sscanf(one.c_str(), "stage_ns=%llu %n", &ns, &name_at) == 1 && name_at > 0)
        stages->push_back({one.substr((size_t)name_at), (double)ns * 1e-6 - t0});
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  unsigned long long swap_ns = 0, sound_ns = 0;
  if (status != 0 || n <= 0 || sscanf(line, "swap_ns=%llu sound_ns=%llu", &swap_ns, &sound_ns) != 2) return -1;
  if (want_sound && !sound_ns) return -1;
  const double swap_ms = (double)swap_ns * 1e-6 - t0;
  if (stages) stages->push_back({want_sound ? "first swap, song playing" : "first swap", swap_ms});
  return swap_ms;
}

// Each stage's median over the runs, in the order they came.
void PrintStages(const char *title, const std::vector<Stages> &runs) {
  std::vector<std::string> names;
  for (const Stages &r : runs)
    for (const auto &s : r)
      if (std::find(names.begin(), names.end(), s.first) == names.end()) names.push_back(s.first);
  std::vector<std::pair<double, std::string>> rows;
  for (const std::string &name : names) {
    std::vector<double> ms;
    for (const Stages &r : runs)
      for (const auto &s : r)
        if (s.first == name) ms.push_back(s.second);
    rows.push_back({Median(ms), name});
  }
  std::sort(rows.begin(), rows.end());
  printf("%s\n", title);
  for (const auto &row : rows) printf("  %8.2f ms  %s\n", row.first, row.second.c_str());
}

// A private PulseAudio with a null sink, for the song to be handed to.
struct Pulse {
  pid_t pid = -1;
  std::string dir, server;
  bool Start() {
    char templ[] = "/tmp/startup_bench_pulse.XXXXXX";
    if (!mkdtemp(templ)) return false;
    dir = templ;
    const std::string runtime = dir + "/pulse";
    if (mkdir(runtime.c_str(), 0700) != 0) return false;
    server = "unix:" + runtime + "/native";
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
      setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
      setenv("HOME", dir.c_str(), 1);
      unsetenv("PULSE_SERVER");
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) dup2(null, 0), dup2(null, 1), dup2(null, 2);
      execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "--load=module-native-protocol-unix auth-anonymous=1",
             "--load=module-null-sink sink_name=null", (char *)nullptr);
      _exit(127);
    }
    if (pid < 0) return false;
    const std::string ask = "PULSE_SERVER='" + server + "' pactl info >/dev/null 2>&1";
    for (int i = 0; i < 200; i++) {  // 10 s at most
      if (system(ask.c_str()) == 0) return true;
      if (waitpid(pid, nullptr, WNOHANG) == pid) return (pid = -1), false;
      usleep(50000);
    }
    return false;
  }
  ~Pulse() {
    if (pid > 0) {
      kill(-pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (dir.size() > 20 && system(("rm -rf '" + dir + "'").c_str()) != 0) {
    }
  }
};

struct Series {
  const char *name;
  std::vector<double> ms;
};

}  // namespace

int main(int argc, char **argv) {
  int runs = 11;
  std::string other;
  bool with_sound = true, stages = false;
  for (int i = 1; i < argc; i++) {
    if (i + 1 < argc && !strcmp(argv[i], "--runs")) runs = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--no-sound")) with_sound = false;
    else if (!strcmp(argv[i], "--stages")) stages = true;
    else if (i + 1 < argc && !strcmp(argv[i], "--demo")) {
      char *full = realpath(argv[++i], nullptr);  // it is started in the assets' folder
      if (!full) {
        fprintf(stderr, "startup_bench: no program %s\n", argv[i]);
        return 2;
      }
      other = full;
      free(full);
    } else {
      fprintf(stderr, "usage: %s [--runs N] [--demo PATH] [--no-sound] [--stages]\n", argv[0]);
      return 2;
    }
  }
  if (runs < 1) {
    fprintf(stderr, "startup_bench: --runs must be at least 1\n");
    return 2;
  }
  unsetenv("KVO_CAPTURE");
  unsetenv("KVO_FRAMES");
  Pulse pulse;
  if (with_sound && !pulse.Start()) {
    fprintf(stderr, "startup_bench: no PulseAudio server could be started (--no-sound to go without)\n");
    return 1;
  }
  char cache_templ[] = "/tmp/startup_bench_cache.XXXXXX";
  if (!mkdtemp(cache_templ)) return 1;
  const std::string warm_cache = cache_templ, cold_cache = warm_cache + "/cold";
  Extra show;
  show.set = {"KVO_VIDEO=headless", "KVO_DISPLAYSIZE=1280x720", "XDG_CACHE_HOME=" + warm_cache};
  if (with_sound) show.set.push_back("PULSE_SERVER=" + pulse.server);
  else show.set.push_back("KVO_AUDIO=none");
  Extra cold = show;
  cold.set[2] = "XDG_CACHE_HOME=" + cold_cache;
  // One start before the runs fills the warm cache.
  if (FirstFrameMs({KVO_DEMO}, KVO_RUN_DIR, show, false) < 0) {
    fprintf(stderr, "startup_bench: %s gave no first frame\n", KVO_DEMO);
    return 1;
  }
  if (stages) {
    std::vector<Stages> floor_runs, demo_runs;
    for (int r = 0; r < runs; r++) {  // taking turns, as below
      Stages f, d;
      if (FirstFrameMs({EGL_FLOOR}, nullptr, Extra{}, false, &f) < 0 ||
          FirstFrameMs({KVO_DEMO}, KVO_RUN_DIR, show, with_sound, &d) < 0) {
        fprintf(stderr, "startup_bench: a run gave no first frame\n");
        return 1;
      }
      floor_runs.push_back(f);
      demo_runs.push_back(d);
    }
    if (system(("rm -rf '" + warm_cache + "'").c_str()) != 0) {
    }
    printf("Start-up stages, headless 1280x720, ms from the spawn, medians of %d interleaved runs\n", runs);
    PrintStages("bare EGL + GLES 1.1, one clear, one swap:", floor_runs);
    PrintStages(with_sound ? "kvodemo, verdict cached, to the first frame with the song playing:"
                           : "kvodemo, verdict cached, to the first frame:",
                demo_runs);
    return 0;
  }
  Series floor{"bare EGL + GLES 1.1, one clear, one swap", {}};
  Series sprite_floor{"the same, one textured quad before the swap", {}};
  Series warm{"kvodemo, verdict cached: first frame", {}};
  Series warm_song{"kvodemo, verdict cached: first frame, song playing", {}};
  Series first{"kvodemo, first start: first frame", {}};
  Series first_song{"kvodemo, first start: first frame, song playing", {}};
  Series theirs{"--demo, verdict cached: first frame, song playing", {}};
  for (int r = 0; r < runs; r++) {  // the programs take turns
    const double f = FirstFrameMs({EGL_FLOOR}, nullptr, Extra{}, false);
    const double fs = FirstFrameMs({EGL_FLOOR, "--sprite"}, nullptr, Extra{}, false);
    const double w = FirstFrameMs({KVO_DEMO}, KVO_RUN_DIR, show, false);
    const double ws = FirstFrameMs({KVO_DEMO}, KVO_RUN_DIR, show, with_sound);
    if (system(("rm -rf '" + cold_cache + "'").c_str()) != 0) return 1;
    const double c = FirstFrameMs({KVO_DEMO}, KVO_RUN_DIR, cold, false);
    if (system(("rm -rf '" + cold_cache + "'").c_str()) != 0) return 1;
    const double cs = FirstFrameMs({KVO_DEMO}, KVO_RUN_DIR, cold, with_sound);
    const double o = other.empty() ? 0 : FirstFrameMs({other}, KVO_RUN_DIR, show, with_sound);
    if (f < 0 || fs < 0 || w < 0 || ws < 0 || c < 0 || cs < 0 || o < 0) {
      fprintf(stderr, "startup_bench: a run gave no first frame (floor %.1f/%.1f, cached %.1f/%.1f, first %.1f/%.1f, "
              "--demo %.1f)\n", f, fs, w, ws, c, cs, o);
      return 1;
    }
    floor.ms.push_back(f);
    sprite_floor.ms.push_back(fs);
    warm.ms.push_back(w);
    warm_song.ms.push_back(ws);
    first.ms.push_back(c);
    first_song.ms.push_back(cs);
    if (!other.empty()) theirs.ms.push_back(o);
  }
  // The first frame with sprites, warmed and not.
  std::vector<double> warm_first, cold_first, warm_second;
  const std::string out = "/tmp/startup_bench_out." + std::to_string((long)getpid()) + ".txt";
  for (int r = 0; r < runs; r++) {
    for (bool warm_shaders : {true, false}) {
      std::vector<std::string> args = {STARTUP_FIRST_FRAME, "--sprite-frame"};
      if (!warm_shaders) args.push_back("--no-warm");
      double a = 0, b = 0, t0 = 0;
      FILE *f = nullptr;
      if (Spawn(args, nullptr, Extra{}, out.c_str(), -1, &t0) != 0 || !(f = fopen(out.c_str(), "r")) ||
          fscanf(f, "first_sprite_frame_ms=%lf second_ms=%lf", &a, &b) != 2) {
        if (f) fclose(f);
        fprintf(stderr, "startup_bench: %s --sprite-frame failed\n", STARTUP_FIRST_FRAME);
        return 1;
      }
      fclose(f);
      (warm_shaders ? warm_first : cold_first).push_back(a);
      if (warm_shaders) warm_second.push_back(b);
    }
  }
  unlink(out.c_str());
  if (system(("rm -rf '" + warm_cache + "'").c_str()) != 0) {
  }
  const char *threads = getenv("LP_NUM_THREADS");
  // The cores the runs may use (taskset's), which llvmpipe sizes its
  // threads by: the floor itself is quicker on fewer.
  cpu_set_t usable;
  const int cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable)
                                                                      : (int)sysconf(_SC_NPROCESSORS_ONLN);
  printf("Start-up, headless 1280x720, spawn to the first swap drawn, medians of %d interleaved runs\n"
         "(%d cores, LP_NUM_THREADS=%s, sound: %s)\n",
         runs, cores, threads ? threads : "unset",
         with_sound ? "a private PulseAudio's null sink" : "KVO_AUDIO=none");
  const double base = Median(floor.ms), sprite_base = Median(sprite_floor.ms);
  std::vector<const Series *> all = {&floor, &sprite_floor, &warm, &warm_song, &first, &first_song};
  if (!other.empty()) all.push_back(&theirs);
  printf("  %-52s %10s  %7s  %s\n", "", "", "x floor", "x the floor with a quad");
  for (const Series *s : all)
    printf("  %-52s %7.1f ms  %6.2fx  %6.2fx\n", s->name, Median(s->ms), Median(s->ms) / base,
           Median(s->ms) / sprite_base);
  printf("  %s\n", KVO_DEMO);
  printf("First frame with sprites after start-up (640x360):\n");
  printf("  shaders warmed at start-up: %.2f ms, not warmed: %.2f ms, the next frame: %.2f ms\n",
         Median(warm_first), Median(cold_first), Median(warm_second));
  return 0;
}
