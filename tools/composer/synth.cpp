// Instrument synthesis. Drums are rendered at 44100 Hz and play at their own
// pitch on C-4. Tonal instruments are additive: every partial has a whole
// number of cycles in the loop, so the loops are seamless; a reference note
// fixes the pitch (the relative note and finetune are derived from it).
#include "synth.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

namespace synth {

namespace {

const double kPi = 3.14159265358979323846;
const double kRate = 44100.0;

// Deterministic noise: xorshift32 with a fixed seed per instrument.
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed ? seed : 1) {}
  double next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (double)s / 2147483648.0 - 1.0;  // [-1, 1)
  }
};

// Note frequency, 0-based note numbers with A-4 = 57 at 440 Hz.
double note_hz(int note) { return 440.0 * pow(2.0, (note - 57) / 12.0); }

// Scales to the given peak and converts to 16-bit.
std::vector<int16_t> to_pcm(const std::vector<double> &x, double peak) {
  double m = 1e-12;
  for (double v : x) m = std::max(m, fabs(v));
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); i++) {
    long v = lround(x[i] / m * peak * 32767.0);
    out[i] = (int16_t)std::max(-32767L, std::min(32767L, v));
  }
  return out;
}

// One-pole filters, run in place.
void lowpass(std::vector<double> &x, double hz, double rate = kRate) {
  const double a = 1.0 - exp(-2.0 * kPi * hz / rate);
  double y = 0;
  for (double &v : x) {
    y += a * (v - y);
    v = y;
  }
}
void highpass(std::vector<double> &x, double hz, double rate = kRate) {
  const double a = 1.0 - exp(-2.0 * kPi * hz / rate);
  double low = 0;
  for (double &v : x) {
    low += a * (v - low);
    v -= low;
  }
}

// A fade of the last few milliseconds, so that a one-shot ends at zero.
void tail_fade(std::vector<double> &x, double ms) {
  const size_t n = std::min(x.size(), (size_t)(ms * kRate / 1000.0));
  for (size_t i = 0; i < n; i++) x[x.size() - 1 - i] *= (double)i / (double)n;
}

xm::Instrument one_shot(const char *name, std::vector<double> x, double peak, uint8_t pan,
                        double rate = kRate) {
  xm::Instrument ins;
  ins.name = name;
  ins.sample.name = name;
  ins.sample.data = to_pcm(x, peak);
  ins.sample.panning = pan;
  xm::tune(ins.sample, rate, 48);  // natural pitch on C-4
  return ins;
}

// Additive oscillator bank: partial (cycles, amplitude, phase) over n
// samples, where cycles counts whole cycles in `period` samples.
struct Partial {
  double cycles, amp, phase;
};
void add_partials(std::vector<double> &x, size_t from, size_t n, double period,
                  const std::vector<Partial> &ps) {
  for (const Partial &p : ps) {
    const double w = 2.0 * kPi * p.cycles / period;
    for (size_t i = 0; i < n; i++) x[from + i] += p.amp * sin(w * (double)(from + i) + p.phase);
  }
}

}  // namespace

xm::Instrument kick() {
  const size_t n = (size_t)(0.42 * kRate);
  std::vector<double> x(n);
  Noise rnd(0x6b1c);
  double phase = 0;
  for (size_t i = 0; i < n; i++) {
    const double t = i / kRate;
    const double f = 46.0 + 120.0 * exp(-t / 0.032) + 30.0 * exp(-t / 0.004);
    phase += 2.0 * kPi * f / kRate;
    const double attack = std::min(1.0, t / 0.0015);
    const double body = sin(phase) * exp(-t / 0.16) * attack;
    const double click = rnd.next() * exp(-t / 0.0025) * 0.35;
    x[i] = tanh(1.6 * (body + click)) / tanh(1.6);
  }
  tail_fade(x, 20);
  return one_shot("kick", x, 0.95, 128);
}

