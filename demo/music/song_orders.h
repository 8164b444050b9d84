// The show's song positions numbered as its file's order list
// (module_orders.h): what xmtrack, the schedule, KVO_START and an author's
// jumps count in. libmikmod counts its own list, without an S3M's or IT's
// markers; these turn one numbering into the other. Part of kvodemo_music.
#ifndef DEMO_SONG_ORDERS_H
#define DEMO_SONG_ORDERS_H

#include <mikmod.h>

#include <vector>

// The loaded module and the file index of each of its positions (empty:
// the same numbers). Null m forgets them.
void songordersuse(const MODULE *m, const std::vector<int> &file_index);

// libmikmod's position p as the file numbers it; a position past the end
// of libmikmod's list is as far past the file's last position.
int songfileposition(int p);
// The file's order position f as libmikmod numbers it: the first position
// played at or after it (a marker is played past); -1 when none is.
int songplayerposition(int f);
// The positions the file's order list has up to its last one played.
int songfilepositions(void);

#endif
