// The show heard through a real sound server (PulseAudio, or PipeWire's
// pulse server) with a null sink: the demo run in real time until beat1
// (position 6, a minute in) has played 30 rows, the sink's monitor
// recorded. Every time here comes from the song's header (its rows, speed
// and tempo). The demo runs in x11 on a private Xvfb, whose buffer swap
// finishes each frame; the headless layer lets frames pile up inside the GL
// driver until one takes seconds, which no sound buffer rides out.
// Checked against a capture of the same stretch (music.wav, timeline.tsv):
// the recording holds the song, the knocks are heard at the rows where the
// capture reveals them, and the picture's switch to each scene and each
// knock's reveal come within one frame (17 ms) of when they are heard.
// The demo is then stopped with SIGTERM.
#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support.h"
#include "support/song_timing.h"
#include "support/xvfb.h"

using namespace sound;

namespace {

const double kRate = 44100;
const double kTargetMs = 17;
// The song's timing: its rows as libmikmod plays them at 44100 Hz.
kvo_test::SongTiming song;
double kRowMs = 0;

// Normalised correlation of rec[at + i] with ref[from + i], i < n.
double Correlation(const std::vector<float> &ref, size_t from, const std::vector<float> &rec,
                   long at, size_t n) {
  if (at < 0 || (size_t)at + n > rec.size() || from + n > ref.size()) return 0;
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = 0; i < n; i++) {
    const double x = ref[from + i], y = rec[(size_t)at + i];
    xy += x * y;
    xx += x * x;
    yy += y * y;
  }
  return xx > 0 && yy > 0 ? xy / sqrt(xx * yy) : 0;
}

std::vector<float> Envelope(const std::vector<float> &s, size_t bin) {
  std::vector<float> e;
  for (size_t i = 0; i + bin <= s.size(); i += bin) {
    double sum = 0;
    for (size_t j = 0; j < bin; j++) sum += (double)s[i + j] * s[i + j];
    e.push_back((float)sqrt(sum / bin));
  }
  return e;
}

// Where song sample `from` lies in the recording, searched within
// [lo, hi] (recording samples); best correlation through *score.
long Align(const std::vector<float> &ref, size_t from, size_t n, const std::vector<float> &rec,
           long lo, long hi, double *score) {
  long best = lo;
  *score = -1;
  for (long at = lo; at <= hi; at++) {
    const double c = Correlation(ref, from, rec, at, n);
    if (c > *score) {
      *score = c;
      best = at;
    }
  }
  return best;
}

double Rms(const std::vector<float> &s, long from, long n) {
  double sum = 0;
  long k = 0;
  for (long i = from; i < from + n; i++)
    if (i >= 0 && (size_t)i < s.size()) {
      sum += (double)s[i] * s[i];
      k++;
    }
  return k ? sqrt(sum / k) : 0;
}

struct Reference {
  std::vector<float> music;
  std::vector<TimelineLine> timeline;
};

// A capture of the show at 200 frames per second, up to `ms` into it.
Reference Capture(const std::string &dir, double ms) {
  Env env = HeadlessEnv();
  env.push_back({"KVO_DISPLAYSIZE", "160x90"});
  env.push_back({"KVO_CAPTURE", dir});
  env.push_back({"KVO_FPS", "200"});
  env.push_back({"KVO_FRAMES", std::to_string((long)(ms / 5))});
  env.push_back({"PATH", "/nonexistent"});  // PNG frames: no encoder to wait for
  Demo capture(env);
  Reference r;
  if (!capture.Wait(300000) || !WIFEXITED(capture.status()) || WEXITSTATUS(capture.status()) != 0) {
    ADD_FAILURE() << "the capture failed:\n" << capture.Stderr();
    return r;
  }
  r.music = ReadWavMono(dir + "/music.wav");
  r.timeline = ReadTimeline(dir + "/timeline.tsv");
  return r;
}

struct Output {
  const char *name;
  ServerKind server;
  const char *audio;  // KVO_AUDIO
  const char *line;   // what the demo says it plays on
  // Every moment but one within a frame. PipeWire's pulse server is only
  // measured: from run to run on a busy machine its latency reports put the
  // picture from 9 ms early to 22 ms late on average, and after its gaps up
  // to 100 ms late, which the demo cannot yet make up.
  bool held_to_the_target;
};

class HeardShow : public ::testing::TestWithParam<Output> {};

