// The web platform's own pieces, shared between its files.
#ifndef KVOLIB_PLATFORM_WEB_WEB_PLATFORM_H
#define KVOLIB_PLATFORM_WEB_WEB_PLATFORM_H

#include <stdint.h>

// Listens to the canvas's pointer, the page's keys and its visibility, and
// puts the tic clock on the page's own time (input_web.cpp).
void kvo_web_install_input(void);

// The window inside a page of dw x dh device pixels (display_web.cpp).
void kvo_web_window_geometry(uint32_t dw, uint32_t dh, int *w, int *h);

#endif
