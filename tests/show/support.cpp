/*
 * Builds the environment for a headless capture, runs the demo with it, and turns the files
 * involved back into plain structs that tests can compare. A test normally goes from CaptureEnv to
 * RunDemo, then hands the same directory to ReadTimeline, or a path inside it to ReadWav or
 * ReadPng. The readers report failure through their return value and not through gtest, so the
 * caller must check it before using the output. Binary fields are decoded byte by byte as
 * little-endian, whatever the host.
 */
#include "support.h"

#include <errno.h>
#include <lodepng.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "demotileset.h"


namespace show {

// Parent first, since mkdir makes one level at a time. On later calls both directories exist,
// mkdir just fails, and the same path comes back.
std::string EmptyPathDir() {
  const std::string dir = std::string(SHOW_WORK_DIR) + "/no-programs";
  mkdir(SHOW_WORK_DIR, 0777);
  mkdir(dir.c_str(), 0777);
  return dir;
}

Env CaptureEnv(const std::string &dir, long frames, bool ffmpeg_on_path) {
  Env env = {{"KVO_VIDEO", "headless"},
             {"KVO_DISPLAYSIZE", "320x180"},
             {"KVO_FPS", "10"},
             {"KVO_CAPTURE", dir}};
  // Zero or a negative count leaves KVO_FRAMES out of the list altogether.
  if (frames > 0) env.push_back({"KVO_FRAMES", std::to_string(frames)});
  // The runner keeps the sanitizer's symbolizer found without PATH.
  if (!ffmpeg_on_path) env.push_back({"PATH", EmptyPathDir()});
  return env;
}

RunResult RunDemo(const Env &env, int timeout_s) {
  return kvo_test::Run({KVO_DEMO}, env, timeout_s * 1000, KVO_RUN_DIR);
}

std::string FramePath(const std::string &dir, long n) {
  // Six digits is a minimum width: 12 gives /frame-000012.png. Even the longest 64-bit long, 20
  // characters with its sign, fits the 32 bytes exactly.
  char name[32];
  snprintf(name, sizeof name, "/frame-%06ld.png", n);
  return dir + name;
}

const char kTimelineHeader[] = "frame\tms\ttics\ttrack\trow\tscene\tsprites\tbg";

static bool ParseLong(const std::string &s, long *v) {
  if (s.empty()) return false;
  char *end = nullptr;
  // strtol sets errno on overflow but does not reset it on success, so a stale value would reject
  // a good number.
  errno = 0;
  *v = strtol(s.c_str(), &end, 10);
  // Stopping short of the end means trailing characters, so "3x" is refused.
  return errno == 0 && *end == '\0';
}

bool ReadTimeline(const std::string &dir, std::vector<TimelineLine> *lines, std::string *why) {
  std::string text;
  if (!ReadFile(dir + "/timeline.tsv", &text)) {
    *why = "no timeline.tsv";
    return false;
  }
  // A last line cut off in mid-write could still parse as a shorter number; the missing newline
  // gives it away.
  if (text.empty() || text.back() != '\n') {
    *why = "timeline.tsv does not end with a newline";
    return false;
  }
  std::vector<std::string> all = Lines(text);
  if (all.empty() || all[0] != kTimelineHeader) {
    *why = "header is not \"" + std::string(kTimelineHeader) + "\"";
    return false;
  }
  lines->clear();
  for (size_t i = 1; i < all.size(); i++) {
    std::vector<std::string> f;
    std::stringstream s(all[i]);
    std::string field;
    while (std::getline(s, field, '\t')) f.push_back(field);
    // Seven numbers for eight fields: the scene, f[5], is text, so sprites and bg are f[6] and
    // f[7] but v[5] and v[6].
    long v[7];
    if (f.size() != 8 || !ParseLong(f[0], &v[0]) || !ParseLong(f[1], &v[1]) ||
        !ParseLong(f[2], &v[2]) || !ParseLong(f[3], &v[3]) || !ParseLong(f[4], &v[4]) ||
        f[5].empty() || !ParseLong(f[6], &v[5]) || !ParseLong(f[7], &v[6])) {
      *why = "line " + std::to_string(i + 1) + " is not 8 fields of the header's kinds: " + all[i];
      return false;
    }
    TimelineLine l;
    l.frame = v[0];
    l.ms = v[1];
    l.tics = v[2];
    l.track = (int)v[3];
    l.row = (int)v[4];
    l.scene = f[5];
    l.sprites = (int)v[5];
    l.bg = (int)v[6];
    lines->push_back(l);
  }
  return true;
}

std::vector<SceneRun> SceneRuns(const std::vector<TimelineLine> &lines) {
  std::vector<SceneRun> runs;
  for (const TimelineLine &l : lines) {
    if (runs.empty() || runs.back().scene != l.scene) runs.push_back({l.scene, l.frame, l.frame});
    // Also runs for a run just opened. Scenes a, a, b in frames 1 to 3 give a 1..2 and b 3..3.
    runs.back().last = l.frame;
  }
  return runs;
}

// Going through unsigned char stops bytes of 0x80 and up from sign-extending: 44 AC 00 00 reads as
// 44100. The caller checks that four bytes are there.
static uint32_t U32(const std::string &b, size_t at) {
  return (uint32_t)(unsigned char)b[at] | (uint32_t)(unsigned char)b[at + 1] << 8 |
         (uint32_t)(unsigned char)b[at + 2] << 16 | (uint32_t)(unsigned char)b[at + 3] << 24;
}
static uint16_t U16(const std::string &b, size_t at) {
  return (uint16_t)((unsigned char)b[at] | (unsigned char)b[at + 1] << 8);
}

bool ReadWav(const std::string &path, Wav *wav, std::string *why) {
  std::string b;
  if (!ReadFile(path, &b)) {
    *why = "cannot read " + path;
    return false;
  }
  // The size test comes first so that the fixed offsets after it stay in range.
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
      U32(b, 16) != 16 || b.compare(36, 4, "data") != 0) {
    *why = "not a 44-byte-header PCM WAV";
    return false;
  }
  wav->file_size = b.size();
  wav->riff_size = U32(b, 4);
  wav->format = U16(b, 20);
  wav->channels = U16(b, 22);
  wav->rate = U32(b, 24);
  wav->byte_rate = U32(b, 28);
  wav->block_align = U16(b, 32);
  wav->bits = U16(b, 34);
  wav->data_size = U32(b, 40);
  // Counted from the file's real size, not the header's data_size, so the two can be compared. An
  // odd last byte is dropped.
  const size_t n = (b.size() - 44) / 2;
  wav->samples.resize(n);
  for (size_t i = 0; i < n; i++) wav->samples[i] = (int16_t)U16(b, 44 + 2 * i);
  return true;
}

