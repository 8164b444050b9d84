// The fast path of png_rgba8.h. Anything LodePNG might read otherwise (a
// chunk other than IHDR, IDAT and IEND, a wrong CRC, a zlib stream that is
// not exactly the picture's data, a filter type past 4) is left to it, so
// that the path changes which decoder runs, never what is accepted.
#include "png_rgba8.h"

#include <stdlib.h>
#include <string.h>

#ifdef KVO_HAVE_LIBDEFLATE
#include <libdeflate.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

uint32_t be32(const unsigned char *p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The IDAT chunks' data, one after the other, when the file is signature,
// IHDR (8-bit RGBA, not interlaced), IDAT..., IEND with every CRC right: in
// the file where there is one IDAT, else joined in *joined (free()).
bool picture_data(const unsigned char *png, size_t size, uint32_t width, uint32_t height,
                  const unsigned char **data, unsigned char **joined, size_t *data_size) {
  static const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (size < 8 + 25 || memcmp(png, kSignature, 8) != 0) return false;
  const unsigned char *ihdr = png + 8;
  if (be32(ihdr) != 13 || memcmp(ihdr + 4, "IHDR", 4) != 0 || be32(ihdr + 8) != width ||
      be32(ihdr + 12) != height || ihdr[16] != 8 || ihdr[17] != 6 || ihdr[18] != 0 ||
      ihdr[19] != 0 || ihdr[20] != 0)
    return false;
  size_t total = 0, at = 8, idats = 0;
  const unsigned char *first_idat = nullptr;
  bool ended = false, in_idat = false, idat_done = false;
  // Two passes: sizes and CRCs first, then the copy.
  for (int pass = 0; pass < 2; pass++) {
    at = 8;
    ended = in_idat = idat_done = false;
    size_t out = 0;
    while (!ended) {
      if (size - at < 12) return false;
      const uint32_t length = be32(png + at);
      if (length > size - at - 12) return false;
      const unsigned char *type = png + at + 4;
      const bool idat = memcmp(type, "IDAT", 4) == 0;
      if (pass == 0) {
        const uint32_t crc = (uint32_t)libdeflate_crc32(0, type, (size_t)length + 4);
        if (crc != be32(png + at + 8 + length)) return false;
        if (at == 8) {
          // the header, checked above
        } else if (idat) {
          if (idat_done) return false;
          in_idat = true;
          total += length;
          if (idats++ == 0) first_idat = png + at + 8;
        } else if (memcmp(type, "IEND", 4) == 0) {
          if (!in_idat || length != 0) return false;
          ended = true;
        } else {
          return false;
        }
        if (!idat && in_idat) idat_done = true;
      } else {
        if (idat) {
          memcpy(*joined + out, png + at + 8, length);
          out += length;
        }
        if (memcmp(type, "IEND", 4) == 0) ended = true;
      }
      at += (size_t)length + 12;
    }
    if (pass == 0) {
      if (total == 0) return false;
      *data_size = total;
      if (idats == 1) {
        *data = first_idat;
        return true;
      }
      if (!(*joined = (unsigned char *)malloc(total))) return false;
      *data = *joined;
    }
  }
  return true;
}

inline unsigned char paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  if (pa <= pb && pa <= pc) return (unsigned char)a;
  if (pb <= pc) return (unsigned char)b;
  return (unsigned char)c;
}

#ifdef __SSE2__
// A pixel's four bytes at a time (the way libpng's SSE2 filters go): the
// left pixel is the one just made, so a row runs pixel after pixel.
inline __m128i load4(const unsigned char *p) {
  int32_t v;
  memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
inline void store4(unsigned char *p, __m128i v) {
  const int32_t x = _mm_cvtsi128_si32(v);
  memcpy(p, &x, 4);
}
inline __m128i abs16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }
inline __m128i pick(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

void sub_row(const unsigned char *in, unsigned char *row, size_t stride) {
  __m128i a = _mm_setzero_si128();
  for (size_t i = 0; i < stride; i += 4) {
    a = _mm_add_epi8(load4(in + i), a);
    store4(row + i, a);
  }
}

void average_row(const unsigned char *in, const unsigned char *up, unsigned char *row, size_t stride) {
  const __m128i ones = _mm_set1_epi8(1);
  __m128i a = _mm_setzero_si128();
  for (size_t i = 0; i < stride; i += 4) {
    const __m128i b = load4(up + i);
    // _mm_avg_epu8 rounds up; the filter's mean rounds down.
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), ones));
    a = _mm_add_epi8(load4(in + i), mean);
    store4(row + i, a);
  }
}

