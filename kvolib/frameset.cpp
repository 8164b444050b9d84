// Framesets and frame lookup.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <GLES/gl.h>

#include "frameset_parts.h"
#include "kvolib.h"

static char failure[256];

const char *kvo_loadframeset_failure(void) { return failure; }
char *kvo_frameset_failure_text(void) { return failure; }
size_t kvo_frameset_failure_size(void) { return sizeof failure; }

// A refusal of the pools: one "[kvo_loadframeset] ..." line, and the reason.
static bool refuse(const char *text) {
  kvo_platform_fatal("kvo_loadframeset", text);
  snprintf(failure, sizeof failure, "not loaded (%s)", text);
  return false;
}

// A load that would carry either pool past its capacity is refused whole,
// before anything is decoded. The same holds for a negative row count.
bool kvo_frameset_room(int32_t frames) {
  if (frames < 0) return refuse("negative frame count: load refused");
  if (kvo_framesets >= KVO_MAX_FRAMESETS) return refuse("frameset pool full (20): load refused");
  if ((uint64_t)kvo_frames + (uint64_t)frames > KVO_MAX_FRAMES) {
    char text[96];
    snprintf(text, sizeof text, "%d frames do not fit in the frame pool (%u of %d used): load refused",
             (int)frames, (unsigned)kvo_frames, KVO_MAX_FRAMES);
    return refuse(text);
  }
  return true;
}

// The renderer takes a frame's texels at (x / size, y / size) with size the
// picture's width, so a picture serves its rows only when it is square and
// holds every row's rectangle. The first row that does not fit is named.
bool kvo_frameset_fits(uint32_t width, uint32_t height, const kvo_frame_t *rows, int32_t frames) {
  const uint64_t w = width, h = height;
  if (frames > 0 && w != h) {
    snprintf(failure, sizeof failure,
             "%ux%u, not square (frames are drawn with both texel axes divided by the width)",
             width, height);
    return false;
  }
  for (int32_t i = 0; i < frames; i++) {
    const kvo_frame_t &r = rows[i];
    if ((uint64_t)r.x1 + r.width <= w && (uint64_t)r.y1 + r.height <= h) continue;
    snprintf(failure, sizeof failure,
             "%ux%u, smaller than the frame table needs: frame %d \"%.*s\" (%ux%u at %u,%u) "
             "falls outside it",
             width, height, (int)i, KVO_NAME_LEN, r.source_name, r.width, r.height,
             r.x1, r.y1);
    return false;
  }
  return true;
}

uint32_t kvo_frameset_texture(uint32_t width, uint32_t height, const unsigned char *pixels) {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  while (glGetError() != GL_NO_ERROR) {  // earlier errors are not this upload's
  }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // A frame on the picture's edge is filtered against its own edge texels,
  // not against the opposite side of the picture (the default, repeat).
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)width, (GLsizei)height, 0,
               GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    snprintf(failure, sizeof failure, "%ux%u, refused by GL as a texture (GL error 0x%04x)",
             width, height, (unsigned)error);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    glDeleteTextures(1, &tex);
    return 0;
  }
  return tex;
}

int32_t kvo_frameset_add(uint32_t texture, uint32_t width, const void *framesetdata, int32_t frames) {
  const int f = kvo_frameset_create();
  if (f < 0) {  // cannot happen after the room check (frameset slots are never freed)
    glDeleteTextures(1, &texture);
    return 0;
  }
  kvo_frameset_t *fs = &kvo_frameset[f];
  fs->textureid = texture;
  fs->size = width;
  if (frames > 0) {
    memcpy(&kvo_frame[kvo_frames], framesetdata, (size_t)frames * sizeof(kvo_frame_t));
    for (int32_t i = 0; i < frames; i++) kvo_frame[kvo_frames + i].frameset = (uint32_t)f;
    kvo_frames += (uint32_t)frames;
  }
  return f;
}

// A refused load: one "[kvo_loadframeset] ..." line, result 0 (the failure
// value of a load), pools, counts and GL state untouched. A picture that
// cannot be decoded, does not hold the rows or cannot be uploaded changes
// nothing either.
int32_t kvo_loadframeset(const char *pngfilename, const unsigned char *pngdata,
                         int32_t pngsize, const void *framesetdata, int32_t frames) {
  failure[0] = '\0';
  if (!kvo_frameset_room(frames)) return 0;
  // The decoder's pixels go to GL as they are: no second copy of the picture.
  uint32_t width = 0, height = 0;
  unsigned char *pixels = kvo_platform_decodepng(pngfilename, pngdata, pngsize, &width, &height);
  if (pixels == nullptr) {
    snprintf(failure, sizeof failure, "%s", kvo_loadpng_failure());
    return 0;
  }
  const bool fit = kvo_frameset_fits(width, height, (const kvo_frame_t *)framesetdata, frames);
  const uint32_t tex = fit ? kvo_frameset_texture(width, height, pixels) : 0;
  free(pixels);
  if (tex == 0) return 0;
  return kvo_frameset_add(tex, width, framesetdata, frames);
}

int32_t kvo_findframe(const char *name) {
  for (uint32_t i = 0; i < kvo_frames; i++)
    if (strncmp(name, kvo_frame[i].source_name, KVO_NAME_LEN) == 0) return (int32_t)i;
  return -1;
}
