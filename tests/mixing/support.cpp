// The mixing tests' helpers: a run folder per capture, and the measures.
#include "support.h"

#include <math.h>
#include <sys/stat.h>
#include <unistd.h>

#include <complex>

#include "show/support.h"
#include "support/files.h"
#include "support/time_bound.h"

namespace mixing {

// Plays a module through the show and turns the recording into numbers that tests can set bounds
// on. CaptureMusic builds a run folder, runs the program there and hands over the samples of
// music.wav; the measures then need only those samples. EnergyAboveDb takes them as interleaved
// stereo at 44100 Hz.
std::string Fixture(const std::string &name) { return std::string(MIX_FIXTURES_DIR) + "/" + name; }

bool CaptureMusic(const std::string &folder, const std::string &module_path, const Env &extra,
                  std::vector<int16_t> *pcm, std::string *why) {
  const std::string work = MIX_WORK_DIR, run = work + "/" + folder;
  mkdir(work.c_str(), 0777);
  // Clears an earlier run of the same name, else the mkdir below would fail on the existing
  // folder.
  kvo_test::RemoveTree(run);
  std::string song;
  if (mkdir(run.c_str(), 0777) != 0 || !kvo_test::ReadFile(module_path, &song) ||
      !kvo_test::WriteFile(run + "/aac.xm", song) ||
      symlink(KVO_RUN_DIR "/out.png", (run + "/out.png").c_str()) != 0 ||
      symlink(KVO_RUN_DIR "/data", (run + "/data").c_str()) != 0) {
    *why = "cannot make the run folder " + run + " with " + module_path;
    return false;
  }
  Env env = {{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "320x180"}, {"KVO_FPS", "10"},
             {"KVO_CAPTURE", run + "/capture"}, {"PATH", show::EmptyPathDir()}};
  env.insert(env.end(), extra.begin(), extra.end());
  const kvo_test::RunResult r =
      kvo_test::Run({KVO_DEMO}, env, 120000, run);
  if (r.status != 0) {
    *why = "the show: " + kvo_test::Describe(r);
    return false;
  }
  show::Wav wav;
  if (!show::ReadWav(run + "/capture/music.wav", &wav, why)) return false;
  // pcm is assigned only past this check, so a failed capture leaves the caller's vector as it
  // was.
  if (wav.channels != 2 || wav.bits != 16) {
    *why = "music.wav is not 16-bit stereo";
    return false;
  }
  *pcm = wav.samples;
  return true;
}

long FullScaleSamples(const std::vector<int16_t> &pcm) {
  long n = 0;
  for (int16_t v : pcm)
    if (v == 32767 || v == -32768) n++;
  return n;
}

double RmsDb(const std::vector<int16_t> &pcm) {
  double e = 0;
  for (int16_t v : pcm) e += (double)v * v;
  // A constant 16384 gives 0.25, about -6 dB. The 1e-30 keeps log10 from zero, so silence gives
  // -300, as empty input does.
  return pcm.empty() ? -300 : 10 * log10(e / pcm.size() / (32768.0 * 32768.0) + 1e-30);
}

namespace {

// In-place radix-2 transform, unscaled; the size must be a power of two. Entries are first put in
// bit-reversed order (of 8, index 1 swaps with 4), then blocks of doubling length are combined.
void Fft(std::vector<std::complex<double>> &a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; i++) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * M_PI / len);
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; k++, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

double EnergyAboveDb(const std::vector<int16_t> &pcm, double hz) {
  const size_t n = 32768, frames = pcm.size() / 2;
  if (frames < n) return 0;
  const size_t first = (frames - n) / 2;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; i++) {
    // Fades both ends to zero, so that a tone cut off mid-period does not spread into the high
    // bins and pass for images.
    const double w = 0.5 - 0.5 * cos(2 * M_PI * i / n);
    a[i] = w * ((double)pcm[2 * (first + i)] + pcm[2 * (first + i) + 1]);
  }
  Fft(a);
  double above = 0, all = 0;
  // Skips bin 0, the constant offset, and the upper half, which mirrors the lower for real input.
  for (size_t k = 1; k < n / 2; k++) {
    const double e = std::norm(a[k]);
    all += e;
    // Bins are about 1.346 Hz apart: for hz = 2000 the first one counted is 1487, at about 2001.2
    // Hz.
    if (k * 44100.0 / n > hz) above += e;
  }
  return all > 0 ? 10 * log10(above / all + 1e-30) : 0;
}

}  // namespace mixing