void paeth_row(const unsigned char *in, const unsigned char *up, unsigned char *row, size_t stride) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;
  for (size_t i = 0; i < stride; i += 4) {
    const __m128i b = _mm_unpacklo_epi8(load4(up + i), zero);
    const __m128i d = _mm_unpacklo_epi8(load4(in + i), zero);
    __m128i pa = _mm_sub_epi16(b, c);   // p - a
    __m128i pb = _mm_sub_epi16(a, c);   // p - b
    __m128i pc = _mm_add_epi16(pa, pb); // p - c
    pa = abs16(pa);
    pb = abs16(pb);
    pc = abs16(pc);
    const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    const __m128i nearest =
        pick(_mm_cmpeq_epi16(least, pa), a, pick(_mm_cmpeq_epi16(least, pb), b, c));
    const __m128i made = _mm_add_epi8(d, nearest);  // high bytes stay 0
    store4(row + i, _mm_packus_epi16(made, made));
    a = made;
    c = b;
  }
}
#else
void sub_row(const unsigned char *in, unsigned char *row, size_t stride) {
  for (size_t i = 0; i < 4; i++) row[i] = in[i];
  for (size_t i = 4; i < stride; i++) row[i] = (unsigned char)(in[i] + row[i - 4]);
}

void average_row(const unsigned char *in, const unsigned char *up, unsigned char *row, size_t stride) {
  for (size_t i = 0; i < 4; i++) row[i] = (unsigned char)(in[i] + (up[i] >> 1));
  for (size_t i = 4; i < stride; i++) row[i] = (unsigned char)(in[i] + ((row[i - 4] + up[i]) >> 1));
}

void paeth_row(const unsigned char *in, const unsigned char *up, unsigned char *row, size_t stride) {
  for (size_t i = 0; i < 4; i++) row[i] = (unsigned char)(in[i] + up[i]);
  for (size_t i = 4; i < stride; i++) row[i] = (unsigned char)(in[i] + paeth(row[i - 4], up[i], up[i - 4]));
}
#endif

// Rows of a filter byte and width * 4 bytes each, unfiltered into pixels,
// which may be rows itself: each byte is written at or before where it was
// read, after it was read, and the row above is final by then. The row above
// the first is zeros: Up is then None, Average a half of Sub's left pixel,
// Paeth is Sub.
bool unfilter(const unsigned char *rows, uint32_t width, uint32_t height, unsigned char *pixels) {
  const size_t stride = (size_t)width * 4;
  unsigned char *zeros = nullptr;
  bool ok = true;
  for (uint32_t y = 0; y < height && ok; y++) {
    const unsigned char *in = rows + (size_t)y * (stride + 1) + 1;
    unsigned char *row = pixels + (size_t)y * stride;
    const unsigned char filter = in[-1];
    const unsigned char *up = row - stride;
    if (y == 0 && (filter == 3 || filter == 4)) {
      if (!zeros && !(zeros = (unsigned char *)calloc(stride, 1))) ok = false;
      up = zeros;
    }
    if (!ok) break;
    switch (filter) {
      case 0:
        memmove(row, in, stride);
        break;
      case 1:
        sub_row(in, row, stride);
        break;
      case 2:
        if (y == 0) {
          memmove(row, in, stride);
        } else {
          for (size_t i = 0; i < stride; i++) row[i] = (unsigned char)(in[i] + up[i]);
        }
        break;
      case 3:
        average_row(in, up, row, stride);
        break;
      case 4:
        paeth_row(in, up, row, stride);
        break;
      default:
        ok = false;
    }
  }
  free(zeros);
  return ok;
}

}  // namespace

unsigned char *kvo_png_rgba8_decode(const unsigned char *png, size_t size, uint32_t width,
                                    uint32_t height) {
  if (width == 0 || height == 0) return nullptr;
  unsigned char *joined = nullptr;
  const unsigned char *data = nullptr;
  size_t data_size = 0;
  if (!picture_data(png, size, width, height, &data, &joined, &data_size)) return nullptr;
  // Inflated and unfiltered in one block, which then holds the pixels.
  const size_t raw_size = ((size_t)width * 4 + 1) * height;
  // Its pages are left to fault in as the inflate writes them: making them
  // all at once (MADV_POPULATE_WRITE) held the GL context's start, which
  // this runs beside, up by some 4.5 ms (first frame 47.8 against 43.2 ms).
  unsigned char *raw = (unsigned char *)malloc(raw_size);
  libdeflate_decompressor *inflater = libdeflate_alloc_decompressor();
  size_t in_used = 0, out_made = 0;
  const bool ok = raw && inflater &&
                  libdeflate_zlib_decompress_ex(inflater, data, data_size, raw, raw_size, &in_used,
                                                &out_made) == LIBDEFLATE_SUCCESS &&
                  in_used == data_size && out_made == raw_size && unfilter(raw, width, height, raw);
  if (inflater) libdeflate_free_decompressor(inflater);
  free(joined);
  if (!ok) {
    free(raw);
    return nullptr;
  }
  unsigned char *pixels = (unsigned char *)realloc(raw, (size_t)width * height * 4);
  return pixels ? pixels : raw;
}

#else

unsigned char *kvo_png_rgba8_decode(const unsigned char *, size_t, uint32_t, uint32_t) { return nullptr; }

#endif
