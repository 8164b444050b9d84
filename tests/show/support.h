// Helpers of the show's capture tests: running the demo in capture mode,
// reading what a capture writes (timeline, WAV, PNG frames), and reading the
// assets the show is made of (scene files, the song's header, the atlas).
#ifndef TESTS_SHOW_SUPPORT_H
#define TESTS_SHOW_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace show {

// ---- running the demo ----

using Env = kvo_test::EnvList;
using kvo_test::RunResult;

// A directory that holds no program at all: PATH for a capture that must
// write PNG frames rather than look for ffmpeg.
std::string EmptyPathDir();

// The settings of a headless capture into dir at a 320x180 window and
// 10 frames per second; frames > 0 stops after that many. ffmpeg_on_path
// keeps the caller's PATH, otherwise PATH holds no program.
Env CaptureEnv(const std::string &dir, long frames, bool ffmpeg_on_path);

// Runs the built demo (KVO_DEMO) in its run folder with these settings.
RunResult RunDemo(const Env &env, int timeout_s);

// ---- files ----

using kvo_test::Exists;
using kvo_test::FindOnPath;
using kvo_test::Lines;
using kvo_test::ListDir;
using kvo_test::ReadFile;
using kvo_test::RemoveTree;
std::string FramePath(const std::string &dir, long n);  // DIR/frame-00000n.png

// ---- the timeline ----

struct TimelineLine {
  long frame = 0, ms = 0, tics = 0;
  int track = 0, row = 0;
  std::string scene;
  int sprites = 0, bg = 0;
  uint32_t beat() const { return (uint32_t)row + 64u * (uint32_t)track; }
};

extern const char kTimelineHeader[];
// Reads DIR/timeline.tsv; false with a reason when a line is malformed.
bool ReadTimeline(const std::string &dir, std::vector<TimelineLine> *lines, std::string *why);

// A run of consecutive frames of one scene: frames first..last, 1-based.
struct SceneRun {
  std::string scene;
  long first = 0, last = 0;
};
std::vector<SceneRun> SceneRuns(const std::vector<TimelineLine> &lines);

// ---- music.wav ----

struct Wav {
  uint16_t format = 0, channels = 0, bits = 0, block_align = 0;
  uint32_t rate = 0, byte_rate = 0, riff_size = 0, data_size = 0;
  size_t file_size = 0;
  std::vector<int16_t> samples;  // interleaved, as many as the data holds
};
// A canonical 44-byte-header PCM WAV; false with a reason otherwise.
bool ReadWav(const std::string &path, Wav *wav, std::string *why);

// ---- PNG frames ----

struct Image {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgba;
  const unsigned char *at(unsigned x, unsigned y) const { return &rgba[(y * width + x) * 4]; }
};
bool ReadPng(const std::string &path, Image *image);

// ---- scene files and atlas ----

// One sprite item of a scene file, with the frame it is drawn with.
struct FileSprite {
  int frame = -1;  // row of the atlas table; -1 when the name is not there
  int32_t x = 0, y = 0;
  float scale = 1, rotation = 0;
  int32_t delta_rot = 0, mode = 0, homex = 0, homey = 0;
  float scale1 = 0;
  int32_t timing = 0;
};
// Reads a scene file's records: frame names (kind 1, 33 bytes), sprite
// items (kind 2, 49 bytes), anything else skipped as 49 bytes.
bool ReadSceneFile(const std::string &path, std::vector<FileSprite> *sprites);

// Order positions of the song (the XM header's song length).
int SongLength(const std::string &xm_path);

}  // namespace show

#endif
