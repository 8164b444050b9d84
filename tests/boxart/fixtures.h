// Byte fixtures and pool set-up shared by the box-art tests.
#ifndef TESTS_BOXART_FIXTURES_H
#define TESTS_BOXART_FIXTURES_H

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "boxanim.h"
#include "boxart.h"
#include "kvolib.h"

using bytes = std::vector<unsigned char>;

inline void put32(bytes &b, uint32_t v) {
  for (int k = 0; k < 4; k++) b.push_back((unsigned char)(v >> (8 * k)));
}
inline void putf(bytes &b, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  put32(b, v);
}

// A frame-name record; the name's bytes are taken as they are, NUL-filled to 32.
inline bytes name_rec(const std::string &name) {
  bytes b{BOXART_FRAMENAME};
  for (size_t k = 0; k < BOXART_NAME_LEN; k++)
    b.push_back(k < name.size() ? (unsigned char)name[k] : 0);
  return b;
}

inline extra_t make_extra(int rot, int mode, int e1, int e2, int hx, int hy, float s1, int t) {
  extra_t e;
  e.delta_rot = rot;
  e.animationmode = mode;
  e.extra1 = e1;
  e.extra2 = e2;
  e.x1 = hx;
  e.y1 = hy;
  e.scale1 = s1;
  e.timing = t;
  return e;
}

inline bytes sprite_rec(int x, int y, float scale = 1.0f, float rot = 0.0f,
                        extra_t e = make_extra(0, 0, 0, 0, 0, 0, 0.0f, 0)) {
  bytes b{BOXART_SPRITE};
  put32(b, (uint32_t)x);
  put32(b, (uint32_t)y);
  putf(b, scale);
  putf(b, rot);
  put32(b, (uint32_t)e.delta_rot);
  put32(b, (uint32_t)e.animationmode);
  put32(b, (uint32_t)e.extra1);
  put32(b, (uint32_t)e.extra2);
  put32(b, (uint32_t)e.x1);
  put32(b, (uint32_t)e.y1);
  putf(b, e.scale1);
  put32(b, (uint32_t)e.timing);
  return b;
}

// The first n bytes of b.
inline bytes head(const bytes &b, size_t n) { return bytes(b.begin(), b.begin() + (long)n); }

inline bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Empties the sprite pool and the animation table and puts the given names
// into the frame pool as frames 0, 1, ...
inline void reset_pools(const std::vector<std::string> &names) {
  memset(kvo_sprite, 0, sizeof(kvo_sprite[0]) * KVO_MAX_SPRITES);
  kvo_sprites = 0;
  extrareset();
  memset(kvo_frame, 0, sizeof(kvo_frame[0]) * KVO_MAX_FRAMES);
  for (size_t i = 0; i < names.size(); i++) {
    kvo_frame[i].used = 1;
    strncpy(kvo_frame[i].source_name, names[i].c_str(), KVO_NAME_LEN);
    kvo_frame[i].width = kvo_frame[i].height = 10;
  }
  kvo_frames = (uint32_t)names.size();
}

// Loads from a heap copy of exactly the fixture's size, so that a read past
// the end is caught by AddressSanitizer.
inline void load_exact(const bytes &b) {
  unsigned char *copy = new unsigned char[b.empty() ? 1 : b.size()];
  if (!b.empty()) memcpy(copy, b.data(), b.size());
  boxart_load(copy, (int)b.size());
  delete[] copy;
}

inline bool same_extra(const extra_t &a, const extra_t &b) { return memcmp(&a, &b, sizeof a) == 0; }

#endif