bool ReadPng(const std::string &path, Image *image) {
  unsigned char *data = nullptr;
  unsigned w = 0, h = 0;
  if (lodepng_decode32_file(&data, &w, &h, path.c_str()) != 0) return false;
  image->width = w;
  image->height = h;
  image->rgba.assign(data, data + (size_t)w * h * 4);
  free(data);
  return true;
}

static int AtlasRow(const char *name) {
  for (int i = 0; i < DEMO_TILESET_ROWS; i++)
    if (strncmp(name, demotileset[i].source_name, KVO_NAME_LEN) == 0) return i;
  return -1;
}

bool ReadSceneFile(const std::string &path, std::vector<FileSprite> *sprites) {
  std::string b;
  if (!ReadFile(path, &b)) return false;
  sprites->clear();
  int frame = 0;  // before any frame name: the atlas's first row
  size_t at = 0;
  while (b.size() - at > 32) {
    const unsigned char kind = (unsigned char)b[at];
    if (kind == 1) {
      char name[33] = {0};
      memcpy(name, b.data() + at + 1, 32);
      name[31] = 0;
      // Holds for the sprites that follow until the next name record.
      frame = AtlasRow(name);
      at += 33;
      continue;
    }
    if (kind == 2) {
      if (b.size() - at < 49) break;
      FileSprite s;
      auto f32 = [&](size_t off) {
        uint32_t bits = U32(b, at + off);
        float v;
        // Copies the bit pattern; a cast would convert the integer's value instead.
        memcpy(&v, &bits, sizeof v);
        return v;
      };
      s.frame = frame;
      s.x = (int32_t)U32(b, at + 1);
      s.y = (int32_t)U32(b, at + 5);
      s.scale = f32(9);
      s.rotation = f32(13);
      s.delta_rot = (int32_t)U32(b, at + 17);
      s.mode = (int32_t)U32(b, at + 21);
      s.homex = (int32_t)U32(b, at + 33);
      s.homey = (int32_t)U32(b, at + 37);
      s.scale1 = f32(41);
      s.timing = (int32_t)U32(b, at + 45);
      sprites->push_back(s);
    }
    at += 49;
  }
  return true;
}

int SongLength(const std::string &xm_path) {
  std::string b;
  if (!ReadFile(xm_path, &b) || b.size() < 80 || b.compare(0, 17, "Extended Module: ") != 0)
    return -1;
  return U16(b, 64);
}

}  // namespace show
