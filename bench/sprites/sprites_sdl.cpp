// The sprite benchmark's SDL2 program: the scene of scene.h drawn with
// SDL_Renderer (opengl, opengles2 or software) in a 640 x 360 window of
// SDL's offscreen video driver (EGL pbuffers on Mesa llvmpipe for the GL
// renderers). Batching is on: Debian's SDL 2.26 turns it off when a driver is
// named unless SDL_HINT_RENDER_BATCHING is set.
//
// Each sprite is the quad kvolib draws for it: unrotated, the frame's
// rectangle at (x + xoffset, y + yoffset); rotated, kvolib's quad of
// 2 (w >> 1) by 2 (h >> 1) pixels turned about its centre, with the
// rectangle grown by a texel on every side mapped onto it.
#include <SDL.h>
#include <lodepng.h>

#include <string>
#include <vector>

#include "measure.h"

namespace {

sprites::Options options;
SDL_Renderer *renderer;
SDL_Texture *atlas;
void (*gl_finish)(void);
bool dumped = false;

void Frame(int t) {
  SDL_SetRenderDrawColor(renderer, sprites::kGrey, sprites::kGrey, sprites::kGrey, 255);
  SDL_RenderClear(renderer);
  for (uint32_t i = 0; i < options.n; i++) {
    const sprites::Placement p = sprites::Place(i, t, options.tiny, options.rotated, options.inside);
    const sprites::Rect f = sprites::FrameRect(p.row, options.tiny);
    if (p.rotation == 0.0f) {
      const SDL_Rect src = {(int)f.x1, (int)f.y1, (int)f.width, (int)f.height};
      const SDL_FRect dst = {(float)(p.x + (int)f.xoffset), (float)(p.y + (int)f.yoffset), (float)f.width,
                             (float)f.height};
      SDL_RenderCopyF(renderer, atlas, &src, &dst);
    } else {
      const float hw = (float)(f.width >> 1), hh = (float)(f.height >> 1);
      const SDL_Rect src = {(int)f.x1 - 1, (int)f.y1 - 1, (int)f.width + 2, (int)f.height + 2};
      const SDL_FRect dst = {(float)p.x + ((float)f.xoffset - 1.0f), (float)p.y + ((float)f.yoffset - 1.0f),
                             2 * hw, 2 * hh};
      const SDL_FPoint centre = {hw, hh};
      SDL_RenderCopyExF(renderer, atlas, &src, &dst, p.rotation, &centre, SDL_FLIP_NONE);
    }
  }
  if (options.dump && t == options.dump_frame) {
    std::vector<unsigned char> rgba((size_t)sprites::kWidth * sprites::kHeight * 4);
    dumped = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba.data(), sprites::kWidth * 4) == 0 &&
             sprites::WriteRgba(options.dump, rgba.data(), sprites::kWidth, sprites::kHeight);
    if (!dumped) fprintf(stderr, "sprites_sdl: reading the frame back failed: %s\n", SDL_GetError());
  }
  SDL_RenderPresent(renderer);
  if (gl_finish) gl_finish();
}

}  // namespace

int main(int argc, char **argv) {
  if (!sprites::Parse(argc, argv, &options)) return 2;
  const bool gl = strcmp(options.renderer, "software") != 0;
  if (gl && strcmp(options.renderer, "opengl") && strcmp(options.renderer, "opengles2")) {
    fprintf(stderr, "sprites_sdl: --renderer is opengl, opengles2 or software, not \"%s\"\n", options.renderer);
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, options.renderer);
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "sprites_sdl: SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  // The same framebuffer as kvolib's window (8 bits of alpha), so that both
  // blend into the same pixel format.
  if (gl && !getenv("SPRITES_SDL_DEFAULT_ALPHA")) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_Window *window = SDL_CreateWindow("sprites", 0, 0, sprites::kWidth, sprites::kHeight, gl ? SDL_WINDOW_OPENGL : 0);
  if (!window) {
    fprintf(stderr, "sprites_sdl: SDL_CreateWindow: %s\n", SDL_GetError());
    return 1;
  }
  renderer = SDL_CreateRenderer(window, -1, 0);
  SDL_RendererInfo info;
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || strcmp(info.name, options.renderer) != 0) {
    fprintf(stderr, "sprites_sdl: no %s renderer: %s\n", options.renderer, renderer ? info.name : SDL_GetError());
    return 1;
  }
  if (gl) {
    SDL_GL_SetSwapInterval(0);
    gl_finish = (void (*)(void))SDL_GL_GetProcAddress("glFinish");
  }
  const std::string path = std::string(KVO_RUN_DIR) + "/out.png";
  unsigned char *pixels = nullptr;
  unsigned w = 0, h = 0;
  if (unsigned code = lodepng_decode32_file(&pixels, &w, &h, path.c_str())) {
    fprintf(stderr, "sprites_sdl: %s: %s\n", path.c_str(), lodepng_error_text(code));
    return 1;
  }
  atlas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, (int)w, (int)h);
  if (!atlas || SDL_UpdateTexture(atlas, nullptr, pixels, (int)w * 4) != 0 ||
      SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND) != 0 ||
      SDL_SetTextureScaleMode(atlas, SDL_ScaleModeLinear) != 0) {
    fprintf(stderr, "sprites_sdl: the atlas texture: %s\n", SDL_GetError());
    return 1;
  }
  free(pixels);
  if (options.dump && options.warmup <= options.dump_frame) options.warmup = options.dump_frame + 1;
  const sprites::Result r = sprites::Run(Frame, options);
  if (options.dump && !dumped) return 1;
  sprites::Print(r);
  SDL_Quit();
  return 0;
}
