// Framesets and frame lookup.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <GLES/gl.h>

#include "kvolib.h"

// A load that would carry either pool past its capacity is refused whole,
// before anything is decoded: one "[kvo_loadframeset] ..." line, result 0
// (the failure value of a load), pools, counts and GL state untouched. The same
// holds for a negative row count.
int32_t kvo_loadframeset(const char *pngfilename, const unsigned char *pngdata,
                         int32_t pngsize, const void *framesetdata, int32_t frames) {
  if (frames < 0) {
    kvo_platform_fatal("kvo_loadframeset", "negative frame count: load refused");
    return 0;
  }
  if (kvo_framesets >= KVO_MAX_FRAMESETS) {
    kvo_platform_fatal("kvo_loadframeset", "frameset pool full (20): load refused");
    return 0;
  }
  if ((uint64_t)kvo_frames + (uint64_t)frames > KVO_MAX_FRAMES) {
    char text[96];
    snprintf(text, sizeof text, "%d frames do not fit in the frame pool (%u of %d used): load refused",
             (int)frames, (unsigned)kvo_frames, KVO_MAX_FRAMES);
    kvo_platform_fatal("kvo_loadframeset", text);
    return 0;
  }

  // The decoder's pixels go to GL as they are: no second copy of the picture.
  uint32_t width = 0, height = 0;
  unsigned char *pixels = kvo_platform_decodepng(pngfilename, pngdata, pngsize, &width, &height);
  if (pixels == nullptr) return 0;

  int f = kvo_frameset_create();
  if (f < 0) {  // cannot happen after the check above (frameset slots are never freed)
    free(pixels);
    return 0;
  }
  kvo_frameset_t *fs = &kvo_frameset[f];
  GLuint tex = 0;
  glGenTextures(1, &tex);
  fs->textureid = tex;
  glBindTexture(GL_TEXTURE_2D, tex);
  fs->size = width;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)width, (GLsizei)height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, pixels);
  free(pixels);

  if (frames > 0) {
    memcpy(&kvo_frame[kvo_frames], framesetdata, (size_t)frames * sizeof(kvo_frame_t));
    for (int32_t i = 0; i < frames; i++) kvo_frame[kvo_frames + i].frameset = (uint32_t)f;
    kvo_frames += (uint32_t)frames;
  }
  return f;
}

int32_t kvo_findframe(const char *name) {
  for (uint32_t i = 0; i < kvo_frames; i++)
    if (strncmp(name, kvo_frame[i].source_name, KVO_NAME_LEN) == 0) return (int32_t)i;
  return -1;
}
