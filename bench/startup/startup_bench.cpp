// The start-up benchmark: the median of 10 runs of each, headless:
//  - kvodemo to its first frame (KVO_FRAMES=1: start, first frame, exit),
//    run in the folder with its assets;
//  - a program that only makes the window and GL context and swaps once
//    (startup_first_frame --egl-only), the floor under it;
//  - the first frame with sprites after start-up, with and without
//    kvo_render_warm (startup_first_frame --sprite-frame).
//   startup_bench [--runs N] [--demo PATH]   (PATH: another build's kvodemo)
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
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
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Wall milliseconds from spawning `argv` in `dir` to its exit; -1 when it
// could not start or failed. Its output goes to `out` (a file) when given;
// its CPU milliseconds (user and system, all its threads) to *cpu_ms.
double TimedRun(const std::vector<std::string> &args, const char *dir, const char *out, double *cpu_ms = nullptr) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out ? out : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return -1;
  if (dir && chdir(dir) != 0) return -1;
  pid_t pid;
  const double t0 = NowMs();
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  if (dir && chdir(cwd) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  const double ms = NowMs() - t0;
  if (cpu_ms)
    *cpu_ms = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace

int main(int argc, char **argv) {
  int runs = 10;
  std::string demo = KVO_DEMO;
  for (int i = 1; i < argc; i++) {
    if (i + 1 < argc && !strcmp(argv[i], "--runs")) runs = atoi(argv[++i]);
    else if (i + 1 < argc && !strcmp(argv[i], "--demo")) {
      char *full = realpath(argv[++i], nullptr);  // it is started in the assets' folder
      if (!full) {
        fprintf(stderr, "startup_bench: no program %s\n", argv[i]);
        return 2;
      }
      demo = full;
      free(full);
    }
    else {
      fprintf(stderr, "usage: %s [--runs N] [--demo PATH]\n", argv[0]);
      return 2;
    }
  }
  if (runs < 1) {
    fprintf(stderr, "startup_bench: --runs must be at least 1\n");
    return 2;
  }
  setenv("KVO_VIDEO", "headless", 1);
  setenv("KVO_FRAMES", "1", 1);
  unsetenv("KVO_CAPTURE");
  const std::string first_frame = STARTUP_FIRST_FRAME;
  std::vector<double> demo_ms, egl_ms, demo_cpu, egl_cpu, warm_first, cold_first, warm_second;
  // One file per run of the bench: two benches at once (another build's, on
  // a shared machine) would otherwise read and remove each other's.
  const std::string out = "/tmp/startup_bench_out." + std::to_string((long)getpid()) + ".txt";
  for (int r = 0; r < runs; r++) {  // the programs take turns
    double dc = 0, ec = 0;
    const double d = TimedRun({demo}, KVO_RUN_DIR, nullptr, &dc);
    const double e = TimedRun({first_frame, "--egl-only"}, nullptr, nullptr, &ec);
    if (d < 0 || e < 0) {
      fprintf(stderr, "startup_bench: %s failed\n", d < 0 ? demo.c_str() : first_frame.c_str());
      return 1;
    }
    demo_ms.push_back(d);
    egl_ms.push_back(e);
    demo_cpu.push_back(dc);
    egl_cpu.push_back(ec);
    for (bool warm : {true, false}) {
      std::vector<std::string> args = {first_frame, "--sprite-frame"};
      if (!warm) args.push_back("--no-warm");
      double first = 0, second = 0;
      FILE *f = nullptr;
      if (TimedRun(args, nullptr, out.c_str()) < 0 || !(f = fopen(out.c_str(), "r")) ||
          fscanf(f, "first_sprite_frame_ms=%lf second_ms=%lf", &first, &second) != 2) {
        if (f) fclose(f);
        fprintf(stderr, "startup_bench: %s --sprite-frame failed\n", first_frame.c_str());
        return 1;
      }
      fclose(f);
      (warm ? warm_first : cold_first).push_back(first);
      if (warm) warm_second.push_back(second);
    }
  }
  unlink(out.c_str());
  const char *threads = getenv("LP_NUM_THREADS");
  printf("Start-up, headless, medians of %d runs (%ld cores, LP_NUM_THREADS=%s)\n", runs,
         sysconf(_SC_NPROCESSORS_ONLN), threads ? threads : "unset");
  printf("  %s\n", demo.c_str());
  printf("  kvodemo to its first frame (KVO_FRAMES=1, start to exit): %.1f ms wall, %.1f ms CPU\n", Median(demo_ms),
         Median(demo_cpu));
  printf("  window, GL context and one swap only:                   %.1f ms wall, %.1f ms CPU\n", Median(egl_ms),
         Median(egl_cpu));
  printf("  first frame with sprites, shaders warmed at start-up:    %.2f ms\n", Median(warm_first));
  printf("  first frame with sprites, not warmed:                    %.2f ms\n", Median(cold_first));
  printf("  the next frame with the same sprites:                    %.2f ms\n", Median(warm_second));
  return 0;
}
