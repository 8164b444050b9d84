// atlas_maker: paints the 72 source pictures of demotileset, packs them and
// writes the atlas, "out.png". Usage: atlas_maker OUT.png [SOURCES_DIR]
// With SOURCES_DIR it also writes every untrimmed source picture there as
// its own PNG (for looking at them one by one).
//
// atlas_maker --table prints, instead, the rows that the packer makes of
// the pictures painted at demotileset's source sizes, in the form of
// demo/content/demotileset.cpp: after a picture is painted at another size
// (its source size and rectangle scaled in the table), paste them there and
// run it again until the rows stay the same.
//
// It checks its own work and exits with 1 (no file written) when a
// picture's opaque bounds are not its row's trimmed rectangle or the packer
// does not reproduce demotileset row for row (matched by name).
#include <stdio.h>
#include <string.h>

#include <string>

#include <lodepng.h>

#include "atlas.h"
#include "demotileset.h"
#include "kvolib_message.h"

static bool same(const kvo_frame_t &a, const kvo_frame_t &b) {
  return a.used == b.used && a.frameset == b.frameset && a.x1 == b.x1 && a.y1 == b.y1 &&
         a.xoffset == b.xoffset && a.yoffset == b.yoffset && a.width == b.width &&
         a.height == b.height && strncmp(a.source_name, b.source_name, KVO_NAME_LEN) == 0 &&
         a.source_width == b.source_width && a.source_height == b.source_height;
}

// The packed rows in the table's order (the packer places the tallest
// first; the frame numbers stay those of the table).
static std::vector<kvo_frame_t> in_table_order(const std::vector<kvo_frame_t> &packed) {
  std::vector<kvo_frame_t> rows;
  for (int i = 0; i < DEMO_TILESET_ROWS; i++)
    for (const kvo_frame_t &f : packed)
      if (strncmp(f.source_name, demotileset[i].source_name, KVO_NAME_LEN) == 0) {
        rows.push_back(f);
        break;
      }
  return rows;
}

static int print_table(const std::vector<atlas::Picture> &pictures) {
  std::vector<kvo_frame_t> rows = in_table_order(atlas::pack(pictures, atlas::kAtlasSize, nullptr));
  if (rows.size() != DEMO_TILESET_ROWS) {
    kvo_say("the pictures do not fit into %d x %d", atlas::kAtlasSize, atlas::kAtlasSize);
    return 1;
  }
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) {
    const kvo_frame_t &f = rows[i];
    if (printf("    /* %2d */ {1, 1, %u, %u, %u, %u, %u, %u, \"%s\", %u, %u},\n", i, f.x1, f.y1,
               f.xoffset, f.yoffset, f.width, f.height, f.source_name, f.source_width,
               f.source_height) < 0)
      return 1;
  }
  return fflush(stdout) == 0 ? 0 : 1;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s OUT.png [SOURCES_DIR] | --table\n", argv[0]);
    return 2;
  }
  std::vector<atlas::Picture> pictures = atlas::paint_all(demotileset, DEMO_TILESET_ROWS);
  if (strcmp(argv[1], "--table") == 0) return print_table(pictures);
  int bad = 0;
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) {
    const kvo_frame_t &row = demotileset[i];
    atlas::Rect want{(int)row.xoffset, (int)row.yoffset, (int)row.width, (int)row.height};
    atlas::Rect got = atlas::opaque_bounds(pictures[i]);
    if (!(got == want)) {
      kvo_say("%s: opaque bounds (%d,%d %dx%d), the table says (%d,%d %dx%d)",
              pictures[i].name.c_str(), got.x, got.y, got.w, got.h, want.x, want.y, want.w, want.h);
      bad++;
    }
  }
  std::vector<uint8_t> image;
  std::vector<kvo_frame_t> rows = in_table_order(atlas::pack(pictures, atlas::kAtlasSize, &image));
  if (rows.size() != DEMO_TILESET_ROWS) {
    kvo_say("the pictures do not fit into %d x %d", atlas::kAtlasSize, atlas::kAtlasSize);
    return 1;
  }
  for (int i = 0; i < DEMO_TILESET_ROWS; i++)
    if (!same(rows[i], demotileset[i])) {
      kvo_say("row %d: packed %s at (%u,%u %ux%u), the table has %s at (%u,%u %ux%u)", i,
              rows[i].source_name, rows[i].x1, rows[i].y1, rows[i].width, rows[i].height,
              demotileset[i].source_name, demotileset[i].x1, demotileset[i].y1, demotileset[i].width,
              demotileset[i].height);
      bad++;
    }
  if (bad) return 1;
  const std::string failure = atlas::write_png(argv[1], image, atlas::kAtlasSize, atlas::kAtlasSize);
  if (!failure.empty()) {
    kvo_say("%s: %s", argv[1], failure.c_str());
    return 1;
  }
  if (argc > 2) {
    for (const atlas::Picture &p : pictures) {
      std::string path = std::string(argv[2]) + "/" + p.name;
      const unsigned err = lodepng_encode32_file(path.c_str(), p.rgba.data(), (unsigned)p.width, (unsigned)p.height);
      if (err) kvo_say("%s: %s", path.c_str(), lodepng_error_text(err));
    }
  }
  return 0;
}
