// The sprite benchmark's kvolib program: the scene of scene.h drawn by
// kvo_render_to_screen in a 640 x 360 headless window (EGL surfaceless,
// Mesa llvmpipe), on the default or the indexed submission path.
#include <GLES/gl.h>

#include <string>
#include <vector>

#include "kvolib.h"
#include "measure.h"


namespace {

sprites::Options options;
uint32_t first_tiny_frame;  // the tiny rectangles follow the atlas's own frames
// Frame raises this for one frame and OnPresent lowers it again.
bool dump_now = false;
bool dumped = false;

// Registered as the present hook in main; returns at once unless Frame has asked for this picture.
void OnPresent() {
  if (!dump_now) return;
  dump_now = false;
  std::vector<unsigned char> rgba((size_t)kvo_screen_width * kvo_screen_height * 4);
  dumped = kvo_platform_read_pixels(rgba.data()) == 0 &&
           sprites::WriteRgba(options.dump, rgba.data(), kvo_screen_width, kvo_screen_height);
}

void Frame(int t) {
  for (uint32_t i = 0; i < options.n; i++) {
    const sprites::Placement p = sprites::Place(i, t, options.tiny, options.rotated, options.inside);
    kvo_sprite_t *s = &kvo_sprite[i];
    s->x1 = p.x;
    s->y1 = p.y;
    s->frame = options.tiny ? first_tiny_frame + p.row : p.row;
    s->rotation = p.rotation;
  }
  kvo_clear(sprites::kGrey, sprites::kGrey, sprites::kGrey, 255);
  dump_now = options.dump && t == options.dump_frame;
  // The headless window finishes each frame as it presents it: one wait a
  // frame, as the SDL programs' glFinish after their present.
  kvo_render_to_screen();
}

}  // namespace

int main(int argc, char **argv) {
  if (!sprites::Parse(argc, argv, &options)) return 2;
  if (!strcmp(options.path, "indexed")) {
    kvo_render_path = KVO_RENDER_INDEXED;
  } else if (strcmp(options.path, "default") != 0) {
    fprintf(stderr, "sprites_kvolib: --path is default or indexed, not \"%s\"\n", options.path);
    return 2;
  }
  // The caller's display settings are replaced before kvo_init, so that runs share one window
  // size.
  for (const char *v : {"KVO_OVERSCAN", "KVO_OVERSCANX", "KVO_OVERSCANY", "KVO_WINDOWSIZE", "KVO_RESOLUTION"})
    unsetenv(v);
  setenv("KVO_VIDEO", "headless", 1);
  setenv("KVO_DISPLAYSIZE", "640x360", 1);
  kvo_fixed_width = sprites::kWidth;
  kvo_fixed_height = sprites::kHeight;
  kvo_alphamode = 1;
  kvo_init();
  const std::string atlas = std::string(KVO_RUN_DIR) + "/out.png";
  if (kvo_loadframeset(atlas.c_str(), nullptr, 0, demotileset, DEMO_TILESET_ROWS) != 0 ||
      kvo_frames != DEMO_TILESET_ROWS) {
    fprintf(stderr, "sprites_kvolib: cannot load the atlas %s\n", atlas.c_str());
    return 1;
  }
  // Taken before the loop adds frames. Frame adds a row number to it, so the new frames have to
  // follow in row order.
  first_tiny_frame = kvo_frames;
  for (uint32_t r = 0; r < DEMO_TILESET_ROWS; r++) {
    const sprites::Rect rect = sprites::FrameRect(r, true);
    kvo_frame_t *f = &kvo_frame[kvo_frame_create()];
    *f = demotileset[r];
    f->used = 1;
    f->frameset = 0;
    f->x1 = rect.x1, f->y1 = rect.y1, f->xoffset = 0, f->yoffset = 0, f->width = rect.width, f->height = rect.height;
  }
  for (uint32_t i = 0; i < options.n; i++) {
    kvo_sprite_t *s = kvo_sprite_create();
    s->visible = 1;
    s->scale = 1.0f;
  }
  kvo_platform_set_present_hook(OnPresent);
  // Keeps the dump out of the measured time: with dump_frame 5, --warmup 3 becomes 6, and frames 0
  // to 5 all run before the clocks start.
  if (options.dump && options.warmup <= options.dump_frame) options.warmup = options.dump_frame + 1;
  const sprites::Result r = sprites::Run(Frame, options);
  // Without the picture there is no result line either, and the exit status tells sprites_table
  // that the run failed.
  if (options.dump && !dumped) return 1;
  sprites::Print(r);
  return 0;
}
