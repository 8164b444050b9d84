// Preloaded beside first_swap_probe by `startup_bench --stages`: notes the
// CLOCK_MONOTONIC time at which each stage of a start begins or ends, and
// writes each note at once to the descriptor STARTUP_STAGE_FD as
//   "stage_ns=N <name>\n"
// The stages: the libraries loaded (this library's constructor, before
// main), eglInitialize, eglCreateContext and eglMakeCurrent (in and out),
// the first draw (the shader warm's) and the first glFinish (in and out),
// libmikmod's MikMod_Init, Player_LoadMem and Player_Start, and PulseAudio's
// pa_context_connect. Only each call's first time is noted: what comes
// after the start is first_swap_probe's to end.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef unsigned int EGLBoolean;
typedef void *P;

static int fd = -1;

static void note(const char *name) {
  if (fd < 0) return;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  char line[128];
  const int n = snprintf(line, sizeof line, "stage_ns=%llu %s\n",
                         (unsigned long long)ts.tv_sec * 1000000000ull + (unsigned long long)ts.tv_nsec, name);
  if (n > 0 && write(fd, line, (size_t)n) != n) fd = -1;  // a bench gone away: note no more
}

__attribute__((constructor)) static void loaded(void) {
  const char *text = getenv("STARTUP_STAGE_FD");
  fd = text ? atoi(text) : -1;
  note("libraries loaded");
}

static void *real(const char *name) {
  void *f = dlsym(RTLD_NEXT, name);
  if (!f) {
    fprintf(stderr, "stage_probe: no %s to pass on to\n", name);
    _exit(120);
  }
  return f;
}

// The first call of each noted on its way in and out.
#define FIRST(flag, text) (!__atomic_exchange_n(&flag, 1, __ATOMIC_ACQ_REL) ? (note(text " in"), 1) : 0)

EGLBoolean eglInitialize(P display, int *major, int *minor) {
  static int seen;
  const int first = FIRST(seen, "eglInitialize");
  const EGLBoolean ok = ((EGLBoolean(*)(P, int *, int *))real("eglInitialize"))(display, major, minor);
  if (first) note("eglInitialize out");
  return ok;
}

P eglCreateContext(P display, P config, P share, const int *attributes) {
  static int seen;
  const int first = FIRST(seen, "eglCreateContext");
  P context = ((P(*)(P, P, P, const int *))real("eglCreateContext"))(display, config, share, attributes);
  if (first) note("eglCreateContext out");
  return context;
}

EGLBoolean eglMakeCurrent(P display, P draw, P read, P context) {
  static int seen;
  const int first = FIRST(seen, "eglMakeCurrent");
  const EGLBoolean ok = ((EGLBoolean(*)(P, P, P, P))real("eglMakeCurrent"))(display, draw, read, context);
  if (first) note("eglMakeCurrent out");
  return ok;
}

void glDrawArrays(unsigned mode, int first_vertex, int count) {
  static int seen;
  if (!__atomic_exchange_n(&seen, 1, __ATOMIC_ACQ_REL)) note("first draw");
  ((void (*)(unsigned, int, int))real("glDrawArrays"))(mode, first_vertex, count);
}

void glFinish(void) {
  static int seen;
  const int first = FIRST(seen, "glFinish");
  ((void (*)(void))real("glFinish"))();
  if (first) note("glFinish out");
}

int MikMod_Init(const char *parameters) {
  static int seen;
  const int first = FIRST(seen, "MikMod_Init");
  const int result = ((int (*)(const char *))real("MikMod_Init"))(parameters);
  if (first) note("MikMod_Init out");
  return result;
}

P Player_LoadMem(const char *bytes, int size, int channels, int curious) {
  static int seen;
  const int first = FIRST(seen, "Player_LoadMem");
  P module = ((P(*)(const char *, int, int, int))real("Player_LoadMem"))(bytes, size, channels, curious);
  if (first) note("Player_LoadMem out");
  return module;
}

void Player_Start(P module) {
  static int seen;
  if (!__atomic_exchange_n(&seen, 1, __ATOMIC_ACQ_REL)) note("Player_Start");
  ((void (*)(P))real("Player_Start"))(module);
}

int pa_context_connect(P context, const char *server, int flags, const P api) {
  static int seen;
  if (!__atomic_exchange_n(&seen, 1, __ATOMIC_ACQ_REL)) note("pa_context_connect");
  return ((int (*)(P, const char *, int, const P))real("pa_context_connect"))(context, server, flags, api);
}