xm::Instrument snare() {
  const size_t n = (size_t)(0.30 * kRate);
  std::vector<double> tone(n), noise(n);
  Noise rnd(0x5a4e);
  double p1 = 0, p2 = 0;
  for (size_t i = 0; i < n; i++) {
    const double t = i / kRate;
    p1 += 2.0 * kPi * (180.0 + 40.0 * exp(-t / 0.01)) / kRate;
    p2 += 2.0 * kPi * (330.0 + 50.0 * exp(-t / 0.01)) / kRate;
    tone[i] = (0.55 * sin(p1) * exp(-t / 0.045) + 0.3 * sin(p2) * exp(-t / 0.03)) *
              std::min(1.0, t / 0.001);
    noise[i] = rnd.next();
  }
  highpass(noise, 1200);
  lowpass(noise, 9000);
  std::vector<double> x(n);
  for (size_t i = 0; i < n; i++) {
    const double t = i / kRate;
    x[i] = tone[i] + 1.1 * noise[i] * (0.75 * exp(-t / 0.075) + 0.25 * exp(-t / 0.012));
  }
  tail_fade(x, 25);
  return one_shot("snare", x, 0.9, 128);
}

namespace {
// Hats: noise and six detuned square waves (a metallic cluster), high-passed.
std::vector<double> hat(double seconds, double decay, uint32_t seed) {
  const size_t n = (size_t)(seconds * kRate);
  std::vector<double> x(n);
  Noise rnd(seed);
  const double f[6] = {317.0, 471.0, 567.0, 802.0, 833.0, 1214.0};
  for (size_t i = 0; i < n; i++) {
    const double t = i / kRate;
    double metal = 0;
    for (double fk : f) metal += sin(2.0 * kPi * fk * 2.6 * t) > 0 ? 1.0 : -1.0;
    x[i] = (0.6 * rnd.next() + 0.12 * metal) * exp(-t / decay) * std::min(1.0, t / 0.0005);
  }
  highpass(x, 6500);
  highpass(x, 5000);
  tail_fade(x, 8);
  return x;
}
}  // namespace

xm::Instrument hihat_closed() { return one_shot("hihat closed", hat(0.09, 0.016, 0x4a7), 0.7, 168); }

xm::Instrument hihat_open() {
  xm::Instrument ins = one_shot("hihat open", hat(0.5, 0.14, 0x4a8), 0.6, 168);
  return ins;
}

xm::Instrument knock() {
  // A knuckle on a wooden door: a few damped body modes and a short click.
  const size_t n = (size_t)(0.26 * kRate);
  std::vector<double> x(n), click(n);
  Noise rnd(0xd00f);
  for (size_t i = 0; i < n; i++) click[i] = rnd.next() * exp(-(double)i / kRate / 0.0022);
  lowpass(click, 3000);
  for (size_t i = 0; i < n; i++) {
    const double t = i / kRate;
    const double a = std::min(1.0, t / 0.0003);
    const double body = a * (0.9 * sin(2 * kPi * 148.0 * t) * exp(-t / 0.06) +
                             0.7 * sin(2 * kPi * 412.0 * t) * exp(-t / 0.028) +
                             0.35 * sin(2 * kPi * 1090.0 * t) * exp(-t / 0.009)) +
                        1.6 * click[i];
    x[i] = tanh(2.2 * body);  // a hard knuckle: dense, not just a spike
  }
  tail_fade(x, 20);
  return one_shot("knock", x, 0.95, 128);
}

xm::Instrument heart() {
  // A soft, deep thump: the lub of a heartbeat (the dub is the same, softer).
  const size_t n = (size_t)(0.34 * kRate);
  std::vector<double> x(n);
  double phase = 0;
  for (size_t i = 0; i < n; i++) {
    const double t = i / kRate;
    phase += 2.0 * kPi * (40.0 + 22.0 * exp(-t / 0.05)) / kRate;
    const double env = (1.0 - exp(-t / 0.006)) * exp(-t / 0.085);
    x[i] = env * (sin(phase) + 0.25 * sin(2 * phase));
  }
  lowpass(x, 400);
  tail_fade(x, 20);
  return one_shot("heart", x, 0.95, 128);
}

