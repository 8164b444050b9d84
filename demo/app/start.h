// KVO_START=POSITION: the show starts at that order position of the song.
// The music jumps there, the scene due there is entered as the show has it
// at that point, and a recording's timeline and music.wav begin there. A
// loop (KVO_LOOP=1) starts over there too.
#ifndef DEMO_START_H
#define DEMO_START_H

// Reads KVO_START (unset or empty: 0). Anything but a whole number from 0
// up ends the program with one line and status 2, as a malformed setting
// does; so does a position past the last one of the sound-off build's show.
// Call in the start-up, before the song position is first read.
void start_settings(void);
// The position the show starts at.
int start_position(void);
// Puts the song position at the start: before the first update, and at
// each new loop. With the music, the player jumps there once it has
// started (start_music).
void start_rewind(void);
// Once playxm has run: a start past the song's last order position ends
// the program with one line and status 2; otherwise the music jumps to
// the start (nothing to do at 0).
void start_music(void);
// At a start past 0 (after start_rewind, with the atlas loaded): enters
// the scene due there at once (schedule_enter_at), so that the first frame
// shows it. At 0 the first update enters "black" as always.
void start_enter(void);

#endif