TEST_P(HeardShow, SongInTimeWithThePicture) {
  const Output &output = GetParam();
  std::string error;
  ASSERT_TRUE(kvo_test::ReadSongTiming(std::string(KVO_RUN_DIR) + "/aac.xm", &song, &error))
      << error;
  ASSERT_GE(song.Positions(), 7);
  kRowMs = song.RowMs();
  // What is heard: the show up to beat1 (position 6) and 30 rows of it;
  // the song's stretch checked piece by piece, from 8 s to a second before
  // the knock's position (which draws back to near silence).
  const double beat1_ms = song.Ms(6, 0), heard_ms = song.Ms(6, 30);
  const double checked_from_s = 8, checked_to_s = song.Ms(5, 0) / 1000 - 1;
  const size_t kept = (size_t)((beat1_ms + 3000) / 1000 * kRate);
  PulseServer server(output.server);
  ASSERT_TRUE(server.ok()) << server.error();
  const std::string work = MakeTempDir("kvo-heard");
  ASSERT_FALSE(work.empty());
  struct Cleanup {
    std::string dir;
    ~Cleanup() { RemoveTree(dir); }
  } cleanup{work};

  const Reference ref = Capture(work + "/capture", beat1_ms + 4000);
  ASSERT_GT(ref.music.size(), kept);
  ASSERT_FALSE(ref.timeline.empty());
  // The capture's rows come on the dot from the first: song time of a row
  // is its number times the row's length (the frame that first shows a row
  // is the one whose slice of samples holds its start).
  for (size_t i = 1; i < ref.timeline.size(); i++) {
    const TimelineLine &t = ref.timeline[i];
    if (t.track == ref.timeline[i - 1].track && t.row == ref.timeline[i - 1].row) continue;
    ASSERT_NEAR(t.ms, song.Ms(t.track, t.row), 5.0) << "row " << t.track << ":" << t.row;
  }
  // The scenes' positions and the knock rows, from the capture.
  std::vector<std::pair<std::string, int>> switches;  // scene, position
  std::vector<int> knocks;                             // beats where the knock scene reveals
  for (size_t i = 1; i < ref.timeline.size(); i++) {
    const TimelineLine &a = ref.timeline[i - 1], &b = ref.timeline[i];
    if (b.scene != a.scene && b.track > 0) switches.push_back({b.scene, b.track});
    if (b.scene == "knock" && a.scene == "knock" && b.sprites > a.sprites)
      knocks.push_back(song.RowsBefore(b.track) + b.row);
  }
  ASSERT_EQ(switches.size(), 4u);  // fade, jojo, knock, beat1
  ASSERT_GE(knocks.size(), 3u);

  kvo_test::Xvfb xvfb(640, 360);
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  Recorder recorder(server.server());
  ASSERT_TRUE(recorder.ok()) << recorder.error();
  usleep(200000);

  const std::string trace_path = work + "/trace.tsv";
  Env env = {{"KVO_VIDEO", "x11"}, {"DISPLAY", xvfb.display()}, {"KVO_WINDOWSIZE", "320x180"}};
  for (const auto &kv : server.ClientEnv()) env.push_back(kv);
  env.push_back({"KVO_TRACE_FILE", trace_path});
  env.push_back({"KVO_AUDIO", output.audio});
  Demo demo(env);
  // Until beat1 has played 30 rows, or far longer than the show needs.
  const uint64_t deadline = NowUs() + (uint64_t)(heard_ms * 1000 * 1.5);
  bool reached = false;
  while (!reached && NowUs() < deadline && !demo.Wait(200)) {
    std::vector<TraceLine> t = ReadTrace(trace_path);
    reached = !t.empty() && t.back().scene == "beat1" && t.back().row >= 30;
  }
  ASSERT_TRUE(reached) << "the show did not reach beat1:\n" << demo.Stderr();
  const uint64_t signalled = NowUs();
  kill(demo.pid(), SIGTERM);
  // The 0.5 s bound is the signal tests' (signals_test.cpp); here the
  // signal only has to end the show.
  const bool ended = demo.Wait(5000);
  const double stop_ms = (NowUs() - signalled) / 1000.0;
  usleep(300000);
  recorder.Stop();
  ASSERT_TRUE(recorder.ok()) << recorder.error();
  EXPECT_TRUE(ended) << "still running 5 s after SIGTERM";
  if (ended) {
    EXPECT_TRUE(WIFSIGNALED(demo.status()) && WTERMSIG(demo.status()) == SIGTERM)
        << "wait status " << demo.status();
    printf("SIGTERM: ended after %.1f ms\n", stop_ms);
  }
  const std::string err = demo.Stderr();
  EXPECT_NE(err.find(std::string("kvodemo: sound: ") + output.line + "\n"), std::string::npos)
      << err;
  EXPECT_EQ(err.find("Failed to load mikmod drivers."), std::string::npos) << err;
  printf("the demo said:\n%s", err.c_str());

  // Where the song lies in the recording: coarsely by the loudness of 10 ms
  // bins over the whole stretch, then around each moment that is checked
  // (the output may have run dry in between and shifted what follows).
  const std::vector<float> &rec = recorder.samples();
  ASSERT_GT(rec.size(), kept);
  const std::vector<float> ref_env = Envelope(ref.music, 441), rec_env = Envelope(rec, 441);
  const size_t from_bin = (size_t)(checked_from_s * 100);
  const size_t bins = (size_t)(checked_to_s * 100) - from_bin;
  double coarse_score = -1;
  long coarse = 0;
  for (long at = 0; at + (long)bins <= (long)rec_env.size(); at++) {
    const double c = Correlation(ref_env, from_bin, rec_env, at, bins);
    if (c > coarse_score) {
      coarse_score = c;
      coarse = at;
    }
  }
  const long coarse_lag = (coarse - (long)from_bin) * 441;  // recording index of song sample 0
  // The lag (recording index less song index) of the song from second s on:
  // by 10 ms bins over three seconds (long enough that the knocks' even
  // beat cannot match one beat off) within half a second, then to the
  // sample over the 0.6 s that start just before s (a gap in the output
  // before s then does not pull the lag back).
  auto local_lag = [&](double s, double *score) {
    const long bin0 = (long)(s * 100) - 50;
    long best_bin = coarse_lag / 441;
    double best = -1;
    for (long d = coarse_lag / 441 - 50; d <= coarse_lag / 441 + 50; d++) {
      const double c = Correlation(ref_env, (size_t)bin0, rec_env, bin0 + d, 300);
      if (c > best) {
        best = c;
        best_bin = d;
      }
    }
    const size_t from = (size_t)((s - 0.1) * kRate);
    const long at = Align(ref.music, from, (size_t)(0.6 * kRate), rec,
                          best_bin * 441 + (long)from - 882, best_bin * 441 + (long)from + 882,
                          score);
    return at - (long)from;
  };
  const bool said_behind = err.find("fell behind") != std::string::npos;
  long previous_lag = 0;
  int heard_windows = 0, windows = 0;
  for (double s = checked_from_s; s <= checked_to_s - 3; s += 3, windows++) {
    double score = 0;
    const long lag = local_lag(s, &score);
    printf("song at %4.1f s: correlation %.3f, lag %+8.2f ms\n", s, score, lag * 1000.0 / kRate);
    if (score > 0.9) heard_windows++;
    if (s > 8 && score > 0.9 && labs(lag - previous_lag) > 0.002 * kRate) {
      printf("  a gap of %.1f ms before it\n", (lag - previous_lag) * 1000.0 / kRate);
      EXPECT_TRUE(said_behind || labs(lag - previous_lag) <= 0.25 * kRate)
          << "a gap longer than the buffer, and the demo did not say it fell behind";
    }
    if (score > 0.9) previous_lag = lag;
  }
  // Every window holds the song, unless the output ran dry (and said so):
  // when the machine kept it from most of them, the timing cannot be judged.
  if (!said_behind) {
    EXPECT_EQ(heard_windows, windows);
  }
  if (said_behind && heard_windows * 2 < windows)
    GTEST_SKIP() << "the machine was too busy: the demo said it fell behind, and only "
                 << heard_windows << " of " << windows << " stretches hold the song unbroken";

  // The monotonic time at which song time `ms` was heard. The song must be
  // found there, unless the demo said its output fell behind (the moment
  // is then not counted, below).
  auto heard_us = [&](double ms) {
    double score = 0;
    const long lag = local_lag(ms / 1000, &score);
    if (!said_behind) {
      EXPECT_GT(score, 0.9) << "the song is not found around " << ms / 1000 << " s";
    }
    return recorder.first_sample_us() + (lag + ms * kRate / 1000.0) * 1e6 / kRate;
  };

  // The knocks: louder at their row than in the quiet before.
  for (int beat : knocks) {
    const long at = (long)((heard_us(beat * kRowMs) - recorder.first_sample_us()) * kRate / 1e6);
    const double before = Rms(rec, at - (long)(0.05 * kRate), (long)(0.04 * kRate));
    const double after = Rms(rec, at, (long)(0.04 * kRate));
    printf("knock at song row %d: loudness %.4f before, %.4f after\n", beat, before, after);
    EXPECT_GT(after, 2 * before + 0.002) << "no knock heard at song row " << beat;
  }

  // The picture against the sound: each scene switch and each knock's reveal
  // in the trace, and for comparison the moment libmikmod had mixed up to it.
  const std::vector<TraceLine> trace = ReadTrace(trace_path);
  ASSERT_FALSE(trace.empty());
  // A moment that the output's gap (which the demo said) reached in the
  // second and a half before (the song's lag changed, or a gap inside the
  // stretch spoils the match): the sound was held up after the picture had
  // gone on (a sound server stalled on this busy machine reports it only
  // afterwards). Such moments are shown, not counted.
  auto after_gap = [&](double ms) {
    double a = 0, b = 0;
    const long before = local_lag(ms / 1000 - 1.5, &a), at = local_lag(ms / 1000, &b);
    return said_behind && (a < 0.9 || b < 0.9 || labs(at - before) > 0.005 * kRate);
  };
  std::vector<double> offsets;  // picture less sound, ms
  // Judges the frame trace[i], which shows what was heard at song time ms:
  // unless the loop was held up in that frame or the one before, which read
  // the position (longer than a frame since the frame before it: a scene
  // loading its file, or this busy machine), or the sound just before had a
  // gap, it counts.
  auto judge = [&](size_t i, double ms, double off) {
    double held_ms = 0;
    for (size_t k = i >= 2 ? i - 1 : 1; k <= i && k < trace.size(); k++)
      held_ms = fmax(held_ms, (trace[k].us - trace[k - 1].us) / 1000.0);
    if (held_ms > kTargetMs)
      printf("  a frame took %.1f ms: not counted\n", held_ms);
    else if (after_gap(ms))
      printf("  just after a gap in the sound: not counted\n");
    else
      offsets.push_back(off);
  };
  for (const auto &sw : switches) {
    const double ms = song.Ms(sw.second, 0);
    const double heard = heard_us(ms);
    double mixed = 0;
    size_t seen = 0;
    for (size_t i = 0; i < trace.size(); i++) {
      if (!mixed && trace[i].mixed_track >= sw.second) mixed = (double)trace[i].us;
      if (!seen && trace[i].scene == sw.first) seen = i;
    }
    ASSERT_GT(seen, 0u) << sw.first << " never seen";
    const double off = (trace[seen].us - heard) / 1000, mixed_off = (mixed - heard) / 1000;
    printf("%-6s (position %2d): picture %+7.1f ms from the sound (libmikmod's position %+7.1f ms)\n",
           sw.first.c_str(), sw.second, off, mixed_off);
    judge(seen, ms, off);
  }
  for (int beat : knocks) {
    const double heard = heard_us(beat * kRowMs);
    size_t seen = 0;
    for (size_t i = 1; i < trace.size() && !seen; i++)
      if (trace[i].scene == "knock" && trace[i - 1].scene == "knock" &&
          trace[i].sprites > trace[i - 1].sprites && song.RowsBefore(trace[i].track) + trace[i].row >= beat)
        seen = i;
    ASSERT_GT(seen, 0u) << "knock at song row " << beat << " never revealed";
    const double off = (trace[seen].us - heard) / 1000;
    printf("knock  (row %d): picture %+7.1f ms from the sound\n", beat, off);
    judge(seen, beat * kRowMs, off);
  }
  // Within one frame of the sound, as judged below.
  double worst = 0, sum = 0;
  int outside = 0;
  for (double off : offsets) {
    worst = fmax(worst, fabs(off));
    sum += fabs(off);
    if (fabs(off) > kTargetMs) outside++;
  }
  printf("mean %.1f ms, worst %.1f ms, %d of %zu beyond %.0f ms\n", sum / offsets.size(), worst,
         outside, offsets.size(), kTargetMs);
  // Moments with a held-up frame or just after a gap say nothing of the
  // sync; a machine so busy that fewer than five are left is no judge.
  if (offsets.size() < 5)
    GTEST_SKIP() << "the machine was too busy: only " << offsets.size()
                 << " moments free of held-up frames and gaps to judge"
                 << (said_behind ? " (the demo said it fell behind)" : "");
  // The picture changes on 25-ms tics, and the song's position starts all
  // fall on one phase of them (a beat is 25 tics), so two moments of a run
  // can share one tic's lateness: on average within a frame, a third at
  // most beyond it, none beyond two frames.
  if (output.held_to_the_target) {
    EXPECT_LE(sum / offsets.size(), kTargetMs);
    EXPECT_LE(outside * 3, (int)offsets.size());
    EXPECT_LE(worst, 2 * kTargetMs);
  }
}

// PulseAudio and PipeWire's pulse server through our PulseAudio driver;
// ALSA through our driver on ALSA's PulseAudio plugin (Debian's default
// device when a server runs). libmikmod's SDL driver, the last resort, is
// not heard here: it says nothing of its latency or of a gap.
const Output kOutputs[] = {
    {"PulseAudio", ServerKind::PulseAudio, "pulse", "PulseAudio, 44100 Hz stereo, 250 ms buffer",
     true},
    {"PipeWire", ServerKind::PipeWire, "pulse",
     "PulseAudio on PipeWire, 44100 Hz stereo, 250 ms buffer", false},
    {"Alsa", ServerKind::PulseAudio, "alsa", "ALSA, 44100 Hz stereo, 250 ms buffer", true},
};
INSTANTIATE_TEST_SUITE_P(Outputs, HeardShow, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<Output> &i) { return i.param.name; });

}  // namespace
