// players_compare MODULE CAPTURE_DIR [FPS]: the show's capture of MODULE
// (its timeline.tsv and music.wav, made at FPS frames a second, 40 unless
// told) against libopenmpt's play of the same module sliced as the capture
// slices its music. One line, tab-separated:
//
//   gap_ms     the largest gap between the frames at which a (position, row)
//              starts in the show and in libopenmpt (the k-th start of the
//              same place on each side), in ms
//   unmatched  starts of a place on one side that the other never makes
//   match      the share of frames whose (position, row) are the same
//   last_row   yes when the last row libopenmpt plays is shown
//   likeness   the spectral likeness of the two renders: the cosine between
//              their sonograms (2048-frame Hann windows of the mono mix, the
//              square root of each bin's magnitude up to 11 kHz), 1 the same
//   clipped    full-scale samples (+-32767, -32768) in the show's music.wav
//              and in libopenmpt's render
//   length     the show's capture and libopenmpt's song, in ms
//
// KVO_COMPARE_FRAMES=1 also writes each frame's place in the show and in
// libopenmpt to standard error. Status 1 with one line for a capture or module that cannot be read.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <complex>
#include <map>
#include <string>
#include <vector>

#include "openmpt_reference.h"

#include <libopenmpt/libopenmpt.h>

namespace {

using kvo_test::SongPlace;

[[noreturn]] void fail(const std::string &what) {
  fprintf(stderr, "players_compare: %s\n", what.c_str());
  exit(1);
}

bool read_all(const std::string &path, std::vector<uint8_t> *bytes) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
  const bool ok = !ferror(f);
  fclose(f);
  return ok;
}

std::vector<SongPlace> read_timeline(const std::string &path) {
  FILE *f = fopen(path.c_str(), "r");
  if (!f) fail(path + ": cannot be read");
  std::vector<SongPlace> places;
  char line[512];
  if (!fgets(line, sizeof line, f)) fail(path + ": empty");
  while (fgets(line, sizeof line, f)) {
    unsigned long long frame, ms;
    int tics;
    SongPlace p;
    if (sscanf(line, "%llu\t%llu\t%d\t%d\t%d", &frame, &ms, &tics, &p.position, &p.row) != 5)
      fail(path + ": a line that is not a frame's");
    places.push_back(p);
  }
  fclose(f);
  return places;
}

// The interleaved 16-bit stereo samples of a WAV file at 44100 Hz.
std::vector<int16_t> read_wav(const std::string &path) {
  std::vector<uint8_t> b;
  if (!read_all(path, &b) || b.size() < 12 || memcmp(b.data(), "RIFF", 4) || memcmp(&b[8], "WAVE", 4))
    fail(path + ": not a WAV file");
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = v << 8 | b[at + i];
    return v;
  };
  bool format_ok = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = le(at + 4, 4);
    const size_t body = at + 8;
    if (!memcmp(&b[at], "fmt ", 4) && body + 16 <= b.size())
      format_ok = le(body, 2) == 1 && le(body + 2, 2) == 2 && le(body + 4, 4) == 44100 && le(body + 14, 2) == 16;
    if (!memcmp(&b[at], "data", 4)) {
      if (!format_ok) fail(path + ": not 16-bit stereo PCM at 44100 Hz");
      const size_t n = std::min<size_t>(size, b.size() - body) / 2;
      std::vector<int16_t> s(n);
      for (size_t i = 0; i < n; i++) s[i] = (int16_t)le(body + 2 * i, 2);
      return s;
    }
    at = body + size + (size & 1);
  }
  fail(path + ": no samples");
}

// libopenmpt's places after each of the capture's frames that end within
// the song, its render, and the song's length in sample frames.
uint64_t play_reference(const std::vector<uint8_t> &bytes, unsigned fps, std::vector<SongPlace> *places,
                        std::vector<int16_t> *samples) {
  int code = 0;
  const char *message = nullptr;
  openmpt_module *mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                           nullptr, nullptr, &code, &message, nullptr);
  if (!mod) fail(std::string("libopenmpt cannot load it: ") + (message ? message : "no reason"));
  openmpt_free_string(message);
  openmpt_module_set_repeat_count(mod, 0);
  const uint64_t length = (uint64_t)llround(openmpt_module_get_duration_seconds(mod) * 44100);
  std::vector<int16_t> slice;
  for (uint64_t n = 1;; n++) {
    const size_t want = (size_t)(n * 44100 / fps - (n - 1) * 44100 / fps);
    slice.resize(want * 2);
    const size_t got = openmpt_module_read_interleaved_stereo(mod, 44100, want, slice.data());
    samples->insert(samples->end(), slice.begin(), slice.begin() + got * 2);
    if (got < want || n * 44100 / fps > length) break;
    places->push_back(SongPlace{openmpt_module_get_current_order(mod), openmpt_module_get_current_row(mod)});
  }
  openmpt_module_destroy(mod);
  return length;
}

