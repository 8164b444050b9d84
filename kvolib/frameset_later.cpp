// A frameset whose pixels come after the call: the file's header is checked
// and the texture made at once, the picture decodes on a thread while the
// first frames go out, and its pixels reach the texture before the first
// frame that draws a sprite.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <GLES/gl.h>

#include "frameset_parts.h"
#include "kvolib.h"

namespace {

struct later_load {
  bool pending = false;     // the texture still waits for its pixels
  char *filename = nullptr;
  uint32_t width = 0, height = 0, texture = 0;
  unsigned char *pixels = nullptr;  // decoded, not yet in the texture
  void (*refused)(const char *failure) = nullptr;
};
later_load later;

[[noreturn]] void end_refused(void) {
  const char *why = kvo_loadframeset_failure();
  if (later.refused) later.refused(why);
  else kvo_say("%s: %s", later.filename, why);
  exit(1);
}

// The decoded pixels, waiting for the decode if it is still going on. A
// picture that cannot be decoded is decoded again here, so that its
// messages and words are those of kvo_loadframeset.
void take_pixels(void) {
  if (later.pixels) return;
  uint32_t width = 0, height = 0;
  char *failure = kvo_frameset_failure_text();
  unsigned char *pixels = kvo_platform_decodepng(later.filename, nullptr, 0, &width, &height);
  if (!pixels) {
    snprintf(failure, kvo_frameset_failure_size(), "%s", kvo_loadpng_failure());
    end_refused();
  }
  if (width != later.width || height != later.height) {
    free(pixels);
    snprintf(failure, kvo_frameset_failure_size(), "%ux%u, no longer the %ux%u it was when loaded",
             width, height, later.width, later.height);
    end_refused();
  }
  later.pixels = pixels;
}

void upload(void) {
  take_pixels();
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  while (glGetError() != GL_NO_ERROR) {  // earlier errors are not this upload's
  }
  glBindTexture(GL_TEXTURE_2D, later.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)later.width, (GLsizei)later.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, later.pixels);
  const GLenum error = glGetError();
  glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
  free(later.pixels);
  later.pixels = nullptr;
  if (error != GL_NO_ERROR) {
    snprintf(kvo_frameset_failure_text(), kvo_frameset_failure_size(),
             "%ux%u, refused by GL as a texture (GL error 0x%04x)", later.width, later.height,
             (unsigned)error);
    end_refused();
  }
  later.pending = false;
  free(later.filename);
  later.filename = nullptr;
}

bool power_of_two(uint32_t n) { return n && (n & (n - 1)) == 0; }

bool sprite_shown(void) {
  for (uint32_t i = 0; i < kvo_sprites; i++)
    if (kvo_sprite[i].used && kvo_sprite[i].visible) return true;
  return false;
}

}  // namespace

int32_t kvo_loadframeset_later(const char *pngfilename, const void *framesetdata, int32_t frames,
                               void (*refused)(const char *failure)) {
  kvo_loadframeset_wait();  // one at a time
  char *failure = kvo_frameset_failure_text();
  failure[0] = '\0';
  if (!pngfilename) return kvo_loadframeset(pngfilename, nullptr, 0, framesetdata, frames);
  if (!kvo_frameset_room(frames)) return 0;
  // Whatever the header refuses, the whole load refuses in its own words
  // and order (a damaged picture says so before its size is weighed).
  uint32_t width = 0, height = 0;
  if (kvo_platform_inspectpng(pngfilename, &width, &height) != 0 ||
      !kvo_frameset_fits(width, height, (const kvo_frame_t *)framesetdata, frames))
    return kvo_loadframeset(pngfilename, nullptr, 0, framesetdata, frames);
  char *name = strdup(pngfilename);
  if (!name) {
    snprintf(failure, kvo_frameset_failure_size(), "%ux%u, more than there is memory for", width, height);
    return 0;
  }
  // A stand-in of a pixel or three a side until the pixels come (the whole
  // picture's storage would cost as much as its upload), power-of-two-sided
  // where the picture is: the driver builds the shaders the picture will be
  // drawn with against it.
  static const unsigned char clear[3 * 3 * 4] = {0};
  const uint32_t tex = kvo_frameset_texture(power_of_two(width) ? 1 : 3, power_of_two(height) ? 1 : 3, clear);
  if (tex == 0) {  // a GL without sides of 3: the whole load says what it makes of the picture
    free(name);
    return kvo_loadframeset(pngfilename, nullptr, 0, framesetdata, frames);
  }
  kvo_loadpng_ahead(pngfilename);  // unless its decode is already under way
  const int32_t f = kvo_frameset_add(tex, width, framesetdata, frames);
  later.pending = true;
  later.filename = name;
  later.width = width;
  later.height = height;
  later.texture = tex;
  later.refused = refused;
  return f;
}

int kvo_loadframeset_decoded(int wait) {
  if (!later.pending || later.pixels) return 1;
  if (!wait && !kvo_platform_png_ahead_ended(later.filename)) return 0;
  take_pixels();
  return 1;
}

void kvo_loadframeset_wait(void) {
  if (later.pending) upload();
}

void kvo_loadframeset_before_frame(void) {
  if (later.pending && sprite_shown()) upload();
}

void kvo_loadframeset_after_frame(void) {
  if (later.pending && kvo_loadframeset_decoded(0)) upload();
}
