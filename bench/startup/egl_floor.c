// The floor under a program's first frame: a bare EGL + OpenGL ES 1.1
// program on Mesa's surfaceless platform that makes a 1280 x 720 pbuffer
// and its context, clears once and swaps once. Nothing of kvolib.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <stdio.h>

static int fail(const char *what) {
  fprintf(stderr, "egl_floor: %s failed (EGL error 0x%x)\n", what, eglGetError());
  return 1;
}

int main(void) {
  PFNEGLGETPLATFORMDISPLAYEXTPROC get_display =
      (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
  if (!get_display) return fail("eglGetProcAddress(eglGetPlatformDisplayEXT)");
  EGLDisplay dpy = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, NULL, NULL)) return fail("eglInitialize");
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                      EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  if (!eglChooseConfig(dpy, config_attributes, &config, 1, &count) || count < 1) return fail("eglChooseConfig");
  const EGLint surface_attributes[] = {EGL_WIDTH, 1280, EGL_HEIGHT, 720, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(dpy, config, surface_attributes);
  if (surface == EGL_NO_SURFACE) return fail("eglCreatePbufferSurface");
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("eglBindAPI");
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  EGLContext context = eglCreateContext(dpy, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT) return fail("eglCreateContext");
  if (!eglMakeCurrent(dpy, surface, surface, context)) return fail("eglMakeCurrent");
  glViewport(0, 0, 1280, 720);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!eglSwapBuffers(dpy, surface)) return fail("eglSwapBuffers");
  glFinish();
  return 0;
}
