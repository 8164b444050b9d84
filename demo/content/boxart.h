// Box-art files: a scene's sprites, their frames, positions and animation.
//
// A file is a plain run of records, no header: a frame-name record (kind 1,
// 33 bytes: the kind byte and a NUL-filled 32-byte frame name) makes the named
// frame current for the sprite items that follow; a sprite item (kind 2,
// boxart_ver2_t, 49 bytes) places one sprite; any other kind is skipped as 49
// bytes. Numbers are little-endian, ints two's complement, floats IEEE 754.
// Part of kvodemo_content (see demotileset.h).
#ifndef DEMO_BOXART_H
#define DEMO_BOXART_H

#include <stddef.h>
#include <string.h>

#include "boxanim.h"
#include "kvolib.h"

#define BOXART_FRAMENAME 1
#define BOXART_SPRITE 2
#define BOXART_FRAMENAME_SIZE 33
#define BOXART_SPRITE_SIZE 49
#define BOXART_NAME_LEN 32
// boxart_loadfile reads no more than this many bytes of a file.
#define BOXART_MAX_FILESIZE 64000

#pragma pack(push, 1)
typedef struct boxart_ver2_t {
  unsigned char itemtype;  // BOXART_SPRITE
  int x1, y1;
  float scale;
  float rotation;  // degrees
  extra_t myextra;
} boxart_ver2_t;
#pragma pack(pop)

static_assert(sizeof(boxart_ver2_t) == BOXART_SPRITE_SIZE, "a sprite item is 49 packed bytes");

// The packed myextra member sits at offset 17, unaligned: copy it whole
// through these rather than by assignment, which would bind an unaligned
// reference.
inline extra_t boxart_get_extra(const boxart_ver2_t *item) {
  extra_t e;
  memcpy(&e, (const char *)item + offsetof(boxart_ver2_t, myextra), sizeof e);
  return e;
}
inline void boxart_set_extra(boxart_ver2_t *item, const extra_t *e) {
  memcpy((char *)item + offsetof(boxart_ver2_t, myextra), e, sizeof *e);
}

// Appends one sprite per sprite item of data to the pool, in order, each
// visible, with its animation record in extra[index]. The current frame starts
// at 0; an unknown frame name makes it -1. A sprite item cut short by the end
// of the data is dropped; when the pool is full, reading stops.
void boxart_load(const unsigned char *data, int datasize);

// What a read met besides whole records of kinds 1 and 2: what the one line
// about a damaged scene file says.
typedef struct boxart_readout_t {
  int sprites;             // sprite items read into the pool
  int framed;              // of those, the ones with a frame of the atlas
  int unknown;             // records of an unknown kind, skipped as 49 bytes
  long first_unknown;      // byte of the first one
  int first_unknown_kind;  // its kind byte
  int missing_names;       // frame names (not "") that no frame carries
  char first_missing[BOXART_NAME_LEN];
  int leftover;            // bytes at the end that are no whole record
} boxart_readout_t;
// boxart_load, and an account of what it met in *out.
void boxart_load_counted(const unsigned char *data, int datasize, boxart_readout_t *out);
// Reads at most the first BOXART_MAX_FILESIZE bytes of a file and loads them.
// Only a regular file is read, and its open never blocks; one that cannot be
// read (missing, a FIFO, a folder) loads nothing after one line that says
// so, and the scene goes on without it. An empty or damaged file (unknown
// records, bytes that are no whole record, frame names the atlas lacks, no
// sprites, more than is read) loads what can be read after one line that
// names the file and what is wrong. No name (null) loads nothing.
void boxart_loadfile(const char *filename);
// Writes sprites first .. last-1 (clamped to the pool), replacing the file.
// A sprite that has no frame (frame -1, or any index past kvo_frames) is
// stored under an empty frame name, which the reader turns back into -1.
// False when the file could not be created or any write or the close failed.
bool boxart_save(const char *filename, int first, int last);

// Byte-by-byte codecs of one sprite item, shared with the authoring tool.
// decode reads BOXART_SPRITE_SIZE bytes at p; encode writes as many.
void boxart_decode_sprite(const unsigned char *p, boxart_ver2_t *item);
void boxart_encode_sprite(const boxart_ver2_t *item, unsigned char *p);

#endif
