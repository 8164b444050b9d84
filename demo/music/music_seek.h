// Moving about in the song, for an author previewing scenes: the order
// positions it has, a jump to one of them, and a pause of the music. Part of
// kvodemo_music (see music_position.h). Call after playxm has run.
#ifndef DEMO_MUSIC_SEEK_H
#define DEMO_MUSIC_SEEK_H

// The order positions of the song that plays: the loaded module's order
// list as its file numbers it (song_orders.h), up to its last position
// played, or without one the silent song's; 0 before playxm has run.
int music_positions(void);

// Jumps to order position p (a skip marker: the position after it), row 0, with the song's initial speed, tempo
// and volume, and forgets what was played (the song ends as if it had
// started there). xmtrack and xmrow are p and 0 at once. Returns -1, doing
// nothing, when p is not a position of the song.
int music_seek(int p);

// Nonzero stops the song where it is (nothing more is mixed; the sound
// already queued on an output plays out), zero lets it go on from there.
void music_pause(int paused);
int music_paused(void);

#endif
