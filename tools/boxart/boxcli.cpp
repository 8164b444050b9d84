// boxart: dump, build and render box-art files, and list the demo's atlas
// frames and scenes for scripts (see usage below).
#include "boxcli.h"

#include <GLES/gl.h>
#include <errno.h>
#include <lodepng.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "boxanim.h"
#include "boxart.h"
#include "boxout.h"
#include "boxtext.h"
#include "demo.h"
#include "demotileset.h"
#include "kvolib.h"
#include "kvolib_message.h"

namespace {

const char usage[] =
    "usage: boxart dump FILE.dat            print the text form of a box-art file\n"
    "       boxart build FILE.txt OUT.dat   write the box-art file of a text form\n"
    "       boxart render FILE.dat OUT.png [options]\n"
    "                                       draw a box-art file with the atlas\n"
    "       boxart render --scene NAME OUT.png [options]\n"
    "                                       draw a scene as the show does: its file\n"
    "                                       over its grey, from the scene table\n"
    "       boxart frames                   list the atlas table's frames (TSV)\n"
    "       boxart scenes                   list the scenes, their files and greys (TSV)\n"
    "render options:\n"
    "  --atlas PATH   atlas picture (default out.png)\n"
    "  --bg N         background grey 0..255 (default 0; with --scene the scene's)\n"
    "  --size WxH     picture size (default 640x360, the virtual screen)\n"
    "  --tics N       run N tics of box animation before drawing (default 0)\n"
    "  --count N      draw only the first N sprites of the file\n"
    "An argument that starts with - is an option; -- ends the options, so that\n"
    "a name that starts with - goes after it: boxart build -- -a.txt -a.dat\n";

// The most of a text form build reads: far more than the text of the
// largest box-art file, with comments, could need.
const size_t kMaxTextSize = 16u << 20;

// Every command reads its input alike, as the demo reads a scene file: a
// regular file only, opened without blocking, at most max bytes of it.
// *size gets the file's whole size. On failure, the one message of every
// command: "<path>: not a regular file (a folder)", "<path>: missing", ....
bool read_input(const char *path, size_t max, std::vector<unsigned char> *out, uint64_t *size,
                std::string *error) {
  out->assign(max, 0);
  const long got = kvo_platform_read_input(path, out->data(), max, size);
  if (got < 0) {
    out->clear();
    *error = std::string(path) + ": " + kvo_platform_input_error(got);
    return false;
  }
  out->resize((size_t)got);
  return true;
}

// The frame pool as the demo has it after its atlas load, without a GL context.
void load_frame_table(void) {
  memcpy(kvo_frame, demotileset, sizeof demotileset);
  for (uint32_t i = 0; i < DEMO_TILESET_ROWS; i++) kvo_frame[i].frameset = 0;
  kvo_frames = DEMO_TILESET_ROWS;
}

// The end of a listing on standard output: 0, or 1 when it did not all go out.
int listed(void) {
  if (fflush(stdout) != 0 || ferror(stdout)) {
    kvo_say("cannot write the listing: %s", kvo_error_text(errno));
    return 1;
  }
  return 0;
}

int cmd_dump(const char *path) {
  std::vector<unsigned char> data;
  uint64_t size = 0;
  std::string error;
  if (!read_input(path, BOXART_MAX_FILESIZE, &data, &size, &error)) {
    kvo_say("%s", error.c_str());
    return 1;
  }
  load_frame_table();
  std::string text = boxtext_dump(data.data(), data.size());
  if (size > data.size())
    text += "# " + std::to_string(size - data.size()) + " bytes beyond the first " +
            std::to_string(BOXART_MAX_FILESIZE) + " are never read\n";
  fwrite(text.data(), 1, text.size(), stdout);
  return listed();
}

int cmd_build(const char *in, const char *out) {
  std::vector<unsigned char> raw;
  uint64_t size = 0;
  std::string error;
  if (!boxout_check(out, {{"input", in}}, &error)) {
    kvo_say("%s", error.c_str());
    return 1;
  }
  if (!read_input(in, kMaxTextSize, &raw, &size, &error)) {
    kvo_say("%s", error.c_str());
    return 1;
  }
  if (size > raw.size()) {
    kvo_say("%s: larger than %zu MiB, more than the text of any box-art file", in,
            kMaxTextSize >> 20);
    return 1;
  }
  load_frame_table();
  std::vector<boxtext_sprite> sprites;
  if (!boxtext_parse(std::string(raw.begin(), raw.end()), in, &sprites, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  kvo_sprites = 0;
  extrareset();
  boxtext_place(sprites);
  // The writer's own account, then the file's size as it landed.
  const auto save = [](const std::string &path) { return boxart_save(path.c_str(), 0, (int)kvo_sprites); };
  if (!boxout_write(out, boxtext_filesize(sprites), save, &error)) {
    kvo_say("%s", error.c_str());
    return 1;
  }
  return 0;
}

bool parse_uint(const char *s, long max, long *out) {
  char *end = nullptr;
  const long v = strtol(s, &end, 10);
  if (end == s || *end != 0 || v < 0 || v > max) return false;
  *out = v;
  return true;
}

// An option and its value, in the order given.
using Options = std::vector<std::pair<std::string, std::string>>;

// Draws the box-art file `in` (null: none, only the grey) into `out`.
int cmd_render(const char *in, const char *out, long bg, const Options &options) {
  const char *atlas = "out.png";
  long tics = 0, count = -1, width = 640, height = 360;
  for (const auto &o : options) {
    const std::string &opt = o.first;
    const char *val = o.second.c_str();
    bool ok = true;
    if (opt == "--atlas") {
      atlas = val;
    } else if (opt == "--bg") {
      ok = parse_uint(val, 255, &bg);
    } else if (opt == "--tics") {
      ok = parse_uint(val, 1000000, &tics);
    } else if (opt == "--count") {
      ok = parse_uint(val, KVO_MAX_SPRITES, &count);
    } else if (opt == "--size") {
      const char *x = strchr(val, 'x');
      ok = x != nullptr && parse_uint(std::string(val, x).c_str(), 8192, &width) &&
           parse_uint(x + 1, 8192, &height) && width > 0 && height > 0;
    }
    if (!ok) {
      kvo_say("render: bad value '%s' for %s", val, opt.c_str());
      return 2;
    }
  }
  std::vector<unsigned char> data;
  uint64_t file_size = 0;
  std::string error;
  if (!boxout_check(out, {{"input", in}, {"atlas", atlas}}, &error)) {
    kvo_say("%s", error.c_str());
    return 1;
  }
  if (in && !read_input(in, BOXART_MAX_FILESIZE, &data, &file_size, &error)) {
    kvo_say("%s", error.c_str());
    return 1;
  }

  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  setenv("KVO_VIDEO", "headless", 1);
  setenv("KVO_DISPLAYSIZE", size.c_str(), 1);
  unsetenv("KVO_WINDOWSIZE");
  unsetenv("KVO_RESOLUTION");
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_alphamode = 1;
  kvo_init();
  const uint32_t frames_before = kvo_frames;
  kvo_loadframeset(atlas, nullptr, 0, demotileset, DEMO_TILESET_ROWS);
  if (kvo_frames == frames_before) {
    kvo_say("%s: %s; no picture without the atlas", atlas, kvo_loadframeset_failure());
    return 1;
  }
  kvo_sprites = 0;
  extrareset();
  if (!data.empty()) boxart_load(data.data(), (int)data.size());
  if (count >= 0 && (uint32_t)count < kvo_sprites) kvo_sprites = (uint32_t)count;
  // The renderer indexes the frame pool with every drawn sprite's frame.
  int unframed = 0;
  for (uint32_t i = 0; i < kvo_sprites; i++)
    if (kvo_sprite[i].frame >= kvo_frames) {
      kvo_sprite[i].visible = 0;
      unframed++;
    }
  if (unframed)
    kvo_say("%s: %d of %u sprites have no frame and are not drawn", in, unframed, kvo_sprites);
  for (long t = 0; t < tics; t++) {
    kvo_tics = (int)t;
    spinboxes();
  }
  kvo_clear((uint32_t)bg, (uint32_t)bg, (uint32_t)bg, 255);
  kvo_render_to_screen();  // the pbuffer keeps its picture after the swap

  const unsigned w = (unsigned)kvo_screen_width, h = (unsigned)kvo_screen_height;
  std::vector<unsigned char> pixels((size_t)w * h * 4), flipped(pixels.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, (GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (unsigned y = 0; y < h; y++)  // GL rows run bottom-up
    memcpy(&flipped[(size_t)y * w * 4], &pixels[(size_t)(h - 1 - y) * w * 4], (size_t)w * 4);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  // Encoded here and written with every write checked: LodePNG's own file
  // writer does not tell a full disk.
  std::vector<unsigned char> png;
  const unsigned err = lodepng::encode(png, flipped, w, h);
  if (err) {
    kvo_say("%s: %s", out, lodepng_error_text(err));
    return 1;
  }
  const auto write = [&png](const std::string &path) {
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = fwrite(png.data(), 1, png.size(), f) == png.size();
    const int e = errno;
    if (fclose(f) != 0 || !written) {
      if (!written) errno = e;
      return false;
    }
    return true;
  };
  if (!boxout_write(out, png.size(), write, &error)) {
    kvo_say("%s", error.c_str());
    return 1;
  }
  // The renderer's own count: sprites without a frame are not among them.
  printf("%s: %u sprites drawn into %s (%ux%u)\n", in ? in : "(no file)", kvo_render_quads(), out,
         w, h);
  return 0;
}

// render --scene NAME OUT [options]: the scene's file and grey from the
// demo's own scene table, so that the picture is the show's. A scene
// without a file is its grey alone.
int cmd_render_scene(const char *name, const char *out, const Options &options) {
  for (const sceneshow_t &s : sceneshows)
    if (strcmp(s.name, name) == 0) {
      // Said once the picture can be made at all: a refused OUT is the only line.
      std::string error;
      const char *atlas = "out.png";
      for (const auto &o : options)
        if (o.first == "--atlas") atlas = o.second.c_str();
      if (!boxout_check(out, {{"input", s.file}, {"atlas", atlas}}, &error)) {
        kvo_say("%s", error.c_str());
        return 1;
      }
      printf("scene %s: %s over grey %u\n", s.name, s.file ? s.file : "no file", (unsigned)s.bg);
      return cmd_render(s.file, out, s.bg, options);
    }
  std::string names;
  for (const sceneshow_t &s : sceneshows) names += std::string(names.empty() ? "" : " ") + s.name;
  kvo_say("render: no scene \"%s\" in the scene table (%s)", name, names.c_str());
  return 2;
}

// The atlas table row by row: the frame's place in the atlas, its size, and
// where the trimmed picture sits in its untrimmed source.
int cmd_frames(void) {
  printf("index\tname\tx\ty\twidth\theight\txoffset\tyoffset\tsource_width\tsource_height\n");
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) {
    const kvo_frame_t &f = demotileset[i];
    printf("%d\t%.*s\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\n", i, KVO_NAME_LEN, f.source_name,
           (unsigned)f.x1, (unsigned)f.y1, (unsigned)f.width, (unsigned)f.height,
           (unsigned)f.xoffset, (unsigned)f.yoffset, (unsigned)f.source_width,
           (unsigned)f.source_height);
  }
  return listed();
}

// The scene table in its order: the file each scene loads ("-": none) and
// the grey it clears to.
int cmd_scenes(void) {
  printf("scene\tfile\tbg\n");
  for (const sceneshow_t &s : sceneshows)
    printf("%s\t%s\t%u\n", s.name, s.file ? s.file : "-", (unsigned)s.bg);
  return listed();
}

// The words of a command, split as command-line tools split theirs: an
// argument that starts with '-' is an option (followed by its value when it
// is one of `valued`), "--" ends the options, the others are names in order.
// 2 after one line when an option is unknown or lacks its value.
int split_words(const char *command, int argc, char **argv, const std::vector<std::string> &valued,
                std::vector<const char *> *names, Options *options) {
  bool options_end = false;
  for (int i = 0; i < argc; i++) {
    const std::string word = argv[i];
    if (options_end || word.empty() || word[0] != '-') {
      names->push_back(argv[i]);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    bool known = false;
    for (const std::string &v : valued) known |= v == word;
    if (!known) {
      kvo_say("%s: unknown option %s (a name that starts with - goes after --)", command, argv[i]);
      fputs(usage, stderr);
      return 2;
    }
    if (i + 1 >= argc) {
      kvo_say("%s: %s needs a value", command, argv[i]);
      fputs(usage, stderr);
      return 2;
    }
    options->push_back({word, argv[++i]});
  }
  return 0;
}

}  // namespace

int boxart_main(int argc, char **argv) {
  // The tool's messages carry its own name, also when a test calls it.
  kvo_set_program_name("boxart");
  if (argc == 2 && strcmp(argv[1], "frames") == 0) return cmd_frames();
  if (argc == 2 && strcmp(argv[1], "scenes") == 0) return cmd_scenes();
  if (argc < 2) {
    fputs(usage, stderr);
    return 2;
  }
  const std::string command = argv[1];
  const std::vector<std::string> render_options = {"--atlas", "--bg",    "--size",
                                                   "--tics",  "--count", "--scene"};
  std::vector<const char *> names;
  Options options;
  if (command == "dump" || command == "build" || command == "render") {
    const int bad = split_words(command.c_str(), argc - 2, argv + 2,
                                command == "render" ? render_options : std::vector<std::string>(),
                                &names, &options);
    if (bad) return bad;
  }
  if (command == "dump" && names.size() == 1) return cmd_dump(names[0]);
  if (command == "build" && names.size() == 2) return cmd_build(names[0], names[1]);
  if (command == "render") {
    const char *scene = nullptr;
    Options drawing;
    for (const auto &o : options) {
      if (o.first == "--scene") scene = o.second.c_str();
      else drawing.push_back(o);
    }
    if (scene && names.size() == 1) return cmd_render_scene(scene, names[0], drawing);
    if (!scene && names.size() == 2) return cmd_render(names[0], names[1], 0, drawing);
  }
  fputs(usage, stderr);
  return 2;
}
