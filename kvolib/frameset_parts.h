// The steps the two frameset loads share (frameset.cpp): the immediate one
// (kvo_loadframeset) and the one whose pixels come later
// (kvo_loadframeset_later, frameset_later.cpp).
#ifndef KVOLIB_FRAMESET_PARTS_H
#define KVOLIB_FRAMESET_PARTS_H

#include <stddef.h>
#include <stdint.h>

#include "kvolib.h"

// The words kvo_loadframeset_failure() gives.
char *kvo_frameset_failure_text(void);
size_t kvo_frameset_failure_size(void);
// Room in both pools for one frameset of `frames` rows; else the refusal's
// line and words, and false.
bool kvo_frameset_room(int32_t frames);
// A width x height picture serves the rows; else the words, and false.
bool kvo_frameset_fits(uint32_t width, uint32_t height, const kvo_frame_t *rows, int32_t frames);
// A new texture of width x height RGBA with the frames' filtering, from
// pixels (null: its storage only, filled later); 0 and the words when GL
// refuses it (the texture bound before bound again). A new texture is left
// bound.
uint32_t kvo_frameset_texture(uint32_t width, uint32_t height, const unsigned char *pixels);
// The frameset of texture and its rows added to the pools (room checked).
int32_t kvo_frameset_add(uint32_t texture, uint32_t width, const void *framesetdata, int32_t frames);

#endif
