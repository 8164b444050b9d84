// Short captures of the show: the same capture twice is the same bytes, a
// folder that cannot be used ends the program before the show starts, a
// capture replaces the whole set of the one before it and nothing else,
// and with ffmpeg on PATH the frames and music become one mp4.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support.h"

using namespace show;

namespace {

const std::string kWork = SHOW_WORK_DIR;

// A fresh, absent folder under the tests' work folder.
std::string Fresh(const std::string &name) {
  mkdir(kWork.c_str(), 0777);
  const std::string dir = kWork + "/" + name;
  RemoveTree(dir);
  return dir;
}

void ExpectSameFile(const std::string &a, const std::string &b) {
  std::string x, y;
  ASSERT_TRUE(ReadFile(a, &x)) << a;
  ASSERT_TRUE(ReadFile(b, &y)) << b;
  EXPECT_FALSE(x.empty()) << a;
  EXPECT_TRUE(x == y) << a << " and " << b << " differ (" << x.size() << " and " << y.size()
                      << " bytes)";
}

TEST(Capture, TheSameCaptureTwiceIsTheSameBytes) {
  const long frames = 120;
  const std::string a = Fresh("repeat-a"), b = Fresh("repeat-b");
  for (const std::string &dir : {a, b}) {
    RunResult r = RunDemo(CaptureEnv(dir, frames, false), 300);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  ExpectSameFile(a + "/timeline.tsv", b + "/timeline.tsv");
  ExpectSameFile(a + "/music.wav", b + "/music.wav");
  std::vector<std::string> names = ListDir(a), other = ListDir(b);
  EXPECT_EQ(names, other);
  ASSERT_EQ(ListDir(a, "frame-").size(), (size_t)frames);
  for (long f = 1; f <= frames; f++) {
    SCOPED_TRACE("frame " + std::to_string(f));
    ExpectSameFile(FramePath(a, f), FramePath(b, f));
    if (HasFailure()) break;
  }
}

// The PNG frames are written by a pool of threads: whatever its size, each
// frame is the same file.
TEST(Capture, ThePngFramesAreTheSameBytesForAnyNumberOfWriters) {
  const long frames = 40;
  const std::string one = Fresh("writers-1"), four = Fresh("writers-4");
  for (const std::string &dir : {one, four}) {
    Env env = CaptureEnv(dir, frames, false);
    env.push_back({"KVO_CAPTURE_THREADS", dir == one ? "1" : "4"});
    RunResult r = RunDemo(env, 300);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(ListDir(one), ListDir(four));
  ASSERT_EQ(ListDir(four, "frame-").size(), (size_t)frames);
  for (long f = 1; f <= frames; f++) {
    SCOPED_TRACE("frame " + std::to_string(f));
    ExpectSameFile(FramePath(one, f), FramePath(four, f));
    if (HasFailure()) break;
  }
}

// Frame rates whose frames are not a whole number of milliseconds or of
// samples: each frame's slice of music ends at n / fps seconds, rounded
// down to a sample, so the slices add up to the frames' whole time. Without
// KVO_FPS a capture makes a frame for each 25-ms tic: 40 a second.
TEST(Capture, MusicAndTimeFollowTheFrameRateWhateverItDivides) {
  struct Case {
    int fps;
    long frames;
    bool set;  // false: KVO_FPS unset, the default rate
  };
  const Case cases[] = {{13, 40, true}, {7, 20, true}, {1000, 300, true}, {1, 3, true},
                        {40, 30, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.fps) + " fps" + (c.set ? "" : ", the default"));
    const std::string dir = Fresh("fps-" + std::to_string(c.fps) + (c.set ? "" : "-default"));
    Env env = CaptureEnv(dir, c.frames, false), with;
    for (auto &kv : env) {
      if (kv.first == "KVO_FPS") kv.second = std::to_string(c.fps);
      if (kv.first != "KVO_FPS" || c.set) with.push_back(kv);
    }
    RunResult r = RunDemo(with, 120);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<TimelineLine> lines;
    std::string why;
    ASSERT_TRUE(ReadTimeline(dir, &lines, &why)) << why;
    ASSERT_EQ((long)lines.size(), c.frames);
    for (long n = 1; n <= c.frames; n++)
      ASSERT_EQ(lines[(size_t)n - 1].ms, (n - 1) * 1000 / c.fps) << "frame " << n;
    Wav wav;
    ASSERT_TRUE(ReadWav(dir + "/music.wav", &wav, &why)) << why;
    const uint64_t samples = (uint64_t)c.frames * 44100 / (uint64_t)c.fps;
    EXPECT_EQ(wav.data_size, samples * 4);
    EXPECT_EQ(wav.file_size, 44 + samples * 4);
    EXPECT_EQ(ListDir(dir, "frame-").size(), (size_t)c.frames);
  }
}

// A folder that cannot be made or written: one line, status 1, and the show
// never starts (no frame is made).
TEST(Capture, AFolderThatCannotBeUsedIsOneLineAndStatusOne) {
  const std::string base = Fresh("unusable");
  ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
  const std::string file = base + "/plain-file";
  std::ofstream(file) << "not a folder\n";
  // Folders whose timeline or music file is a folder itself.
  const std::string tl_taken = base + "/timeline-taken", wav_taken = base + "/music-taken";
  ASSERT_EQ(mkdir(tl_taken.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((tl_taken + "/timeline.tsv").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(wav_taken.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((wav_taken + "/music.wav").c_str(), 0777), 0);

  struct Case {
    const char *what;
    std::string dir;
  };
  const Case cases[] = {
      {"under a regular file", file + "/sub"},
      {"deep under a regular file", file + "/a/b/c"},
      {"a regular file", file},
      {"a regular file, with a slash", file + "/"},
      {"a new folder in /proc", "/proc/kvo-capture-test"},
      {"an existing folder of /proc", "/proc/self"},
      {"timeline.tsv is a folder", tl_taken},
      {"music.wav is a folder", wav_taken},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.dir);
    RunResult r = RunDemo(CaptureEnv(c.dir, 5, false), 60);
    EXPECT_EQ(r.status, 1) << r.err;
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "progress was shown: " << r.err;
    EXPECT_NE(r.err.find("capture"), std::string::npos) << r.err;
    EXPECT_TRUE(ListDir(c.dir, "frame-").empty());
    EXPECT_FALSE(Exists(c.dir + "/demo.mp4"));
  }
  // Nothing was made in place of the regular file.
  std::string text;
  ASSERT_TRUE(ReadFile(file, &text));
  EXPECT_EQ(text, "not a folder\n");
  EXPECT_FALSE(Exists("/proc/kvo-capture-test"));
  EXPECT_FALSE(Exists(wav_taken + "/frame-000001.png"));
  EXPECT_FALSE(Exists(wav_taken + "/timeline.tsv")) << "a failed start leaves no file behind";
}

// The set's files for a capture of `frames` frames, beside the user's own.
std::vector<std::string> SetNames(long frames, bool mp4, const std::vector<std::string> &own) {
  std::vector<std::string> names = own;
  if (mp4) names.push_back("demo.mp4");
  for (long f = 1; f <= frames && !mp4; f++) names.push_back(FramePath("", f).substr(1));
  names.push_back("music.wav");
  names.push_back("timeline.tsv");
  std::sort(names.begin(), names.end());
  return names;
}

// Captures one after another into one folder that also holds a file of the
// user's: each leaves exactly its own set (no stale frame of a longer one
// before it, no PNG frames beside a film, no film beside PNG frames, no
// hidden folder of its own) and the user's file as it was.
TEST(Capture, EachCaptureReplacesTheWholeSetBeforeItAndNothingElse) {
  const bool ffmpeg = !FindOnPath("ffmpeg").empty();
  const std::string dir = Fresh("replaced");
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  const std::string notes = dir + "/notes.txt", mine = dir + "/frame-notes.png";
  ASSERT_TRUE(kvo_test::WriteFile(notes, "the user's\n"));
  ASSERT_TRUE(kvo_test::WriteFile(mine, "not a frame of a capture\n"));
  struct Step {
    long frames;
    bool mp4;
  };
  const Step steps[] = {{50, false}, {10, false}, {12, true}, {5, false}, {3, true}, {2, true}};
  for (const Step &step : steps) {
    if (step.mp4 && !ffmpeg) continue;
    SCOPED_TRACE(std::to_string(step.frames) + (step.mp4 ? " frames to demo.mp4" : " PNG frames"));
    RunResult r = RunDemo(CaptureEnv(dir, step.frames, step.mp4), 300);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ListDir(dir), SetNames(step.frames, step.mp4, {"frame-notes.png", "notes.txt"}));
    std::vector<TimelineLine> lines;
    std::string why;
    ASSERT_TRUE(ReadTimeline(dir, &lines, &why)) << why;
    EXPECT_EQ((long)lines.size(), step.frames);
    std::string text;
    ASSERT_TRUE(ReadFile(notes, &text));
    EXPECT_EQ(text, "the user's\n");
  }
}

// A capture that ends without a frame (the window cannot be opened) leaves
// the set of the capture before it as it was, byte for byte.
TEST(Capture, ACaptureWithoutAFrameLeavesTheEarlierSetAsItWas) {
  const std::string dir = Fresh("kept");
  RunResult r = RunDemo(CaptureEnv(dir, 20, false), 300);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> before = ListDir(dir);
  std::string timeline, music;
  ASSERT_TRUE(ReadFile(dir + "/timeline.tsv", &timeline));
  ASSERT_TRUE(ReadFile(dir + "/music.wav", &music));
  Env env = CaptureEnv(dir, 5, false);
  for (auto &kv : env)
    if (kv.first == "KVO_VIDEO") kv.second = "x11";
  env.push_back({"DISPLAY", ":987"});
  r = RunDemo(env, 60);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(ListDir(dir), before);
  std::string now;
  ASSERT_TRUE(ReadFile(dir + "/timeline.tsv", &now));
  EXPECT_TRUE(now == timeline);
  ASSERT_TRUE(ReadFile(dir + "/music.wav", &now));
  EXPECT_TRUE(now == music) << "music.wav changed";
}

// ffprobe's answer for one entry, e.g. "stream=codec_name" of stream "v:0".
std::string Probe(const std::string &ffprobe, const std::string &file, const std::string &stream,
                  const std::string &entry) {
  const std::string out = kWork + "/probe.txt";
  std::vector<std::string> argv = {ffprobe, "-v", "error"};
  if (!stream.empty()) argv.insert(argv.end(), {"-select_streams", stream});
  argv.insert(argv.end(), {"-show_entries", entry, "-of", "default=noprint_wrappers=1:nokey=1",
                           "-o", out, file});
  RunResult r = kvo_test::Run(argv, {}, 60000);
  std::string text;
  if (r.status != 0 || !ReadFile(out, &text)) return "ffprobe failed: " + r.err;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(Capture, WithFfmpegTheShowBecomesOneRepeatableMp4OfH264AndAac) {
  const std::string ffmpeg = FindOnPath("ffmpeg"), ffprobe = FindOnPath("ffprobe");
  if (ffmpeg.empty() || ffprobe.empty()) GTEST_SKIP() << "ffmpeg or ffprobe is not on PATH";
  const long frames = 40;
  const std::string dir = Fresh("mp4");
  RunResult r = RunDemo(CaptureEnv(dir, frames, true), 300);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string mp4 = dir + "/demo.mp4";
  ASSERT_TRUE(Exists(mp4)) << r.err;
  // The mp4 instead of PNG frames, the encoder's own file gone, and the
  // last line names it.
  EXPECT_TRUE(ListDir(dir, "frame-").empty());
  EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"demo.mp4", "music.wav", "timeline.tsv"}));
  EXPECT_NE(Lines(r.err).back().find(mp4), std::string::npos) << r.err;

  EXPECT_EQ(Probe(ffprobe, mp4, "", "stream=codec_type"), "video\naudio");
  EXPECT_EQ(Probe(ffprobe, mp4, "v:0", "stream=codec_name,width,height"), "h264\n320\n180");
  EXPECT_EQ(Probe(ffprobe, mp4, "v:0", "stream=nb_frames"), std::to_string(frames));
  EXPECT_EQ(Probe(ffprobe, mp4, "v:0", "stream=avg_frame_rate"), "10/1");
  EXPECT_EQ(Probe(ffprobe, mp4, "a:0", "stream=codec_name,sample_rate,channels"),
            "aac\n44100\n2");
  const double seconds = (double)frames / 10;
  const double video = atof(Probe(ffprobe, mp4, "v:0", "stream=duration").c_str());
  const double audio = atof(Probe(ffprobe, mp4, "a:0", "stream=duration").c_str());
  EXPECT_NEAR(video, seconds, 0.001);
  // AAC works in blocks of 1024 samples: up to one block more.
  EXPECT_GE(audio, seconds - 0.001);
  EXPECT_LE(audio, seconds + 1024.0 / 44100 + 0.001);
  EXPECT_NEAR(atof(Probe(ffprobe, mp4, "", "format=duration").c_str()), seconds, 0.05);

  // The encoder runs on a fixed number of threads with bit-exact flags and
  // no metadata: the same capture again is the same file.
  const std::string again = Fresh("mp4-again");
  r = RunDemo(CaptureEnv(again, frames, true), 300);
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectSameFile(mp4, again + "/demo.mp4");
}

}  // namespace
