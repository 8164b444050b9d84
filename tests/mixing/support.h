// Helpers of the mixing tests: the show recorded by its capture mode with
// a module made for the test as its song, and measures of what it mixed.
#ifndef TESTS_MIXING_SUPPORT_H
#define TESTS_MIXING_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace mixing {

using Env = kvo_test::EnvList;

// A fixture written by make_mix_fixtures (lowrate.xm, loud.xm).
std::string Fixture(const std::string &name);

// Runs the whole show, headless, in a run folder of its own whose aac.xm
// is the module at module_path (the atlas and scenes are the build's), as a
// capture; the music.wav it writes, interleaved stereo. False with a reason
// when the show or its capture failed.
bool CaptureMusic(const std::string &folder, const std::string &module_path, const Env &extra,
                  std::vector<int16_t> *pcm, std::string *why);

// Samples at full scale (32767 or -32768), the clipped ones.
long FullScaleSamples(const std::vector<int16_t> &pcm);

// RMS of all samples, dB below full scale.
double RmsDb(const std::vector<int16_t> &pcm);

// The share of the mono sum's energy above hz, in dB, over the 32768 frames
// in the middle of pcm (Hann window); 0 when pcm is shorter.
double EnergyAboveDb(const std::vector<int16_t> &pcm, double hz);

}  // namespace mixing

#endif