xm::Instrument crash() {
  const double rate = 22050.0;
  const size_t n = (size_t)(1.7 * rate);
  std::vector<double> x(n);
  Noise rnd(0xc4a5);
  for (size_t i = 0; i < n; i++) {
    const double t = i / rate;
    const double shimmer = sin(2 * kPi * 3130.0 * t + 3.0 * sin(2 * kPi * 1917.0 * t));
    x[i] = (rnd.next() + 0.25 * shimmer) * (0.7 * exp(-t / 0.45) + 0.3 * exp(-t / 0.06));
  }
  highpass(x, 2500, rate);
  tail_fade(x, 60);
  return one_shot("crash", x, 0.6, 112, rate);
}

xm::Instrument riser() {
  // Looped band of noise; the patterns slide it up in pitch and volume.
  const double rate = 22050.0;
  const size_t n = (size_t)(0.6 * rate);
  std::vector<double> x(n);
  Noise rnd(0x415e);
  for (double &v : x) v = rnd.next();
  highpass(x, 900, rate);
  lowpass(x, 2500, rate);
  lowpass(x, 4000, rate);
  xm::Instrument ins = one_shot("riser", x, 0.7, 128, rate);
  ins.sample.loop_start = 0;
  ins.sample.loop_length = (uint32_t)n;
  ins.sample.pingpong = true;  // noise either way; no seam
  ins.volume_env.points = {{0, 64}, {4, 64}, {30, 0}};
  ins.volume_env.sustain = 1;
  return ins;
}

xm::Instrument bass() {
  // Reference C-2 with 512 samples per cycle. 16 cycles of a closing low-pass
  // sweep over a saw with a sub, then one looped cycle at the final colour.
  const int ref = 24;  // C-2
  const double period = 512.0;
  const double rate = note_hz(ref) * period;
  const size_t attack_cycles = 16;
  const size_t n = (size_t)period * (attack_cycles + 1);
  std::vector<double> x(n, 0.0);
  auto colour = [](double t, int k) {
    const double kc = 3.2 + 14.0 * exp(-t / 0.05);
    double a = (1.0 / k) / (1.0 + pow(k / kc, 4.0));
    if (k == 1) a *= 1.6;  // sub weight
    return a;
  };
  for (size_t c = 0; c <= attack_cycles; c++) {
    const double t = std::min(c, attack_cycles - 1) * period / rate;
    std::vector<Partial> ps;
    for (int k = 1; k <= 40; k++) ps.push_back({(double)k, colour(t, k), 0.0});
    add_partials(x, c * (size_t)period, (size_t)period, period, ps);
  }
  for (size_t i = 0; i < 64; i++) x[i] *= i / 64.0;
  for (double &v : x) v = tanh(1.3 * v);
  xm::Instrument ins;
  ins.name = "bass";
  ins.sample.name = "bass";
  ins.sample.data = to_pcm(x, 0.9);
  ins.sample.loop_start = (uint32_t)(attack_cycles * period);
  ins.sample.loop_length = (uint32_t)period;
  ins.sample.panning = 128;
  xm::tune(ins.sample, rate, ref);
  ins.volume_env.points = {{0, 64}, {6, 56}, {30, 46}, {36, 0}};
  ins.volume_env.sustain = 2;
  return ins;
}

