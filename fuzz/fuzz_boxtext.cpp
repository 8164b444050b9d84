// Fuzz target: the text form of box-art files. The bytes are read both as
// text (boxtext_parse) and as a box-art file (boxtext_dump). Text that parses
// must come back from the bytes boxart_save writes: the dump of those bytes
// parses again to the same sprites.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "boxart.h"
#include "boxtext.h"
#include "fuzz_support.h"
#include "kvolib.h"

// Compares the sprites in their encoded file form, so a difference that the encoding does not keep
// does not count; the frame is compared separately.
static bool same_sprites(const std::vector<boxtext_sprite> &a, const std::vector<boxtext_sprite> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    unsigned char x[BOXART_SPRITE_SIZE], y[BOXART_SPRITE_SIZE];
    boxart_encode_sprite(&a[i].item, x);
    boxart_encode_sprite(&b[i].item, y);
    if (a[i].frame != b[i].frame || memcmp(x, y, sizeof x) != 0) return false;
  }
  return true;
}

static std::vector<unsigned char> saved_bytes(const std::vector<boxtext_sprite> &sprites) {
  // One memory file serves all inputs. Its /proc/self/fd path lets boxart_save, which takes a
  // path, write to it without touching the disk.
  static int fd = memfd_create("fuzz-boxtext", MFD_CLOEXEC);
  static char path[64];
  if (fd < 0) abort();
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  // Emptying the pool first makes the placed sprites start at index 0, so the range saved below is
  // exactly this input's.
  kvo_sprites = 0;
  boxtext_place(sprites);
  boxart_save(path, 0, (int)kvo_sprites);
  kvo_sprites = 0;
  // The end offset is taken as the size of this save, which relies on boxart_save replacing the
  // previous input's longer contents.
  std::vector<unsigned char> bytes((size_t)lseek(fd, 0, SEEK_END));
  if (!bytes.empty() && pread(fd, bytes.data(), bytes.size(), 0) != (ssize_t)bytes.size()) abort();
  return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = false;
  if (!ready) {
    fuzz_reset_pools();
    fuzz_load_demo_frames();
    ready = true;
  }
  // The result is dropped: arbitrary bytes only have to get through the dump without a crash.
  boxtext_dump(data, size);

  const std::string text((const char *)data, size);
  std::vector<boxtext_sprite> sprites;
  std::string error;
  // Rejected text is an ordinary outcome; the checks below hold only for text that parses.
  if (!boxtext_parse(text, "fuzz.txt", &sprites, &error)) return 0;

  const std::vector<unsigned char> bytes = saved_bytes(sprites);
  if (bytes.size() != boxtext_filesize(sprites)) {
    fprintf(stderr, "boxart_save wrote %zu bytes, boxtext_filesize says %zu\n", bytes.size(),
            boxtext_filesize(sprites));
    abort();
  }
  const std::string dumped = boxtext_dump(bytes.data(), bytes.size());
  std::vector<boxtext_sprite> again;
  if (!boxtext_parse(dumped, "dump.txt", &again, &error)) {
    fprintf(stderr, "the dump of saved text does not parse: %s\n", error.c_str());
    abort();
  }
  // Equal sizes alone would miss changed values, so the sprites are compared in order too.
  if (!same_sprites(sprites, again)) {
    fprintf(stderr, "text -> file -> dump -> text changed the sprites\n");
    abort();
  }
  return 0;
}
