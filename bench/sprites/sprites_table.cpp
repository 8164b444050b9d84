// Runs the sprite benchmark side by side and prints its tables: kvolib's
// two submission paths and SDL2's three renderers on the same sprites,
// every case in every round with the programs taking turns (the machine is
// noisy), frames/s and the calling thread's CPU per frame as medians over
// the rounds, ratios as medians of each round's ratio; the pixels of every
// program against kvolib's default path (a ratio against SDL's software
// renderer only where its pixels are kvolib's to within 8 levels); and instructions per sprite
// of all the drawing (llvmpipe on the calling thread) from a short callgrind
// run of each program at 5000 tiny sprites.
//   sprites_table [--rounds R] [--seconds S] [--no-callgrind] [--callgrind-frames F]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

struct Program {
  const char *name;
  // Goes to the shell as it stands, so the path in it is already quoted.
  std::string command;  // the program and its choice of path or renderer
};

// One scene, spelled three ways. Label is both the table's row heading and the key into the
// samples, so two cases must not share one; a new field that tells cases apart belongs in Label,
// Args and File alike.
struct Case {
  int n;
  bool tiny, rotated, inside;
  std::string Label() const {
    return std::to_string(n) + (tiny ? " × 4 px" : " × real sizes") + (rotated ? ", rotated" : "") +
           (inside ? ", none on an edge" : "");
  }
  // Starts with a space because it is appended straight to a program's command.
  std::string Args() const {
    return " --n " + std::to_string(n) + (tiny ? " --tiny" : " --real") + (rotated ? " --rotated" : "") +
           (inside ? " --inside" : "");
  }
  // The part of a file name that tells cases apart, such as 5000-tiny-rot.
  std::string File() const {
    return std::to_string(n) + (tiny ? "-tiny" : "-real") + (rotated ? "-rot" : "") + (inside ? "-inside" : "");
  }
};

struct Sample {
  double fps, ms, all_ms;
};

// Runs a shell command; its standard output, or false when it failed.
bool Capture(const std::string &command, std::string *out) {
  // Only standard output comes through the pipe; the command's messages still reach the terminal.
  FILE *p = popen(command.c_str(), "r");
  if (!p) return false;
  out->clear();
  char buf[512];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, got);
  const int status = pclose(p);
  // Death by a signal counts as failure, like a nonzero exit. The text read so far stays in out,
  // and main prints it with its message.
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Takes a copy because it sorts. {3, 1, 2} gives 2, {1, 2, 3, 4} gives 2.5, and an empty list
// gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Keeps the shell from splitting a path at its spaces.
std::string Quote(const std::string &s) { return "'" + s + "'"; }

}  // namespace

