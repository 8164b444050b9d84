// What kvolib's own tests and benchmark call that is not public API: single
// steps of the core and the platform, reachable only through the
// kvolib_internal CMake target and never installed.
#ifndef KVOLIB_KVOLIB_INTERNAL_H
#define KVOLIB_KVOLIB_INTERNAL_H

#include <stdint.h>

// The renderer's buffer build alone (render.cpp): the per-frame reset and
// walk of the sprite pool, without GL calls; the floats in the vertex buffer.
uint32_t kvo_render_build(void);

// The headless layer's reading of KVO_DISPLAYSIZE (window_headless.cpp):
// "WxH" with both sides in 1..16384; false otherwise, *w and *h untouched.
bool kvo_parse_display_size(const char *text, uint32_t *w, uint32_t *h);

// A gate the thread of kvo_loadpng_ahead passes before it reads its file
// (loadpng.cpp), for tests that hold a decode while frames go out; null:
// none. Set it before the decode starts.
void kvo_platform_set_decode_gate(void (*gate)(void));

#endif
