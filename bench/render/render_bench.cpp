// Benchmarks of the sprite renderer with the demo's real atlas:
//  - BM_BuildUnrotated / BM_BuildRotated: the buffer build alone for 5000
//    drawable sprites; the "per_sprite" counter is the time per sprite.
//  - BM_Frame: whole frames (clear, build, one draw call, swap, and a
//    glFinish so that the GPU's work is counted) at 5000 sprites in a
//    640 x 360 headless window (Mesa llvmpipe); "fps" is frames per second.
#include <stdlib.h>
#include <string.h>

#include <string>

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include "demotileset.h"
#include "kvolib_message.h"
#include "kvolib.h"
#include "kvolib_internal.h"

namespace {

// 5000 sprites spread over the virtual screen, frames cycling through the
// atlas, scales between 0.5 and 1.75 (a third of them grown).
void FillSprites(bool rotated) {
  kvo_sprites = 0;
  for (uint32_t i = 0; i < KVO_MAX_SPRITES; i++) {
    kvo_sprite_t *s = kvo_sprite_create();
    s->visible = 1;
    s->x1 = (int32_t)((i * 37) % 640) - 20;
    s->y1 = (int32_t)((i * 91) % 360) - 20;
    s->frame = i % DEMO_TILESET_ROWS;
    s->scale = 0.5f + 0.25f * (float)(i % 6);
    s->rotation = rotated ? (float)(i % 360) + 0.5f : 0.0f;
  }
}

void BM_BuildUnrotated(benchmark::State &state) {
  FillSprites(false);
  for (auto _ : state) benchmark::DoNotOptimize(kvo_render_build());
  state.counters["per_sprite"] =
      benchmark::Counter((double)KVO_MAX_SPRITES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed((int64_t)state.iterations() * KVO_MAX_SPRITES);
}
BENCHMARK(BM_BuildUnrotated);

void BM_BuildRotated(benchmark::State &state) {
  FillSprites(true);
  for (auto _ : state) benchmark::DoNotOptimize(kvo_render_build());
  state.counters["per_sprite"] =
      benchmark::Counter((double)KVO_MAX_SPRITES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed((int64_t)state.iterations() * KVO_MAX_SPRITES);
}
BENCHMARK(BM_BuildRotated);

void BM_Frame(benchmark::State &state) {
  FillSprites(state.range(0) != 0);
  for (auto _ : state) {
    kvo_clear(60, 60, 60, 255);
    kvo_render_to_screen();
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->ArgName("rotated")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  for (const char *v : {"KVO_OVERSCAN", "KVO_OVERSCANX", "KVO_OVERSCANY", "KVO_WINDOWSIZE", "KVO_RESOLUTION"})
    unsetenv(v);
  setenv("KVO_VIDEO", "headless", 1);
  setenv("KVO_DISPLAYSIZE", "640x360", 1);
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_alphamode = 1;
  kvo_init();
  const std::string atlas = std::string(KVO_RUN_DIR) + "/out.png";
  if (kvo_loadframeset(atlas.c_str(), nullptr, 0, demotileset, DEMO_TILESET_ROWS) != 0 || kvo_frames != 72) {
    kvo_say("cannot load %s", atlas.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
