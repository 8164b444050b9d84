// The floor under a program's first frame: a bare EGL + OpenGL ES 1.1
// program on Mesa's surfaceless platform that makes a 1280 x 720 pbuffer
// and its context, clears once and swaps once. Nothing of kvolib.
// With --sprite it also draws one blended, textured 32 x 32 quad before the
// swap, in the state a sprite program draws in: the least any program that
// shows a sprite pays, the GL's shaders for that state included (llvmpipe
// builds them, or loads them from Mesa's shader cache, at the first draw).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <stdio.h>
#include <string.h>

static void draw_one_sprite(void) {
  static const unsigned char white[4] = {255, 255, 255, 255};
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(0, 1280, 720, 0, -1, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  static const float corners[18] = {0, 0, 0, 32, 0, 0, 32, 32, 0, 0, 0, 0, 32, 32, 0, 0, 32, 0};
  static const float texels[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, corners);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, texels);
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

static int fail(const char *what) {
  fprintf(stderr, "egl_floor: %s failed (EGL error 0x%x)\n", what, eglGetError());
  return 1;
}

int main(int argc, char **argv) {
  const int sprite = argc == 2 && strcmp(argv[1], "--sprite") == 0;
  if (argc > 2 || (argc == 2 && !sprite)) {
    fprintf(stderr, "usage: egl_floor [--sprite]\n");
    return 2;
  }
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
  if (sprite) draw_one_sprite();
  if (!eglSwapBuffers(dpy, surface)) return fail("eglSwapBuffers");
  glFinish();
  return 0;
}
