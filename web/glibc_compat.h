// What the demo takes from glibc beyond what emscripten's C library has,
// for the browser build (given to every demo source with -include).
#ifndef WEB_GLIBC_COMPAT_H
#define WEB_GLIBC_COMPAT_H

#ifdef __cplusplus
extern "C" {
#endif

// A signal's abbreviation without "SIG" ("TERM"), or null for a number
// that is not a signal (glibc 2.32).
const char *sigabbrev_np(int sig);

#ifdef __cplusplus
}
#endif

#endif
