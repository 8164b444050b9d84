// PNG decoding glue of the platform layer: LodePNG to kvo_image_t.
#include <stdlib.h>
#include <string.h>

#include <lodepng.h>

#include "kvolib_platform.h"

kvo_image_t *kvo_loadpng(const char *filename, const unsigned char *data, int32_t datasize) {
  unsigned char *pixels = nullptr;
  unsigned width = 0, height = 0;
  unsigned code;
  if (datasize == 0)
    code = lodepng_decode32_file(&pixels, &width, &height, filename);
  else
    code = lodepng_decode32(&pixels, &width, &height, data, (size_t)(uint32_t)datasize);
  if (code != 0) {
    kvo_platform_fatal("lodepng", lodepng_error_text(code));
    free(pixels);
    return nullptr;
  }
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