int main(int argc, char **argv) {
  int rounds = 3, callgrind_frames = 4;
  double seconds = 1.0;
  bool callgrind = true;
  for (int i = 1; i < argc; i++) {
    const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!strcmp(argv[i], "--no-callgrind")) callgrind = false;
    else if (v && !strcmp(argv[i], "--rounds")) rounds = atoi(v), i++;
    else if (v && !strcmp(argv[i], "--seconds")) seconds = atof(v), i++;
    else if (v && !strcmp(argv[i], "--callgrind-frames")) callgrind_frames = atoi(v), i++;
    else {
      fprintf(stderr, "usage: %s [--rounds R] [--seconds S] [--no-callgrind] [--callgrind-frames F]\n", argv[0]);
      return 2;
    }
  }
  if (rounds < 1 || seconds <= 0 || callgrind_frames < 1) {
    fprintf(stderr, "%s: --rounds and --callgrind-frames at least 1, --seconds positive\n", argv[0]);
    return 2;
  }
  const std::string dir = SPRITES_BENCH_DIR;
  const std::string kvolib = Quote(dir + "/sprites_kvolib"), sdl = Quote(dir + "/sprites_sdl");
  const std::vector<Program> programs = {
      {"kvolib", kvolib + " --path default"},
      {"kvolib indexed", kvolib + " --path indexed"},
      {"SDL opengl", sdl + " --renderer opengl"},
      {"SDL opengles2", sdl + " --renderer opengles2"},
      {"SDL software", sdl + " --renderer software"},
  };
  std::vector<Case> cases;
  for (bool tiny : {true, false})
    for (int n : {1000, 5000})
      for (bool rotated : {false, true}) cases.push_back({n, tiny, rotated, false});
  // The same tiny sprites, but none crossing an edge of the screen: what
  // the driver's clipping of the others costs.
  cases.push_back({5000, true, false, true});

  char tmpl[] = "/tmp/sprites-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    perror("sprites_table: mkdtemp");
    return 1;
  }
  const std::string tmp = tmpl;
  const char *threads = getenv("LP_NUM_THREADS");
  printf("Sprite benchmark: 640 × 360 headless, vsync off, one glFinish a frame; %ld cores, llvmpipe "
         "LP_NUM_THREADS=%s; %d rounds of %.2f s a run, programs taking turns\n\n",
         sysconf(_SC_NPROCESSORS_ONLN), threads ? threads : "(unset: one per core)", rounds, seconds);
  fflush(stdout);

  // samples[case][program] per round
  std::map<std::string, std::map<std::string, std::vector<Sample>>> samples;
  bool failed = false;
  for (int r = 0; r < rounds; r++) {
    for (const Case &c : cases) {
      // Turns: the order of the programs shifts by one every round.
      for (size_t k = 0; k < programs.size(); k++) {
        const Program &p = programs[(k + (size_t)r) % programs.size()];
        std::string cmd = p.command + c.Args() + " --seconds " + std::to_string(seconds);
        if (r == 0) cmd += " --dump " + Quote(tmp + "/" + c.File() + "-" + std::to_string(&p - &programs[0]) + ".rgba");
        std::string out;
        Sample s{0, 0, 0};
        if (!Capture(cmd, &out) ||
            sscanf(out.c_str(), "fps=%lf thread_ms=%lf process_ms=%lf", &s.fps, &s.ms, &s.all_ms) != 3) {
          fprintf(stderr, "sprites_table: failed: %s\n%s", cmd.c_str(), out.c_str());
          failed = true;
          continue;
        }
        samples[c.Label()][p.name].push_back(s);
      }
    }
    fprintf(stderr, "sprites_table: round %d of %d done\n", r + 1, rounds);
  }

  auto median_of = [&](const Case &c, const char *program, double Sample::*field) {
    std::vector<double> v;
    for (const Sample &s : samples[c.Label()][program]) v.push_back(s.*field);
    return Median(v);
  };
  // The median over rounds of the ratio of a's frames/s to the best of bs'.
  auto ratio_of = [&](const Case &c, const char *a, std::vector<const char *> bs) {
    std::vector<double> v;
    const auto &as = samples[c.Label()][a];
    for (size_t r = 0; r < as.size(); r++) {
      double best = 0;
      for (const char *b : bs) {
        const auto &bv = samples[c.Label()][b];
        if (r < bv.size()) best = std::max(best, bv[r].fps);
      }
      if (best > 0) v.push_back(as[r].fps / best);
    }
    return Median(v);
  };

  // The pixels of every program against kvolib's default path, first: a
  // ratio against a program is printed only where the two drew the same.
  struct Diff {
    bool ok = false;
    int largest = 0;
    double differ = 0, over8 = 0;
  };
  std::map<std::string, std::map<size_t, Diff>> diffs;
  for (const Case &c : cases) {
    const std::string base = Quote(tmp + "/" + c.File() + "-0.rgba");
    for (size_t k = 1; k < programs.size(); k++) {
      std::string out;
      Diff d;
      double mean = 0;
      const std::string cmd = Quote(dir + "/pixel_diff") + " " + base + " " + Quote(tmp + "/" + c.File() + "-" + std::to_string(k) + ".rgba");
      d.ok = Capture(cmd, &out) &&
             sscanf(out.c_str(), "max=%d mean=%lf differ=%lf%% over8=%lf%%", &d.largest, &mean, &d.differ, &d.over8) == 4;
      if (!d.ok) failed = true;
      diffs[c.Label()][k] = d;
    }
  }
  const size_t kSoftware = 4;  // "SDL software" in programs
  // Its blending rounds differently (by a level or two, unrotated); turned
  // quads it draws with other edges, hundreds of levels apart.
  const int kSamePixels = 8;

  printf("Frames/s / CPU ms per frame of the calling thread / CPU ms per frame of all threads (medians)\n\n| sprites |");
  for (const Program &p : programs) printf(" %s |", p.name);
  printf(" kvolib / best SDL GL | indexed / kvolib | indexed / SDL software |\n|---|");
  for (size_t k = 0; k < programs.size() + 3; k++) printf("---|");
  printf("\n");
  for (const Case &c : cases) {
    printf("| %s |", c.Label().c_str());
    for (const Program &p : programs)
      printf(" %.0f / %.2f / %.2f |", median_of(c, p.name, &Sample::fps), median_of(c, p.name, &Sample::ms),
             median_of(c, p.name, &Sample::all_ms));
    printf(" %.2f | %.2f |", ratio_of(c, "kvolib", {"SDL opengl", "SDL opengles2"}),
           ratio_of(c, "kvolib indexed", {"kvolib"}));
    const Diff &soft = diffs[c.Label()][kSoftware];
    if (soft.ok && soft.largest <= kSamePixels)
      printf(" %.2f |\n", ratio_of(c, "kvolib indexed", {"SDL software"}));
    else
      printf(" (other pixels) |\n");
  }
  fflush(stdout);

  printf("\nPixels against kvolib's default path, colour channels of one frame: largest difference, "
         "share of pixels that differ (and by more than 8)\n\n| sprites |");
  for (size_t k = 1; k < programs.size(); k++) printf(" %s |", programs[k].name);
  printf("\n|---|");
  for (size_t k = 1; k < programs.size(); k++) printf("---|");
  printf("\n");
  for (const Case &c : cases) {
    printf("| %s |", c.Label().c_str());
    for (size_t k = 1; k < programs.size(); k++) {
      const Diff &d = diffs[c.Label()][k];
      if (d.ok)
        printf(" %d, %.2f %% (%.2f %%) |", d.largest, d.differ, d.over8);
      else
        printf(" (no frame) |");
    }
    printf("\n");
  }
  fflush(stdout);

  if (callgrind) {
    std::string out;
    if (!Capture("valgrind --version >/dev/null 2>&1", &out)) {
      printf("\n(valgrind is not installed: no instruction counts)\n");
    } else {
      printf("\nInstructions per sprite, all of the drawing (callgrind, llvmpipe on the calling thread: "
             "LP_NUM_THREADS=0; %d frames after 6 of warm-up), and "
             "each program's count over kvolib's\n\n| sprites |", callgrind_frames);
      for (const Program &p : programs) printf(" %s |", p.name);
      printf("\n|---|");
      for (size_t k = 0; k < programs.size(); k++) printf("---|");
      printf("\n");
      for (const Case &c : cases) {
        if (c.n != 5000 || !c.tiny) continue;  // the per-sprite cost shows on tiny sprites
        printf("| %s |", c.Label().c_str());
        double base = 0;
        for (size_t k = 0; k < programs.size(); k++) {
          const std::string file = tmp + "/callgrind-" + c.File() + "-" + std::to_string(k);
          // llvmpipe's rasterising threads are counted by having none:
          // with LP_NUM_THREADS=0 it draws on the calling thread.
          const std::string cmd = "LP_NUM_THREADS=0 valgrind --tool=callgrind --callgrind-out-file=" + Quote(file) +
                                  " --collect-atstart=no --toggle-collect=sprites_measured_frames " +
                                  programs[k].command + c.Args() + " --warmup 6 --frames " +
                                  std::to_string(callgrind_frames) + " 2>/dev/null >/dev/null && grep -E '^(summary|totals):' " +
                                  Quote(file) + " | head -1";
          double ir = 0;
          if (Capture(cmd, &out) && sscanf(out.c_str(), "%*[a-z]: %lf", &ir) == 1 && ir > 0) {
            const double per = ir / ((double)callgrind_frames * c.n);
            if (k == 0) base = per;
            printf(" %.0f (%.2f×) |", per, base > 0 ? per / base : 0.0);
          } else {
            printf(" (failed) |");
            failed = true;
          }
          fflush(stdout);
        }
        printf("\n");
      }
    }
  }
  std::string ignored;
  Capture("rm -rf " + Quote(tmp), &ignored);
  return failed ? 1 : 0;
}
