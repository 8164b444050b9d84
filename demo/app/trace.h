// KVO_TRACE=1: a line on standard error for each step of the show a person
// following a run in real time wants to see (the music starting, every
// scene entered, the show starting over), with the show time on the
// platform's clock (virtual time in a capture). Off otherwise.
#ifndef DEMO_TRACE_H
#define DEMO_TRACE_H

// Says "<program>: <what>, <s.ss> s" when tracing.
void trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
