// The text form of a box-art file: one line a record, for people to read and
// write. The box-art file itself is binary (demo/content/boxart.h).
//
//   # a comment runs to the end of the line
//   frame white1.png             frame-name record (quote names with spaces:
//                                "a b.png"; "" is no frame, frame -1)
//   sprite X Y [key=value ...]   sprite item at (X, Y), in the frame above
//
// Sprite keys, each optional, with the value used when it is left out:
//   scale=F   1        rot=F     0        spin=I    0 (degrees per tic)
//   mode=none|jitter|pulse|I  none        home=X,Y  the sprite's X,Y
//   base=F    its scale (pulse: smallest scale)   timing=I  0 (pulse phase)
//   extra1=I  0        extra2=I  0
// F is a decimal number (or f32:XXXXXXXX, the float's bits in hex), I a whole
// number. dump writes keys in this order and leaves out every default, so a
// dumped file built again gives the same bytes, and dumping that again gives
// the same text.
#ifndef TOOLS_BOXART_BOXTEXT_H
#define TOOLS_BOXART_BOXTEXT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "boxart.h"

struct boxtext_sprite {
  int32_t frame;  // index in kvo_frame, -1 for no frame
  int line;       // line of the text it came from (0 when not from text)
  boxart_ver2_t item;
};

// The reader's view of box-art bytes as text. Frame names are looked up in the
// frame pool only to remark on names it does not hold; records the reader
// skips or drops show up as comments.
std::string boxtext_dump(const unsigned char *data, size_t size);

// Reads the text form. Frame names are resolved in the frame pool with
// kvo_findframe. On the first line it cannot read, returns false and sets
// error to "<filename>:<line>: <what is wrong>".
bool boxtext_parse(const std::string &text, const std::string &filename,
                   std::vector<boxtext_sprite> *sprites, std::string *error);

// Size of the file boxart_save writes for these sprites.
size_t boxtext_filesize(const std::vector<boxtext_sprite> &sprites);

// Appends the sprites to the sprite pool and their records to extra, the way
// the reader places them. Returns the pool index of the first one.
int boxtext_place(const std::vector<boxtext_sprite> &sprites);

// One float as the shortest decimal that reads back to the same bits.
std::string boxtext_float(float f);

#endif
