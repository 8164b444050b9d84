// Box-art reader and writer. Every multi-byte field goes through the
// little-endian helpers below, so the files are the same on every machine.
#include "boxart.h"

#include <stdio.h>
#include <string.h>

// The bytes are widened to unsigned before shifting, so a set top bit in p[3] never shifts into a
// sign: bytes 01 02 00 00 give 1 + 2 * 256 = 513.
static uint32_t get_u32(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void put_u32(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

static int32_t get_i32(const unsigned char *p) { return (int32_t)get_u32(p); }

static float get_f32(const unsigned char *p) {
  const uint32_t bits = get_u32(p);
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

static void put_f32(unsigned char *p, float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  put_u32(p, bits);
}

// Needs BOXART_SPRITE_SIZE readable bytes and checks neither length nor kind; the caller does. The
// offsets are those of the packed struct: one kind byte, four 4-byte fields up to 17, then eight
// more, the last at 45 and ending at 49.
void boxart_decode_sprite(const unsigned char *p, boxart_ver2_t *item) {
  item->itemtype = p[0];
  item->x1 = get_i32(p + 1);
  item->y1 = get_i32(p + 5);
  item->scale = get_f32(p + 9);
  item->rotation = get_f32(p + 13);
  // Filled aside and copied whole: the packed member may sit unaligned.
  extra_t e;
  e.delta_rot = get_i32(p + 17);
  e.animationmode = get_i32(p + 21);
  e.extra1 = get_i32(p + 25);
  e.extra2 = get_i32(p + 29);
  e.x1 = get_i32(p + 33);
  e.y1 = get_i32(p + 37);
  e.scale1 = get_f32(p + 41);
  e.timing = get_i32(p + 45);
  boxart_set_extra(item, &e);
}

void boxart_encode_sprite(const boxart_ver2_t *item, unsigned char *p) {
  const boxart_ver2_t it = *item;
  const extra_t e = boxart_get_extra(item);
  p[0] = it.itemtype;
  put_u32(p + 1, (uint32_t)it.x1);
  put_u32(p + 5, (uint32_t)it.y1);
  put_f32(p + 9, it.scale);
  put_f32(p + 13, it.rotation);
  put_u32(p + 17, (uint32_t)e.delta_rot);
  put_u32(p + 21, (uint32_t)e.animationmode);
  put_u32(p + 25, (uint32_t)e.extra1);
  put_u32(p + 29, (uint32_t)e.extra2);
  put_u32(p + 33, (uint32_t)e.x1);
  put_u32(p + 37, (uint32_t)e.y1);
  put_f32(p + 41, e.scale1);
  put_u32(p + 45, (uint32_t)e.timing);
}

void boxart_load(const unsigned char *data, int datasize) {
  boxart_readout_t ignored;
  boxart_load_counted(data, datasize, &ignored);
}

void boxart_load_counted(const unsigned char *data, int datasize, boxart_readout_t *out) {
  memset(out, 0, sizeof *out);
  if (data == nullptr || datasize <= 0) return;
  int32_t current = 0;  // frame of the sprites that follow
  const unsigned char *p = data;
  int remain = datasize;

  // At least 33 bytes are left inside the loop, so a frame-name record is whole without a check of
  // its own; only sprite items, at 49, need one.
  while (remain > BOXART_NAME_LEN) {
    const unsigned char kind = p[0];
    int size = BOXART_SPRITE_SIZE;
    if (kind == BOXART_FRAMENAME) {
      char name[BOXART_NAME_LEN];
      memset(name, 0, sizeof name);
      // Copying stops at the first NUL, dropping whatever follows it; a name that fills all 32
      // bytes loses its last one to the terminator.
      for (int k = 0; k < BOXART_NAME_LEN && p[1 + k] != 0; k++) name[k] = (char)p[1 + k];
      name[BOXART_NAME_LEN - 1] = 0;
      current = kvo_findframe(name);
      // Every unknown name is counted, but only the first is kept. An empty name is no error:
      // boxart_save writes it for sprites without a frame.
      if (current < 0 && name[0] && out->missing_names++ == 0)
        memcpy(out->first_missing, name, sizeof name);
      size = BOXART_FRAMENAME_SIZE;
    } else if (kind == BOXART_SPRITE) {
      if (remain < BOXART_SPRITE_SIZE) break;  // cut short: dropped
      kvo_sprite_t *s = kvo_sprite_create();
      if (s == nullptr) return;  // pool full: stop reading
      boxart_ver2_t item;
      boxart_decode_sprite(p, &item);
      s->visible = 1;
      // A current of -1 turns into 0xFFFFFFFF, above any frame count, so boxart_save sees it as no
      // frame.
      s->frame = (uint32_t)current;
      s->x1 = item.x1;
      s->y1 = item.y1;
      s->scale = item.scale;
      s->rotation = item.rotation;
      extra[s - kvo_sprite] = boxart_get_extra(&item);
      out->sprites++;
      if (current >= 0) out->framed++;
    } else if (out->unknown++ == 0) {
      out->first_unknown = (long)(p - data);
      out->first_unknown_kind = kind;
    }
    p += size;
    remain -= size;
  }
  // An unknown record steps 49 bytes even when fewer are left: with 40 left, remain becomes -9.
  // That record is already counted as unknown, so leftover is 0.
  out->leftover = remain > 0 ? remain : 0;
}

// "damaged (what is wrong); ..." of a file that was read, or "" when whole.
static void say_damage(const char *filename, long got, uint64_t file_size, const boxart_readout_t &r) {
  char what[400] = "";
  size_t n = 0;
  // snprintf returns the length it wanted, not what it wrote, so n can pass the buffer size; the
  // two checks keep sizeof what - n from wrapping to a huge size.
  auto add = [&](const char *format, auto... args) {
    if (n >= sizeof what) return;
    const int k = snprintf(what + n, sizeof what - n, "%s", n ? "; " : "");
    if (k > 0) n += (size_t)k;
    if (n >= sizeof what) return;
    const int m = snprintf(what + n, sizeof what - n, format, args...);
    if (m > 0) n += (size_t)m;
  };
  const bool cut_by_the_bound = file_size > (uint64_t)got;
  if (cut_by_the_bound)
    add("longer than %d bytes: %llu are never read", BOXART_MAX_FILESIZE,
        (unsigned long long)(file_size - (uint64_t)got));
  if (r.unknown)
    add(r.unknown > 1 ? "a record of unknown kind %d at byte %ld and %d more"
                      : "a record of unknown kind %d at byte %ld",
        r.first_unknown_kind, r.first_unknown, r.unknown - 1);
  if (r.missing_names)
    add(r.missing_names > 1 ? "frame \"%.31s\" is not in the atlas and %d more"
                            : "frame \"%.31s\" is not in the atlas",
        r.first_missing, r.missing_names - 1);
  // A record cut by the read limit is an effect of that limit, which is already reported, not
  // damage of its own.
  if (r.leftover && !cut_by_the_bound) add("its last %d bytes are no whole record", r.leftover);
  if (n == 0 && r.sprites == 0) add("no sprites");
  if (n == 0) return;
  // The count told is framed, not sprites: sprites without a frame are in the pool too but are
  // left out of it.
  if (r.framed == 0)
    kvo_say("%.200s: damaged (%s); the scene goes on without its sprites", filename, what);
  else
    kvo_say("%.200s: damaged (%s); the scene goes on with %d sprite%s", filename, what, r.framed,
            r.framed == 1 ? "" : "s");
}

void boxart_loadfile(const char *filename) {
  // Static keeps the 64000 bytes off the stack; each call overwrites them, so two calls must not
  // overlap.
  static unsigned char buffer[BOXART_MAX_FILESIZE];
  if (filename == nullptr) return;
  uint64_t file_size = 0;
  const long got = kvo_platform_read_input(filename, buffer, sizeof buffer, &file_size);
  if (got < 0) {
    kvo_say("%.200s: %s; the scene goes on without its sprites", filename,
            kvo_platform_input_error(got));
    return;
  }
  if (got == 0) {
    kvo_say("%.200s: empty; the scene goes on without its sprites", filename);
    return;
  }
  boxart_readout_t readout;
  boxart_load_counted(buffer, (int)got, &readout);
  say_damage(filename, got, file_size, readout);
}

bool boxart_save(const char *filename, int first, int last) {
  FILE *f = fopen(filename, "wb");
  if (f == nullptr) return false;
  bool ok = true;
  if (first < 0) first = 0;
  if (last > KVO_MAX_SPRITES) last = KVO_MAX_SPRITES;

  // lastframe starts at -1, which is also the value of a frameless sprite. Without this flag such
  // a first sprite would get no name record, and the reader would give it frame 0.
  bool written = false;  // no frame-name record yet
  int64_t lastframe = -1;
  for (int i = first; i < last; i++) {
    const kvo_sprite_t *s = &kvo_sprite[i];
    const uint32_t n = kvo_frames < KVO_MAX_FRAMES ? kvo_frames : KVO_MAX_FRAMES;
    const int64_t frame = s->frame < n ? (int64_t)s->frame : -1;
    // Neighbours with the same frame share one name record: frames 5, 5, 7 give two records of 33
    // bytes and three of 49, 213 in all.
    if (!written || frame != lastframe) {
      unsigned char rec[BOXART_FRAMENAME_SIZE];
      memset(rec, 0, sizeof rec);
      rec[0] = BOXART_FRAMENAME;
      if (frame >= 0) memcpy(rec + 1, kvo_frame[frame].source_name, BOXART_NAME_LEN);
      ok &= fwrite(rec, 1, sizeof rec, f) == sizeof rec;
      written = true;
      lastframe = frame;
    }
    boxart_ver2_t item;
    item.itemtype = BOXART_SPRITE;
    item.x1 = s->x1;
    item.y1 = s->y1;
    item.scale = s->scale;
    item.rotation = s->rotation;
    boxart_set_extra(&item, &extra[i]);
    unsigned char rec[BOXART_SPRITE_SIZE];
    boxart_encode_sprite(&item, rec);
    ok &= fwrite(rec, 1, sizeof rec, f) == sizeof rec;
  }
  // Buffered bytes may fail only when flushed. The &= does not short-circuit, so fclose runs
  // whatever failed before.
  ok &= fflush(f) == 0;
  ok &= fclose(f) == 0;
  return ok;
}
