// The browser's sound (music_web.cpp, built for the web only): a libmikmod
// driver on emscripten's OpenAL, and the song position being heard.
#ifndef DEMO_MUSIC_WEB_H
#define DEMO_MUSIC_WEB_H

#include <mikmod.h>

extern MDRIVER music_web_driver;

// The song position at the start of the buffer the listener hears now;
// 0 (and nothing written) before anything is queued.
int music_web_heard(int *track, int *row);

// Sample frames played out since the song started (the page's tests read it).
unsigned long long music_web_frames_heard(void);

#endif
