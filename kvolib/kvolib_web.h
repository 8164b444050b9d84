// What the web platform (kvolib/platforms/web/) adds to kvolib_platform.h.
// In a browser the page's visibility pauses the show: the frame loop stops
// (the browser gives a hidden tab no animation frames), the tic clock stops
// counting, and whoever plays sound is told through a pause listener.
#ifndef KVOLIB_KVOLIB_WEB_H
#define KVOLIB_KVOLIB_WEB_H

#ifdef __cplusplus
extern "C" {
#endif

// Called with 1 when the page is hidden and with 0 when it shows again.
// Up to four listeners; a fifth is refused with -1.
int kvo_web_add_pause_listener(void (*listener)(int paused));

// Nonzero while the page is hidden.
int kvo_web_paused(void);

#ifdef __cplusplus
}
#endif

#endif
