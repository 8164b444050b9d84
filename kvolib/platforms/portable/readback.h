// The platform's read-back of the window, shared by every display
// (linux/display.cpp, web/display_web.cpp): the present hook they call in
// kvo_platform_swapbuffers. The read-back itself is kvolib_hooks.h's.
#ifndef KVOLIB_PLATFORM_PORTABLE_READBACK_H
#define KVOLIB_PLATFORM_PORTABLE_READBACK_H

// Calls the hook set by kvo_platform_set_present_hook, if any: after the
// frame is drawn, before it is presented.
void kvo_platform_run_present_hook(void);

#endif