xm::Instrument pad() {
  // Reference A-3, 128 samples per cycle; a 32768-sample loop holds 256
  // cycles, and five saws with 253..259 cycles each beat slowly against one
  // another (a chorus of about +-20 cents).
  const int ref = 45;
  const double period = 128.0 * 256.0;
  const double rate = note_hz(ref) * 128.0;
  const size_t n = (size_t)period;
  std::vector<double> x(n, 0.0);
  Noise rnd(0x9ad);
  const double cyc[5] = {253, 255, 256, 257, 259};
  const double w[5] = {0.55, 0.8, 1.0, 0.8, 0.55};
  std::vector<Partial> ps;
  for (int o = 0; o < 5; o++)
    for (int k = 1; k <= 36; k++) {
      const double a = w[o] * (1.0 / k) / (1.0 + (k / 6.0) * (k / 6.0));
      ps.push_back({cyc[o] * k, a, kPi * (rnd.next() + 1.0)});
    }
  add_partials(x, 0, n, period, ps);
  xm::Instrument ins;
  ins.name = "pad";
  ins.sample.name = "pad";
  ins.sample.data = to_pcm(x, 0.85);
  ins.sample.loop_start = 0;
  ins.sample.loop_length = (uint32_t)n;
  ins.sample.panning = 128;
  xm::tune(ins.sample, rate, ref);
  ins.volume_env.points = {{0, 0}, {14, 64}, {40, 54}, {90, 0}};
  ins.volume_env.sustain = 2;
  ins.vibrato_type = 0;
  ins.vibrato_sweep = 60;
  ins.vibrato_depth = 2;
  ins.vibrato_rate = 6;
  return ins;
}

xm::Instrument lead() {
  // Reference A-4, 64 samples per cycle; an 8192-sample loop holds 128
  // cycles of one oscillator and 129 of a second (about 13 cents apart).
  // Square and saw mixed, gently low-passed.
  const int ref = 57;
  const double period = 64.0 * 128.0;
  const double rate = note_hz(ref) * 64.0;
  const size_t n = (size_t)period;
  std::vector<double> x(n, 0.0);
  std::vector<Partial> ps;
  const double cyc[2] = {128, 129};
  const double w[2] = {1.0, 0.6};
  for (int o = 0; o < 2; o++)
    for (int k = 1; k <= 16; k++) {
      double a = 0.35 / k;
      if (k % 2) a += 0.65 / k;  // square: odd harmonics
      a /= 1.0 + (k / 7.0) * (k / 7.0);
      ps.push_back({cyc[o] * k, w[o] * a, o * 1.3});
    }
  add_partials(x, 0, n, period, ps);
  xm::Instrument ins;
  ins.name = "lead";
  ins.sample.name = "lead";
  ins.sample.data = to_pcm(x, 0.85);
  ins.sample.loop_start = 0;
  ins.sample.loop_length = (uint32_t)n;
  ins.sample.panning = 128;
  xm::tune(ins.sample, rate, ref);
  ins.volume_env.points = {{0, 0}, {2, 64}, {14, 50}, {24, 0}};
  ins.volume_env.sustain = 2;
  ins.vibrato_type = 0;
  ins.vibrato_sweep = 40;
  ins.vibrato_depth = 4;
  ins.vibrato_rate = 12;
  return ins;
}

xm::Instrument pluck() {
  // A plucked string: each harmonic dies away faster than the one below.
  const int ref = 60;  // C-5
  const double f0 = note_hz(ref);
  const size_t n = (size_t)(0.75 * kRate);
  std::vector<double> x(n, 0.0);
  for (int k = 1; k <= 14; k++) {
    const double tau = 0.42 / (1.0 + 0.45 * (k - 1));
    const double a = 1.0 / k;
    for (size_t i = 0; i < n; i++) {
      const double t = i / kRate;
      x[i] += a * sin(2 * kPi * f0 * k * t) * exp(-t / tau);
    }
  }
  for (size_t i = 0; i < n; i++) x[i] *= std::min(1.0, (i / kRate) / 0.002);
  tail_fade(x, 40);
  xm::Instrument ins;
  ins.name = "pluck";
  ins.sample.name = "pluck";
  ins.sample.data = to_pcm(x, 0.85);
  ins.sample.panning = 128;
  xm::tune(ins.sample, kRate, ref);
  return ins;
}

}  // namespace synth
