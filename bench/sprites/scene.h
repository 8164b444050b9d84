// The benchmark's sprites, the same for every program: N sprites of the
// demo's atlas, moving every frame (a bunnymark), at scale 1, either tiny
// (a 4 x 4 texel square from the middle of each atlas frame) or at the
// frames' own sizes, unrotated or each at a fixed angle of its own. Every
// program turns the same integers into the same quads, so the pictures
// can be compared pixel for pixel.
#ifndef BENCH_SPRITES_SCENE_H
#define BENCH_SPRITES_SCENE_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demotileset.h"

namespace sprites {

const int kWidth = 640, kHeight = 360;
const int kGrey = 60;  // the clear
const int kTinySize = 4;

// One atlas rectangle, as the frame table gives it.
struct Rect {
  uint32_t x1, y1, xoffset, yoffset, width, height;
};

// Rectangle r of the scene: the atlas frame itself, or its tiny middle.
inline Rect FrameRect(uint32_t row, bool tiny) {
  const kvo_frame_t &f = demotileset[row];
  if (!tiny) return {f.x1, f.y1, f.xoffset, f.yoffset, f.width, f.height};
  return {f.x1 + f.width / 2 - kTinySize / 2, f.y1 + f.height / 2 - kTinySize / 2, 0, 0, kTinySize, kTinySize};
}

struct Options {
  uint32_t n = 5000;
  bool tiny = true;
  bool rotated = false;
  bool inside = false;   // every sprite wholly on the screen (none for the clipper)
  double seconds = 1.0;  // measured time per run
  int warmup = 20;       // frames before the measurement (the first builds llvmpipe's shaders)
  int frames = 0;        // > 0: exactly that many measured frames instead of `seconds`
  const char *dump = nullptr;  // raw RGBA of frame `dump_frame` (top row first) goes there
  int dump_frame = 5;
  const char *renderer = "opengl";  // SDL only
  const char *path = "default";     // kvolib only
};

inline void Usage(const char *program) {
  fprintf(stderr,
          "usage: %s [--n N] [--tiny|--real] [--rotated] [--inside] [--seconds S | --frames F] [--warmup W]\n"
          "          [--dump FILE] [--renderer opengl|opengles2|software] [--path default|indexed]\n",
          program);
}

inline bool Parse(int argc, char **argv, Options *o) {
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!strcmp(a, "--tiny")) o->tiny = true;
    else if (!strcmp(a, "--real")) o->tiny = false;
    else if (!strcmp(a, "--rotated")) o->rotated = true;
    else if (!strcmp(a, "--inside")) o->inside = true;
    else if (v && !strcmp(a, "--n")) o->n = (uint32_t)atoi(v), i++;
    else if (v && !strcmp(a, "--seconds")) o->seconds = atof(v), i++;
    else if (v && !strcmp(a, "--frames")) o->frames = atoi(v), i++;
    else if (v && !strcmp(a, "--warmup")) o->warmup = atoi(v), i++;
    else if (v && !strcmp(a, "--dump")) o->dump = v, i++;
    else if (v && !strcmp(a, "--renderer")) o->renderer = v, i++;
    else if (v && !strcmp(a, "--path")) o->path = v, i++;
    else {
      fprintf(stderr, "%s: unknown or incomplete option \"%s\"\n", argv[0], a);
      Usage(argv[0]);
      return false;
    }
  }
  if (o->n < 1 || o->n > 5000 || o->seconds <= 0 || o->warmup < 0 || o->frames < 0) {
    fprintf(stderr, "%s: --n must be 1..5000, --seconds positive, --warmup and --frames not negative\n", argv[0]);
    return false;
  }
  return true;
}

// Sprite i at frame t: its atlas row, where its source image's top-left
// lands, and its angle (0 when unrotated; never 0 when rotated, fixed per
// sprite so that angles are unchanged from frame to frame). Sprites move
// across the screen's edges, unless `inside`: then tiny sprites stay 8
// pixels clear of them.
struct Placement {
  uint32_t row;
  int x, y;
  float rotation;
};

inline Placement Place(uint32_t i, int t, bool tiny, bool rotated, bool inside) {
  Placement p;
  p.row = i % DEMO_TILESET_ROWS;
  const int margin = inside ? -8 : tiny ? 8 : 120;
  const int spanx = kWidth + margin * (inside ? 2 : 1), spany = kHeight + margin * (inside ? 2 : 1);
  const int vx = 1 + (int)(i % 5), vy = 1 + (int)((i / 5) % 3);
  p.x = (int)((i * 37u + (uint32_t)(t * vx)) % (uint32_t)spanx) - margin;
  p.y = (int)((i * 91u + (uint32_t)(t * vy)) % (uint32_t)spany) - margin;
  p.rotation = rotated ? (float)((i * 53u) % 360u) + 0.5f : 0.0f;
  return p;
}

}  // namespace sprites

#endif
