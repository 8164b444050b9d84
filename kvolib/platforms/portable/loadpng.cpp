// PNG decoding glue of the platform layer: LodePNG to kvo_image_t, with the
// picture's size checked from its header before its pixels are allocated;
// and a file decoded ahead on a thread while the program starts.
#include <EGL/egl.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <atomic>
#include <GLES/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <lodepng.h>

#include "kvolib_internal.h"
#include "kvolib_platform.h"
#include "png_rgba8.h"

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

// The most bytes a PNG within the texture limit can need: its raw pixels
// with a filter byte a row, stored, twice over.
static uint64_t png_file_bound(uint32_t side) {
  return 2 * (uint64_t)side * (4 * (uint64_t)side + 1) + (1u << 20);
}

// LodePNG's decode of an inspected picture, by the fast path where it can
// take it (png_rgba8.h).
static unsigned decode(unsigned char **pixels, unsigned *width, unsigned *height, LodePNGState *state,
                       const unsigned char *png, size_t size) {
  if ((*pixels = kvo_png_rgba8_decode(png, size, *width, *height))) return 0;
  return lodepng_decode(pixels, width, height, state, png, size);
}

// The file's bytes, bounded by png_file_bound.
static long read_png_file(const char *filename, uint32_t side, unsigned char **bytes) {
  const uint64_t bound = png_file_bound(side);
  uint64_t size = 0;
  const long got = kvo_platform_read_input_alloc(filename, (size_t)bound, bytes, &size);
  if (got >= 0 && size > bound) {
    free(*bytes);
    *bytes = nullptr;
    return -EFBIG;
  }
  return got;
}

// ---- a file decoded ahead (kvo_loadpng_ahead) ----
// The thread writes the results; the caller reads them after joining it.
// Only a success is kept: any failure is met again, with its messages, by
// the decode that asks for the file.
namespace {

struct decode_ahead {
  bool started = false;
  std::atomic<bool> ended{false};  // the thread has written its results
  pthread_t thread{};
  char *filename = nullptr;
  unsigned char *pixels = nullptr;
  unsigned width = 0, height = 0;
  uint64_t file_size = 0;
};
decode_ahead ahead;

// The decode waits for the display's start to have loaded the driver:
// decoding beside that (some 8000 page faults for its buffers against a
// stream of mmaps) slows both. A decode asked for goes at once.
pthread_mutex_t go_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t go_given = PTHREAD_COND_INITIALIZER;
bool go = false;

void wait_for_go(void) {
  pthread_mutex_lock(&go_lock);
  while (!go) pthread_cond_wait(&go_given, &go_lock);
  pthread_mutex_unlock(&go_lock);
}

void *decode_ahead_thread(void *) {
  // No context yet: the largest picture any texture limit allows, checked
  // against the context's own when it is taken.
  unsigned char *file = nullptr;
  uint64_t size = 0;
  const long got =
      kvo_platform_read_input_alloc(ahead.filename, (size_t)png_file_bound(KVO_MAX_SIDE), &file, &size);
  if (got < 0) return nullptr;
  wait_for_go();
  LodePNGState state;
  lodepng_state_init(&state);
  state.info_raw.colortype = LCT_RGBA;
  state.info_raw.bitdepth = 8;
  unsigned width = 0, height = 0;
  unsigned char *pixels = nullptr;
  if (size <= png_file_bound(KVO_MAX_SIDE) &&
      lodepng_inspect(&width, &height, &state, file, (size_t)got) == 0 && width <= KVO_MAX_SIDE &&
      height <= KVO_MAX_SIDE && decode(&pixels, &width, &height, &state, file, (size_t)got) == 0) {
    ahead.pixels = pixels;
    ahead.width = width;
    ahead.height = height;
    ahead.file_size = size;
  } else {
    free(pixels);
  }
  lodepng_state_cleanup(&state);
  free(file);
  return nullptr;
}

void (*decode_gate)(void);

void *decode_ahead_thread_ends(void *) {
  if (decode_gate) decode_gate();
  decode_ahead_thread(nullptr);
  ahead.ended.store(true, std::memory_order_release);
  return nullptr;
}

// The pixels decoded ahead of filename, when they are what a decode now
// would give within side; else null (and nothing is kept).
unsigned char *take_ahead(const char *filename, uint32_t side, uint32_t *width, uint32_t *height) {
  if (!ahead.started || !filename || strcmp(filename, ahead.filename) != 0) return nullptr;
  kvo_platform_decode_ahead_go();
  pthread_join(ahead.thread, nullptr);
  ahead.started = false;
  free(ahead.filename);
  ahead.filename = nullptr;
  unsigned char *pixels = ahead.pixels;
  ahead.pixels = nullptr;
  if (pixels && (ahead.width > side || ahead.height > side || ahead.file_size > png_file_bound(side))) {
    free(pixels);
    return nullptr;
  }
  *width = ahead.width;
  *height = ahead.height;
  return pixels;
}

}  // namespace

void kvo_platform_set_decode_gate(void (*gate)(void)) { decode_gate = gate; }

void kvo_platform_decode_ahead_go(void) {
  pthread_mutex_lock(&go_lock);
  go = true;
  pthread_cond_broadcast(&go_given);
  pthread_mutex_unlock(&go_lock);
}

void kvo_loadpng_ahead(const char *filename) {
#ifndef __EMSCRIPTEN__
  if (ahead.started || !filename || !(ahead.filename = strdup(filename))) return;
  ahead.ended.store(false, std::memory_order_relaxed);
  if (pthread_create(&ahead.thread, nullptr, decode_ahead_thread_ends, nullptr) != 0) {
    free(ahead.filename);
    ahead.filename = nullptr;
    return;
  }
  ahead.started = true;
#else
  (void)filename;  // no threads in the browser build: decoded when asked for
#endif
}

int kvo_platform_png_ahead_ended(const char *filename) {
  if (!ahead.started || !filename || strcmp(filename, ahead.filename) != 0) return 1;
  return ahead.ended.load(std::memory_order_acquire) ? 1 : 0;
}

int kvo_platform_inspectpng(const char *filename, uint32_t *out_width, uint32_t *out_height) {
  // The signature and the header chunk only; anything odd about the file
  // (a FIFO, a folder, unreadable, too large) is the decode's to say.
  unsigned char head[33];
  const int fd = filename ? open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) return -1;
  struct stat st;
  size_t got = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    while (got < sizeof head) {
      const ssize_t n = read(fd, head + got, sizeof head - got);
      if (n <= 0) break;
      got += (size_t)n;
    }
  }
  close(fd);
  if (got < sizeof head) return -1;
  const uint32_t side = kvo_platform_max_texture_side();
  LodePNGState state;
  lodepng_state_init(&state);
  unsigned width = 0, height = 0;
  const unsigned code = lodepng_inspect(&width, &height, &state, head, sizeof head);
  lodepng_state_cleanup(&state);
  if (code != 0 || width > side || height > side) return -1;
  *out_width = width;
  *out_height = height;
  return 0;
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
    unsigned char *pixels = take_ahead(filename, side, out_width, out_height);
    if (pixels) return pixels;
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
  } else if ((code = decode(&pixels, &width, &height, &state, data, size)) != 0) {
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
