// The demo's atlas table: one row per source picture of "out.png", row
// number = frame index after the demo's single load of the atlas.
//
// Part of kvodemo_content, the demo's pictures and what moves them: this
// table, the box-art files (boxart.h) and the box animation (boxanim.h). It
// needs the kvolib core only (the pools and kvo_findframe); the program,
// the atlas maker, the boxart tool, the tests and the benchmark link it.
#ifndef DEMO_DEMOTILESET_H
#define DEMO_DEMOTILESET_H

#include "kvolib.h"

#define DEMO_TILESET_ROWS 72
extern const kvo_frame_t demotileset[DEMO_TILESET_ROWS];

#endif
