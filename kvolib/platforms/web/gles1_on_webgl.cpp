// The eight OpenGL ES 1.1 calls the library core makes that WebGL lacks,
// on one small shader program: the projection matrix (glMatrixMode,
// glLoadIdentity, glOrthof), the client arrays of positions and texture
// coordinates (glEnableClientState, glDisableClientState, glVertexPointer,
// glTexCoordPointer) and glEnable/glDisable of GL_TEXTURE_2D. Everything
// else the core calls is in WebGL as it is. The fixed-function state the
// core relies on is what this program does: the texture (modulated by the
// default white colour, so the texel itself) at the projected position.
//
// The core's client arrays stay client-side: emscripten's FULL_ES2 mode
// copies them into a buffer at each draw.
#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include "gles1_on_webgl.h"

// GLES 1 names this file stands in for (GLES/gl.h, which the core includes).
#define GL_PROJECTION 0x1701
#define GL_VERTEX_ARRAY 0x8074
#define GL_TEXTURE_COORD_ARRAY 0x8078

// The real WebGL entry points under their second name.
extern "C" {
void emscripten_glEnable(GLenum cap);
void emscripten_glDisable(GLenum cap);
}

namespace {

enum { kPosition = 0, kTexcoord = 1 };

const char kVertexShader[] =
    "attribute vec3 position;\n"
    "attribute vec2 texcoord;\n"
    "uniform mat4 projection;\n"
    "varying vec2 uv;\n"
    "void main() { uv = texcoord; gl_Position = projection * vec4(position, 1.0); }\n";

const char kFragmentShader[] =
    "precision mediump float;\n"
    "uniform sampler2D atlas;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(atlas, uv); }\n";

GLuint program;
GLint projection_uniform = -1;
GLenum matrix_mode = GL_PROJECTION;
GLfloat projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

GLuint compile(GLenum type, const char *source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

void use_projection(void) {
  if (program && matrix_mode == GL_PROJECTION)
    glUniformMatrix4fv(projection_uniform, 1, GL_FALSE, projection);
}

}  // namespace

int kvo_gles1_setup(void) {
  program = glCreateProgram();
  glAttachShader(program, compile(GL_VERTEX_SHADER, kVertexShader));
  glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
  glBindAttribLocation(program, kPosition, "position");
  glBindAttribLocation(program, kTexcoord, "texcoord");
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) return -1;
  glUseProgram(program);
  projection_uniform = glGetUniformLocation(program, "projection");
  glUniform1i(glGetUniformLocation(program, "atlas"), 0);
  use_projection();
  return glGetError() == GL_NO_ERROR ? 0 : -1;
}

extern "C" {

// Only the projection is kept: the core never touches the model-view
// matrix, which stays the identity.
void glMatrixMode(GLenum mode) { matrix_mode = mode; }

void glLoadIdentity(void) {
  if (matrix_mode != GL_PROJECTION) return;
  for (int i = 0; i < 16; i++) projection[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  use_projection();
}

// The GLES 1.1 orthographic matrix, column by column; it replaces the
// identity it always follows in the core (glLoadIdentity, then glOrthof).
void glOrthof(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f) {
  if (matrix_mode != GL_PROJECTION) return;
  const GLfloat m[16] = {2.0f / (r - l), 0, 0, 0,
                         0, 2.0f / (t - b), 0, 0,
                         0, 0, -2.0f / (f - n), 0,
                         -(r + l) / (r - l), -(t + b) / (t - b), -(f + n) / (f - n), 1};
  for (int i = 0; i < 16; i++) projection[i] = m[i];
  use_projection();
}

static GLuint attribute_of(GLenum array) {
  return array == GL_VERTEX_ARRAY ? kPosition : array == GL_TEXTURE_COORD_ARRAY ? kTexcoord : ~0u;
}

void glEnableClientState(GLenum array) {
  const GLuint a = attribute_of(array);
  if (a != ~0u) glEnableVertexAttribArray(a);
}

// GL_COLOR_ARRAY, the only other array the core names, has no attribute.
void glDisableClientState(GLenum array) {
  const GLuint a = attribute_of(array);
  if (a != ~0u) glDisableVertexAttribArray(a);
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void *pointer) {
  glVertexAttribPointer(kPosition, size, type, GL_FALSE, stride, pointer);
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void *pointer) {
  glVertexAttribPointer(kTexcoord, size, type, GL_FALSE, stride, pointer);
}

// The program always samples its texture: GL_TEXTURE_2D is not a WebGL
// capability, and passing it on would leave GL_INVALID_ENUM behind.
void glEnable(GLenum cap) {
  if (cap != GL_TEXTURE_2D) emscripten_glEnable(cap);
}

void glDisable(GLenum cap) {
  if (cap != GL_TEXTURE_2D) emscripten_glDisable(cap);
}

}  // extern "C"
