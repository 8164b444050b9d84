// A module's order positions as its file numbers them. An S3M's or IT's
// order list holds skip markers ("+++", 254), which trackers count as
// positions but play past, and the end-of-song marker ("---", 255), where
// the song ends. libmikmod leaves both out of its own list, so that every
// position after a marker has a smaller number there than in the file (and
// in the tracker, and in a jump's parameter). XM and MOD have no markers:
// their numbers are libmikmod's.
#ifndef DEMO_MODULE_ORDERS_H
#define DEMO_MODULE_ORDERS_H

#include <mikmod.h>

#include <vector>

// For each of the loaded module m's positions, its index in the order list
// of the file's bytes; empty when the numbers are the same (or the file's
// list cannot be matched to m's, when they are taken to be).
std::vector<int> fileorderindex(const std::vector<char> &bytes, const MODULE *m);

#endif
