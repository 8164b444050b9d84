/*
 * Plays a module with the show's own player in a child process and reads back the place and sound
 * of each slice. PlayWithShow puts the bytes in a scratch folder, play_body works inside that
 * folder under a time bound, and the results come back through two files, places and samples. The
 * folder is removed whether or not the play succeeded.
 */
#include "show_play.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "module_vet.h"
#include "music_capture.h"
#include "music_seek.h"
#include "playxm.h"
#include "song_end.h"
#include "song_length.h"
#include "support/files.h"
#include "support/time_bound.h"

namespace kvo_test {

namespace {

struct Job {
  std::string dir;
  uint32_t slice;
  int start;
};

// At most this many slices: a fixture that never ends fails, not hangs.
const int kMostSlices = 200000;

// In the child: the song played to its end, each slice's place and samples
// written to files in the job's folder.
int play_body(int, void *arg) {
  const Job &job = *(const Job *)arg;
  if (chdir(job.dir.c_str()) != 0) return 10;
  xmcapture_begin();
  playxm_prepare(job.start);  // as the show starts: the trial measures from there
  playxm();
  if (!module) return 11;
  if (job.start > 0 && music_seek(job.start) != 0) return 12;
  FILE *places = fopen("places", "wb"), *samples = fopen("samples", "wb");
  if (!places || !samples) return 13;
  // The first line is a header, position count and length in ms; PlayWithShow reads it before the
  // place pairs, so both must change together.
  bool ok = fprintf(places, "%d %llu\n", music_positions(),
                    (unsigned long long)songlength_from_ms(job.start)) > 0;
  for (int n = 0; n < kMostSlices && ok; n++) {
    xmcapture_request(job.slice);
    xmupdate();
    uint32_t got = 0;
    const int16_t *s = xmcapture_samples(&got);
    // Four bytes make one frame: two 16-bit channels.
    ok = fwrite(s, 4, got, samples) == got;
    // The slice in which the song ends leaves samples but no place.
    if (songplayedout()) break;
    ok = ok && fprintf(places, "%d %d\n", xmtrack, xmrow) > 0;
  }
  // Leaving the loop at kMostSlices without an end becomes status 14.
  ok = ok && songplayedout();
  if (fclose(places) != 0 || fclose(samples) != 0 || !ok) return 14;
  return 0;
}

}  // namespace

bool PlayWithShow(const std::vector<uint8_t> &bytes, uint32_t slice_frames, int start, ShowPlay *play,
                  std::string *error) {
  *play = ShowPlay();
  // A writable array, since mkdtemp fills in the X's in place.
  char dir[] = "/tmp/kvo-players-XXXXXX";
  if (!mkdtemp(dir)) {
    *error = "no scratch folder";
    return false;
  }
  Job job{dir, slice_frames, start};
  bool ok = WriteFile(job.dir + "/aac.xm", std::string(bytes.begin(), bytes.end()));
  const childoutcome_t out = ok ? runboundedchild(play_body, &job, HangSeconds(60)) : childoutcome_t{};
  std::string places, samples;
  ok = ok && out.end == CHILD_FINISHED && ReadFile(job.dir + "/places", &places) &&
       ReadFile(job.dir + "/samples", &samples);
  if (!ok) *error = "the show's play ended with status " + std::to_string(out.code);
  if (ok) {
    FILE *f = fmemopen(&places[0], places.size(), "r");
    unsigned long long length_ms = 0;
    ok = f && fscanf(f, "%d %llu", &play->positions, &length_ms) == 2;
    play->length_ms = length_ms;
    SongPlace p;
    while (ok && fscanf(f, "%d %d", &p.position, &p.row) == 2) play->places.push_back(p);
    if (f) fclose(f);
    play->samples.resize(samples.size() / 2);
    memcpy(play->samples.data(), samples.data(), play->samples.size() * 2);
    // Adds back the ending slice, which has no place: 3 places at 1102 frames give 4408.
    play->frames = (uint64_t)(play->places.size() + 1) * slice_frames;
  }
  RemoveTree(job.dir);
  return ok;
}

}  // namespace kvo_test
