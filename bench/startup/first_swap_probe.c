// Preloaded into a program under the start-up benchmark: notes the
// CLOCK_MONOTONIC time of the program's first buffer swap (the swap done
// and the frame drawn, glFinish) and of the first sound it hands to
// PulseAudio, writes them to the descriptor STARTUP_PROBE_FD as
//   "swap_ns=N sound_ns=M\n"   (M 0: no sound yet)
// and ends the process there. With STARTUP_PROBE_SOUND=1 it waits for the
// first swap after the sound started, so that a program that draws before
// its music is timed to the frame with the song playing.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef unsigned int EGLBoolean;
typedef void *EGLDisplay;
typedef void *EGLSurface;
typedef struct pa_stream pa_stream;
typedef void (*pa_free_cb_t)(void *);

static unsigned long long sound_ns;

static unsigned long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (unsigned long long)ts.tv_sec * 1000000000ull + (unsigned long long)ts.tv_nsec;
}

static void *real(const char *name) {
  void *f = dlsym(RTLD_NEXT, name);
  if (!f) {
    fprintf(stderr, "first_swap_probe: no %s to pass on to\n", name);
    _exit(120);
  }
  return f;
}

int pa_stream_write(pa_stream *s, const void *data, size_t nbytes, pa_free_cb_t free_cb, long long offset,
                    int seek) {
  if (!__atomic_load_n(&sound_ns, __ATOMIC_ACQUIRE)) __atomic_store_n(&sound_ns, now_ns(), __ATOMIC_RELEASE);
  int (*write)(pa_stream *, const void *, size_t, pa_free_cb_t, long long, int) =
      (int (*)(pa_stream *, const void *, size_t, pa_free_cb_t, long long, int))real("pa_stream_write");
  return write(s, data, nbytes, free_cb, offset, seek);
}

EGLBoolean eglSwapBuffers(EGLDisplay dpy, EGLSurface surface) {
  EGLBoolean (*swap)(EGLDisplay, EGLSurface) = (EGLBoolean(*)(EGLDisplay, EGLSurface))real("eglSwapBuffers");
  const EGLBoolean ok = swap(dpy, surface);
  void (*finish)(void) = (void (*)(void))dlsym(RTLD_DEFAULT, "glFinish");
  if (finish) finish();
  const unsigned long long swap_ns = now_ns();
  const char *want_sound = getenv("STARTUP_PROBE_SOUND");
  const unsigned long long heard = __atomic_load_n(&sound_ns, __ATOMIC_ACQUIRE);
  if (want_sound && !strcmp(want_sound, "1") && !heard) return ok;
  const char *fd_text = getenv("STARTUP_PROBE_FD");
  const int fd = fd_text ? atoi(fd_text) : -1;
  char line[96];
  const int n = snprintf(line, sizeof line, "swap_ns=%llu sound_ns=%llu\n", swap_ns, heard);
  const int status = fd >= 0 && write(fd, line, (size_t)n) == n ? 0 : 121;
  _exit(status);
}
