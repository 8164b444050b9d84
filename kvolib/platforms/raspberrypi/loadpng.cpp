// PNG decoding glue of the platform layer: LodePNG to kvo_image_t, with the
// picture's size checked from its header before its pixels are allocated.
#include <EGL/egl.h>
#include <errno.h>
#include <GLES/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <lodepng.h>

#include "kvolib_platform.h"

static char failure[160];

const char *kvo_loadpng_failure(void) { return failure; }

uint32_t kvo_platform_max_texture_side(void) {
  if (eglGetCurrentContext() == EGL_NO_CONTEXT) return KVO_MAX_SIDE;
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  if (side <= 0 || side > KVO_MAX_SIDE) return KVO_MAX_SIDE;
  return (uint32_t)side;
}

static kvo_image_t *fail_lodepng(unsigned code, const char *what) {
  kvo_platform_fatal("lodepng", lodepng_error_text(code));
  snprintf(failure, sizeof failure, "%s (%s)", what, lodepng_error_text(code));
  return nullptr;
}

// The file's bytes, bounded by what a PNG within the texture limit can
// need: its raw pixels with a filter byte a row, stored, twice over.
static long read_png_file(const char *filename, uint32_t side, unsigned char **bytes) {
  const uint64_t bound = 2 * (uint64_t)side * (4 * (uint64_t)side + 1) + (1u << 20);
  uint64_t size = 0;
  const long got = kvo_platform_read_input_alloc(filename, (size_t)bound, bytes, &size);
  if (got >= 0 && size > bound) {
    free(*bytes);
    *bytes = nullptr;
    return -EFBIG;
  }
  return got;
}

unsigned char *kvo_platform_decodepng(const char *filename, const unsigned char *data,
                                      int32_t datasize, uint32_t *out_width, uint32_t *out_height) {
  failure[0] = '\0';
  if (datasize < 0) {  // the caller's count is wrong; reading by it would overrun
    snprintf(failure, sizeof failure, "a negative byte count (%d)", (int)datasize);
    return nullptr;
  }
  const uint32_t side = kvo_platform_max_texture_side();
  unsigned char *file = nullptr;
  size_t size = (size_t)(uint32_t)datasize;
  if (datasize == 0) {
    const long got = read_png_file(filename, side, &file);
    if (got < 0) {
      kvo_platform_fatal("lodepng", lodepng_error_text(78));  // "failed to open file for reading"
      snprintf(failure, sizeof failure, "%s", kvo_platform_input_error(got));
      return nullptr;
    }
    data = file;
    size = (size_t)got;
  }

  LodePNGState state;
  lodepng_state_init(&state);
  state.info_raw.colortype = LCT_RGBA;
  state.info_raw.bitdepth = 8;
  unsigned width = 0, height = 0;
  unsigned char *pixels = nullptr;
  unsigned code = lodepng_inspect(&width, &height, &state, data, size);
  if (code != 0) {
    fail_lodepng(code, "not a PNG");
  } else if (width > side || height > side) {
    snprintf(failure, sizeof failure, "%ux%u, larger than the GL texture limit %u", width, height,
             side);
  } else if ((code = lodepng_decode(&pixels, &width, &height, &state, data, size)) != 0) {
    fail_lodepng(code, code == 83 ? "more than there is memory for" : "a damaged PNG");
  } else {
    *out_width = width;
    *out_height = height;
    lodepng_state_cleanup(&state);
    free(file);
    return pixels;
  }
  free(pixels);
  lodepng_state_cleanup(&state);
  free(file);
  return nullptr;
}

// The header-and-pixels block of kvo_image_t costs one copy of the picture;
// the frameset loader takes the decoder's pixels directly instead.
kvo_image_t *kvo_loadpng(const char *filename, const unsigned char *data, int32_t datasize) {
  uint32_t width = 0, height = 0;
  unsigned char *pixels = kvo_platform_decodepng(filename, data, datasize, &width, &height);
  if (pixels == nullptr) return nullptr;
  const size_t bytes = (size_t)width * height * 4;
  kvo_image_t *image = (kvo_image_t *)malloc(sizeof(kvo_image_t) + bytes);
  if (image == nullptr) {
    snprintf(failure, sizeof failure, "%ux%u, more than there is memory for", width, height);
  } else {
    memcpy(image->data, pixels, bytes);
    image->width = width;
    image->height = height;
  }
  free(pixels);
  return image;
}
