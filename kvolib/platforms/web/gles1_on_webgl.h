// The GLES 1.1 calls of the library core on WebGL (gles1_on_webgl.cpp).
#ifndef KVOLIB_PLATFORM_WEB_GLES1_ON_WEBGL_H
#define KVOLIB_PLATFORM_WEB_GLES1_ON_WEBGL_H

// Compiles and binds the program that stands in for the fixed-function
// pipeline; call once the context is current. 0 on success.
int kvo_gles1_setup(void);

#endif
