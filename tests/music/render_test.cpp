// The song rendered to PCM through libmikmod by the capture driver, as the
// "record the show" mode does it: exact request sizes, positions that match
// the frames mixed, an end, determinism, sane loudness per position, the
// knocks of position 5 as onsets at rows 27, 29, 42 and 44, and the CPU
// cost of mixing.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <set>

#include "mixer_level.h"
#include "music_capture.h"
#include "playxm.h"
#include "support.h"
#include "support/process.h"
#include "support/time_bound.h"

namespace {

const int kPositions = 23;
// From the song's header: its rows, speed and tempo. A short opening
// position and a half-length last one, 64 rows to every other.
uint64_t frames_per_row() { return song_frames_per_row(); }
uint64_t frames_per_position() { return 64ull * frames_per_row(); }
uint64_t rows_before(int p) {
  uint64_t rows = 0;
  for (int i = 0; i < p && i < kPositions; i++) rows += i == 0 ? 16 : i == kPositions - 1 ? 32 : 64;
  return rows;
}
// The first frame of order position p (kPositions: the song's end).
uint64_t start_of(int p) { return rows_before(p) * frames_per_row(); }
uint64_t song_frames() { return start_of(kPositions); }

struct Render {
  std::vector<int16_t> pcm;     // interleaved stereo, up to the end
  uint64_t frames = 0;          // frames mixed when xmfinished() first said so
  int position_errors = 0;      // requests after which the row was not the one mixed
  int size_errors = 0;          // requests answered with another count
  int nonzero_after_end = 0;    // nonzero samples in requests after the end
  int max_track = 0;
  double cpu_seconds = 0;
  uint64_t hash = 1469598103934665603ull;
};

double cpu_now() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

// The whole song, in requests of varied sizes (a 60 fps frame's 735 or 736
// frames, one tick, one frame, a tenth of a second, none at all).
Render render_song() {
  Render r;
  xmcapture_begin();
  playxm();
  if (!module) return r;
  static const uint32_t sizes[] = {735, 735, 736, 882, 1, 4410, 0, 735, 2000, 735};
  size_t i = 0;
  uint64_t mixed = 0;
  const double cpu0 = cpu_now();
  const uint64_t kFramesPerRow = frames_per_row(), kSongFrames = song_frames();
  while (!xmfinished() && mixed < kSongFrames + 10 * 44100) {
    const uint32_t want = sizes[i++ % (sizeof sizes / sizeof sizes[0])];
    xmcapture_request(want);
    xmupdate();
    uint32_t got = 0;
    const int16_t *s = xmcapture_samples(&got);
    if (got != want) r.size_errors++;
    r.pcm.insert(r.pcm.end(), s, s + 2 * (size_t)got);
    mixed += got;
    r.max_track = std::max(r.max_track, xmtrack);
    // The row reported is the one that the last frame mixed belongs to.
    if (mixed > 0 && xmtrack < kPositions) {
      const int64_t due = (int64_t)((mixed - 1) / kFramesPerRow);
      if ((int64_t)rows_before(xmtrack) + xmrow != due) r.position_errors++;
    }
  }
  r.cpu_seconds = cpu_now() - cpu0;
  r.frames = mixed;
  for (int k = 0; k < 5; k++) {
    xmcapture_request(735);
    xmupdate();
    uint32_t got = 0;
    const int16_t *s = xmcapture_samples(&got);
    if (got != 735) r.size_errors++;
    for (uint32_t j = 0; j < 2 * got; j++)
      if (s[j]) r.nonzero_after_end++;
  }
  for (int16_t v : r.pcm) {
    r.hash ^= (uint16_t)v;
    r.hash *= 1099511628211ull;
  }
  return r;
}

struct ChildResult {
  uint64_t hash, frames, samples;
};

// A render in a child process, libmikmod fresh there; the child writes its
// result on standard output.
bool render_in_child(ChildResult *c) {
  const kvo_test::RunResult r = kvo_test::RunForked(
      [] {
        Render song = render_song();
        const ChildResult result{song.hash, song.frames, song.pcm.size()};
        return fwrite(&result, sizeof result, 1, stdout) == 1 ? 0 : 1;
      },
      600000);
  if (r.status != 0 || r.out.size() != sizeof *c) return false;
  memcpy(c, r.out.data(), sizeof *c);
  return true;
}

double dbfs(double rms) { return 20.0 * log10(std::max(rms, 1e-9) / 32768.0); }

struct Level {
  double rms_db;
  int peak;
};

Level level(const std::vector<int16_t> &pcm, uint64_t from, uint64_t to) {
  double sum = 0;
  int peak = 0;
  to = std::min<uint64_t>(to, pcm.size() / 2);
  for (uint64_t f = from; f < to; f++)
    for (int c = 0; c < 2; c++) {
      const int v = pcm[2 * f + c];
      sum += (double)v * v;
      peak = std::max(peak, v < 0 ? -v : v);
    }
  const double n = to > from ? 2.0 * (double)(to - from) : 1.0;
  return Level{dbfs(sqrt(sum / n)), peak};
}

Render song;

TEST(Render, IsDeterministicAcrossProcesses) {
  ASSERT_FALSE(enter_scratch_dir(true).empty());
  ChildResult ra{}, rb{};
  ASSERT_TRUE(render_in_child(&ra));
  ASSERT_TRUE(render_in_child(&rb));

  song = render_song();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(ra.hash, rb.hash);
  EXPECT_EQ(ra.frames, rb.frames);
  EXPECT_EQ(ra.hash, song.hash);
  EXPECT_EQ(ra.samples, song.pcm.size());
}

TEST(Render, RequestsPositionsAndTheEnd) {
  ASSERT_FALSE(song.pcm.empty());
  const uint64_t kSongFrames = song_frames();
  EXPECT_EQ(song.size_errors, 0);
  EXPECT_EQ(song.position_errors, 0);
  EXPECT_EQ(song.max_track, kPositions);  // sngpos reaches numpos: no restart
  // The end comes in the request that mixes the first frame after the last
  // row; the largest request is 4410 frames.
  EXPECT_GT(song.frames, kSongFrames);
  EXPECT_LE(song.frames, kSongFrames + 4410);
  EXPECT_EQ(song.nonzero_after_end, 0);
  EXPECT_NE(xmfinished(), 0);
  printf("song length: %.3f s (%llu frames mixed until Player_Active went false), %d positions\n",
         kSongFrames / 44100.0, (unsigned long long)song.frames, kPositions);
}

TEST(Render, NeitherSilentNorClipping) {
  ASSERT_FALSE(song.pcm.empty());
  const uint64_t kSongFrames = song_frames();
  const Level all = level(song.pcm, 0, kSongFrames);
  int at_rail = 0;
  for (int16_t v : song.pcm)
    if (v >= 32767 || v <= -32767) at_rail++;
  printf("whole song: RMS %.1f dBFS, peak %d (%.1f dBFS)\n", all.rms_db, all.peak,
         dbfs(all.peak));
  EXPECT_GT(all.rms_db, -26.0);
  EXPECT_LT(all.peak, 32000);  // below full scale, with headroom
  EXPECT_EQ(at_rail, 0);
}

TEST(Render, LoudnessOfEachPosition) {
  ASSERT_FALSE(song.pcm.empty());
  const uint64_t kFramesPerRow = frames_per_row(), kSongFrames = song_frames();
  // The mix is given headroom by the song's channel count; the bounds of a
  // sane loudness go down with it.
  const double headroom = mixer_headroom_db(module ? module->numchn : 0);
  printf("pos  RMS dBFS   peak (headroom %.1f dB)\n", headroom);
  for (int p = 0; p < kPositions; p++) {
    const Level l = level(song.pcm, start_of(p), start_of(p + 1));
    printf("%3d  %8.1f  %5d\n", p, l.rms_db, l.peak);
    if (p == 0) {
      EXPECT_LT(l.rms_db, -35.0) << "position 0 (black) should be near-silent";
      EXPECT_LT(l.peak, 4000);
    } else {
      EXPECT_GT(l.rms_db, -32.0 - headroom) << "position " << p;
      EXPECT_LT(l.rms_db, -10.0 - headroom) << "position " << p;
    }
  }
  // The song dies away: its last four rows are all but silent.
  const Level tail = level(song.pcm, kSongFrames - 4 * kFramesPerRow, kSongFrames);
  printf("last four rows: RMS %.1f dBFS, peak %d\n", tail.rms_db, tail.peak);
  EXPECT_LT(tail.rms_db, -60.0);
}

TEST(Render, LoudnessMakesAnArc) {
  ASSERT_FALSE(song.pcm.empty());
  const uint64_t beat = 4 * frames_per_row();
  // After the intro (positions 0 and 1) the quietest and the loudest
  // position lie far apart; the knock's position is a break far below the
  // build before it; the finale (20 on) is the loudest stretch.
  std::vector<double> pos;
  for (int p = 0; p < kPositions; p++)
    pos.push_back(level(song.pcm, start_of(p), start_of(p + 1)).rms_db);
  const double lo = *std::min_element(pos.begin() + 2, pos.end());
  const double hi = *std::max_element(pos.begin() + 2, pos.end());
  printf("after the intro: %.1f to %.1f dBFS, %.1f dB apart\n", lo, hi, hi - lo);
  EXPECT_GE(hi - lo, 8.0);
  EXPECT_LT(pos[5], pos[4] - 10.0) << "the knock's break";
  const double finale = level(song.pcm, start_of(20), start_of(kPositions)).rms_db;
  for (int p = 2; p < 20; p++) EXPECT_LT(pos[p], finale) << "position " << p;
  // No stretch of 30 s or more (3 positions) holds within 3 dB, beat by
  // beat: a section that does not move is heard as flat.
  std::vector<double> beats;
  for (uint64_t f = start_of(2); f + beat <= song_frames(); f += beat)
    beats.push_back(level(song.pcm, f, f + beat).rms_db);
  size_t longest = 0;
  for (size_t i = 0; i < beats.size(); i++) {
    double b_lo = beats[i], b_hi = beats[i];
    size_t j = i;
    while (j + 1 < beats.size() && std::max(b_hi, beats[j + 1]) - std::min(b_lo, beats[j + 1]) <= 3.0) {
      j++;
      b_lo = std::min(b_lo, beats[j]);
      b_hi = std::max(b_hi, beats[j]);
    }
    longest = std::max(longest, j - i + 1);
  }
  const double longest_s = longest * beat / 44100.0;
  printf("longest stretch within 3 dB, beat by beat: %.1f s\n", longest_s);
  EXPECT_LT(longest_s, 30.0);
}

TEST(Render, KnocksOfPosition5AreItsOnsets) {
  ASSERT_FALSE(song.pcm.empty());
  // Energy of the mono signal's first difference (which weights the sharp
  // starts of sounds over held tones) in windows of 147 frames (3.3 ms, 47
  // to a row); an onset is a window at least 9 dB above the loudest of the
  // 12 windows (40 ms) before it and louder than -45 dBFS; onsets closer
  // than 50 ms are one.
  const uint32_t w = 147;
  const uint64_t kFramesPerRow = frames_per_row(), kFramesPerPosition = frames_per_position();
  const uint64_t start = start_of(5);
  const size_t windows = (size_t)(kFramesPerPosition / w);
  std::vector<double> e(windows, 0.0);
  auto mono = [&](uint64_t f) { return 0.5 * ((double)song.pcm[2 * f] + song.pcm[2 * f + 1]); };
  for (size_t k = 0; k < windows; k++) {
    for (uint32_t j = 0; j < w; j++) {
      const uint64_t f = start + k * w + j;
      const double d = mono(f) - mono(f - 1);
      e[k] += d * d;
    }
    e[k] /= w;
  }
  const double floor_energy = pow(32768.0 * pow(10.0, -45.0 / 20.0), 2.0);
  std::set<int> rows;
  std::vector<std::pair<int, double>> found;
  for (size_t k = 12; k < windows; k++) {
    double before = 0;
    for (size_t j = k - 12; j < k; j++) before = std::max(before, e[j]);
    if (e[k] < floor_energy || e[k] < 7.94 * before) continue;  // 9 dB
    const uint64_t frame = k * w;
    const int row = (int)((frame + kFramesPerRow / 2) / kFramesPerRow);
    const int64_t off = (int64_t)frame - (int64_t)row * kFramesPerRow;
    found.push_back({row, 10.0 * log10(e[k] / std::max(before, 1.0))});
    EXPECT_LE(std::llabs(off), 441) << "onset " << frame << " frames into position 5 is "
                                    << off << " frames from the start of row " << row;
    rows.insert(row);
    k += 14;  // 50 ms
  }
  printf("onsets in position 5:");
  for (auto &o : found) printf("  row %d (+%.1f dB)", o.first, o.second);
  printf("\n");
  EXPECT_EQ(rows, (std::set<int>{27, 29, 42, 44}));

  // Each knock stands out from the held chord before the first one.
  const Level bed = level(song.pcm, start + 16 * kFramesPerRow, start + 27 * kFramesPerRow);
  for (int row : {27, 29, 42, 44}) {
    const Level hit =
        level(song.pcm, start + row * kFramesPerRow, start + row * kFramesPerRow + 1323);
    EXPECT_GT(hit.rms_db - bed.rms_db, 10.0) << "knock at row " << row;
  }
  printf("position 5: chord bed %.1f dBFS RMS; knocks ", bed.rms_db);
  for (int row : {27, 29, 42, 44})
    printf(" %.1f", level(song.pcm, start + row * kFramesPerRow, start + row * kFramesPerRow + 1323).rms_db);
  printf(" dBFS RMS over their first 30 ms\n");
}

TEST(Render, CpuCostOfMixing) {
  ASSERT_GT(song.frames, 0u);
  const double minutes = song.frames / 44100.0 / 60.0;
  const double per_minute = song.cpu_seconds / minutes;
  printf("mixing: %.3f s of CPU for %.2f s of music: %.3f s of CPU per minute of music\n",
         song.cpu_seconds, song.frames / 44100.0, per_minute);
  EXPECT_LT(per_minute, kvo_test::HangSeconds(6));  // a mixer gone astray; its speed is not judged here
}

}  // namespace
