// The show's mix clips no more than libopenmpt's and is no more than 1 dB
// louder: a loud 24-channel module (loud.xm), recorded by the show's
// capture (music.wav), against libopenmpt's render of the same file.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include "support.h"
#include "support/files.h"

using namespace mixing;

namespace {

// libopenmpt's render at 44100 Hz, interleaved stereo, to the song's end.
bool RenderWithOpenmpt(const std::string &path, std::vector<int16_t> *pcm, std::string *why) {
  std::string bytes;
  if (!kvo_test::ReadFile(path, &bytes)) {
    *why = "cannot read " + path;
    return false;
  }
  openmpt_module *m = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr,
                                                         nullptr, nullptr, nullptr, nullptr,
                                                         nullptr, nullptr);
  if (!m) {
    *why = "libopenmpt cannot load " + path;
    return false;
  }
  int16_t block[2 * 1024];
  // Bounded against a song that never ends: ten minutes.
  while (pcm->size() < 2u * 44100 * 600) {
    const size_t n = openmpt_module_read_interleaved_stereo(m, 44100, 1024, block);
    if (n == 0) break;
    pcm->insert(pcm->end(), block, block + 2 * n);
  }
  openmpt_module_destroy(m);
  return true;
}

TEST(Level, LoudManyChannelSongClipsNoMoreThanLibopenmptAndIsNoLouder) {
  std::vector<int16_t> ours, theirs;
  std::string why;
  ASSERT_TRUE(CaptureMusic("loud", Fixture("loud.xm"), {}, &ours, &why)) << why;
  ASSERT_TRUE(RenderWithOpenmpt(Fixture("loud.xm"), &theirs, &why)) << why;
  // The capture holds the whole show, a little longer than the song.
  ASSERT_GT(ours.size(), theirs.size() * 9 / 10);
  const long ours_clipped = FullScaleSamples(ours), theirs_clipped = FullScaleSamples(theirs);
  const double ours_db = RmsDb(ours), theirs_db = RmsDb(theirs);
  printf("full-scale samples: show %ld, libopenmpt %ld; RMS: show %.2f dBFS, libopenmpt %.2f\n",
         ours_clipped, theirs_clipped, ours_db, theirs_db);
  EXPECT_LE(ours_clipped, theirs_clipped);
  EXPECT_LE(ours_db, theirs_db + 1.0);
  // Headroom, not silence: not far below libopenmpt either.
  EXPECT_GT(ours_db, theirs_db - 6.0);
}

}  // namespace
