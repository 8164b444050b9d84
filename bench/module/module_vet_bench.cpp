// One whole trial of the show's song: fork a child, load aac.xm in it and
// mix the song to its end into memory. Wall time per trial, and the song's
// length as a multiple of it (how much faster than real time it mixes).
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "module_file.h"
#include "module_vet.h"

static void BM_TrialOfTheSong(benchmark::State &state) {
  std::vector<char> bytes;
  std::string why;
  if (readmodulefile(KVO_RUN_DIR "/aac.xm", bytes, why) != 0) {
    state.SkipWithError(("aac.xm: " + why).c_str());
    return;
  }
  unsigned long long frames = 0;
  for (auto _ : state) {
    if (vetmodule(bytes, kModuleVetSeconds, why, &frames) != 0) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
  state.counters["song_s"] = frames / 44100.0;
  state.counters["x_real_time"] =
      benchmark::Counter(frames / 44100.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrialOfTheSong)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
