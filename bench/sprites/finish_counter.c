// Preloaded into a benchmark program by its smoke test: counts the
// program's glFinish and eglSwapBuffers calls and says both at exit on
// standard error, "finishes=N swaps=M", so that the test can hold each
// frame to one wait for the GL.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>

static int finishes, swaps;

void glFinish(void) {
  finishes++;
  void (*real)(void) = (void (*)(void))dlsym(RTLD_NEXT, "glFinish");
  if (real) real();
}

unsigned int eglSwapBuffers(void *dpy, void *surface) {
  swaps++;
  unsigned int (*real)(void *, void *) = (unsigned int (*)(void *, void *))dlsym(RTLD_NEXT, "eglSwapBuffers");
  return real ? real(dpy, surface) : 0;
}

__attribute__((destructor)) static void say_counts(void) {
  fprintf(stderr, "finishes=%d swaps=%d\n", finishes, swaps);
}
