// PNG decoding glue of the platform layer: LodePNG to kvo_image_t.
#include <stdlib.h>
#include <string.h>

#include <lodepng.h>

#include "kvolib.h"

unsigned char *kvo_platform_decodepng(const char *filename, const unsigned char *data,
                                      int32_t datasize, uint32_t *width, uint32_t *height) {
  unsigned char *pixels = nullptr;
  unsigned w = 0, h = 0;
  unsigned code;
  if (datasize == 0)
    code = lodepng_decode32_file(&pixels, &w, &h, filename);
  else
    code = lodepng_decode32(&pixels, &w, &h, data, (size_t)(uint32_t)datasize);
  if (code != 0) {
    kvo_platform_fatal("lodepng", lodepng_error_text(code));
    free(pixels);
    return nullptr;
  }
  *width = w;
  *height = h;
  return pixels;
}

// The header-and-pixels block of kvo_image_t costs one copy of the picture;
// the frameset loader takes the decoder's pixels directly instead.
kvo_image_t *kvo_loadpng(const char *filename, const unsigned char *data, int32_t datasize) {
  uint32_t width = 0, height = 0;
  unsigned char *pixels = kvo_platform_decodepng(filename, data, datasize, &width, &height);
  if (pixels == nullptr) return nullptr;
  size_t bytes = (size_t)width * height * 4;
  kvo_image_t *image = (kvo_image_t *)malloc(sizeof(kvo_image_t) + bytes);
  if (image == nullptr) {
    free(pixels);
    return nullptr;
  }
  memcpy(image->data, pixels, bytes);
  free(pixels);
  image->width = width;
  image->height = height;
  return image;
}