// The frames at which each place starts (a frame whose place differs from
// the frame before), in order, per place.
std::map<std::pair<int, int>, std::vector<size_t>> starts(const std::vector<SongPlace> &places) {
  std::map<std::pair<int, int>, std::vector<size_t>> s;
  for (size_t i = 0; i < places.size(); i++)
    if (i == 0 || places[i] != places[i - 1]) s[{places[i].position, places[i].row}].push_back(i);
  return s;
}

void fft(std::vector<std::complex<double>> &a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; i++) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / (double)len);
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> x = 1;
      for (size_t k = 0; k < len / 2; k++, x *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * x;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// The sonogram's bins of one window of the mono mix at frame `at`.
std::vector<double> window_bins(const std::vector<int16_t> &s, size_t at, size_t n, size_t bins) {
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; i++) {
    const size_t f = at + i;
    const double mono = 2 * f + 1 < s.size() ? (s[2 * f] + s[2 * f + 1]) / 65536.0 : 0;
    a[i] = mono * (0.5 - 0.5 * cos(2 * M_PI * (double)i / (double)n));
  }
  fft(a);
  std::vector<double> out(bins);
  for (size_t k = 0; k < bins; k++) out[k] = sqrt(std::abs(a[k]));
  return out;
}

double likeness(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
  const size_t n = 2048, bins = 11000 * n / 44100;
  const size_t frames = std::min(a.size(), b.size()) / 2;
  double ab = 0, aa = 0, bb = 0;
  for (size_t at = 0; at + n <= frames; at += n) {
    const std::vector<double> x = window_bins(a, at, n, bins), y = window_bins(b, at, n, bins);
    for (size_t k = 0; k < bins; k++) {
      ab += x[k] * y[k];
      aa += x[k] * x[k];
      bb += y[k] * y[k];
    }
  }
  return aa > 0 && bb > 0 ? ab / sqrt(aa * bb) : 0;
}

long clipped(const std::vector<int16_t> &s) {
  long n = 0;
  for (int16_t v : s) n += v >= 32767 || v <= -32767;
  return n;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: players_compare MODULE CAPTURE_DIR [FPS]\n");
    return 2;
  }
  const unsigned fps = argc == 4 ? (unsigned)atoi(argv[3]) : 40;
  if (fps < 1 || fps > 1000) fail("FPS is not 1 to 1000");
  std::vector<uint8_t> bytes;
  if (!read_all(argv[1], &bytes) || bytes.empty()) fail(std::string(argv[1]) + ": cannot be read");
  const std::string dir = argv[2];
  std::vector<SongPlace> show = read_timeline(dir + "/timeline.tsv");
  const double show_ms = show.size() * 1000.0 / fps;
  const std::vector<int16_t> show_music = read_wav(dir + "/music.wav");
  std::vector<SongPlace> ref;
  std::vector<int16_t> ref_music;
  const uint64_t song_frames = play_reference(bytes, fps, &ref, &ref_music);
  if (ref.empty()) fail("libopenmpt plays no whole frame of it");

  // Both from the song's start to its end: the show's last frame holds the
  // start of what comes after it, libopenmpt's render a tail past it.
  const size_t n = std::min(show.size(), ref.size());
  show.resize(n);
  ref.resize(n);
  const auto show_starts = starts(show), ref_starts = starts(ref);
  double gap_ms = 0;
  long unmatched = 0;
  for (const auto &r : ref_starts) {
    const auto s = show_starts.find(r.first);
    const size_t have = s == show_starts.end() ? 0 : s->second.size();
    for (size_t k = 0; k < r.second.size(); k++) {
      if (k >= have) {
        unmatched++;
        continue;
      }
      const double gap = fabs((double)s->second[k] - (double)r.second[k]) * 1000.0 / fps;
      if (gap > gap_ms) gap_ms = gap;
    }
  }
  for (const auto &s : show_starts) {
    const auto r = ref_starts.find(s.first);
    const size_t have = r == ref_starts.end() ? 0 : r->second.size();
    if (s.second.size() > have) unmatched += (long)(s.second.size() - have);
  }
  size_t same = 0;
  for (size_t i = 0; i < n; i++) same += show[i] == ref[i];
  // KVO_COMPARE_FRAMES=1: every frame's two places on standard error.
  const char *frames = getenv("KVO_COMPARE_FRAMES");
  if (frames && strcmp(frames, "1") == 0)
    for (size_t i = 0; i < std::max(show.size(), ref.size()); i++)
      fprintf(stderr, "%zu\t%s\t%s\n", i + 1,
              i < show.size() ? (std::to_string(show[i].position) + "/" + std::to_string(show[i].row)).c_str() : "-",
              i < ref.size() ? (std::to_string(ref[i].position) + "/" + std::to_string(ref[i].row)).c_str() : "-");
  const SongPlace last = ref.back();
  bool last_shown = false;
  for (const SongPlace &p : show) last_shown = last_shown || p == last;
  printf("%.0f\t%ld\t%.3f\t%s\t%.3f\t%ld\t%ld\t%.0f\t%.0f\n", gap_ms, unmatched,
         n ? (double)same / (double)n : 0, last_shown ? "yes" : "no", likeness(show_music, ref_music),
         clipped(show_music), clipped(ref_music), show_ms, song_frames * 1000.0 / 44100);
  return 0;
}
