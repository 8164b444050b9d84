// The common atlas, an 8-bit RGBA PNG that is not interlaced and holds
// nothing but its header, picture data and end, decoded with libdeflate:
// about twice as fast as LodePNG, for the same pixels.
#ifndef KVOLIB_PNG_RGBA8_H
#define KVOLIB_PNG_RGBA8_H

#include <stddef.h>
#include <stdint.h>

// The width x height RGBA pixels (free()) of png, or null when it is not
// such a picture, or anything in it is amiss, or memory is short: LodePNG
// then decodes it (and says what is wrong). width and height are the
// header's, already within the texture limit.
unsigned char *kvo_png_rgba8_decode(const unsigned char *png, size_t size, uint32_t width,
                                    uint32_t height);

#endif
