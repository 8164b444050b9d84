// The show's end. When the song has played out (the module's own end or
// its jump back to a position already played; without a module, the silent
// clock one position past the schedule's last row) the show asks the
// runtime to end the program with status 0, in every layer and in a
// recording alike. With KVO_LOOP=1 it starts over instead, from its first
// scene with the song restarted, for as long as it is left running.
#ifndef DEMO_SHOW_END_H
#define DEMO_SHOW_END_H

// Reads KVO_LOOP ("1" loops; unset, empty or "0" does not). Anything else:
// one line and exit status 2. Call first in the start-up.
void show_end_settings(void);
// After the frame's music: ends or restarts the show when the song is over.
void show_end_check(void);
// Nonzero once the show has asked for the program's end (its last frame is
// the one being made).
int show_ended(void);
// Nonzero with KVO_LOOP=1: the show has no end of its own.
int show_loops(void);

#endif
